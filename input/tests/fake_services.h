// Stand-ins for the UI that input calls into; tests set and read them.
#pragma once

#include <SDL2/SDL_events.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace fake {

struct Ui {
    bool capturing_input = false;
    bool mouse_active = false;
    std::vector<SDL_Event> queued_events;
    int quit_prompts = 0;
    int mouse_mode_activations = 0;
    std::vector<std::filesystem::path> dropped_files;
    int assign_modal_closes = 0;
    int controls_page_updates = 0;
    int mod_menu_refreshes = 0;
    int fullscreen_toggles = 0;
    // Options that do not exist are empty.
    std::optional<double> rumble_strength;
    std::optional<double> gyro_sensitivity;
    std::optional<double> mouse_sensitivity;
    double joystick_deadzone = 0.0;
};

Ui& ui();

// The runtime is real; these put its process-wide status where a test needs it.
void set_game_started(bool started);
void reset_runtime();

} // namespace fake
