// What the program's start-up asks of the UI: identity, fonts, theme, settings tabs, the
// launcher and the message box. The UI library fills this record when it exists; until
// then the defaults do nothing and the launcher boots the selected game at once.
#pragma once

#include "lumira/frame/ui_render_hooks.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tivra::ui_shell {

struct Color {
    uint8_t r, g, b, a;
    bool operator==(const Color&) const = default;
};

struct Typography {
    float size;
    float letter_spacing_factor;
    int32_t weight;
    bool italic;
    bool operator==(const Typography&) const = default;
};

struct Shell {
    void (*set_program_identity)(const char* name, const char* id) = nullptr;
    void (*register_primary_font)(const std::filesystem::path& file, const char* family) = nullptr;
    void (*register_font)(const std::filesystem::path& file) = nullptr;
    void (*set_color)(uint32_t index, Color color) = nullptr;
    void (*set_corner_radii)(const std::array<float, 3>& radii) = nullptr;
    void (*set_typography)(uint32_t preset, Typography typography) = nullptr;
    // The UI's exports for mods.
    void (*register_ui_exports)() = nullptr;
    void (*create_settings_tabs)() = nullptr;
    // Called on the main thread once before the first launcher frame and then every pass.
    void (*init_launcher)() = nullptr;
    void (*update_launcher)() = nullptr;
    // How the UI draws over each presented frame, handed to the renderer at its set-up.
    Lumira::UIRenderHooks (*render_hooks)() = nullptr;
    // The main volume in percent, read by the audio output for every block.
    double (*get_main_volume)() = nullptr;
};

// The shell in use; every null member does nothing (the volume reads 100).
const Shell& shell();
void set_shell(const Shell& shell);

// The launcher of the shell's default: starts the game named by `set_boot_game` once,
// when its stored image is valid; says so once when it is not.
void set_boot_game(const std::string& game_id);
void boot_selected_game();

} // namespace tivra::ui_shell
