// What input and the game glue ask of the settings pages and the mods menu, answered as a
// program without them does: nothing to close or refresh, option getters give each
// option's default. The settings pages replace these as they are built.
#include "tivra/host_services.hpp"
#include "tivra/program/host_callbacks.hpp"
#include "tivra/program/program.hpp"
#include "tivrainput/ui_services.h"

#include "tivra/game_status.hpp"

#include <SDL2/SDL_vulkan.h>

namespace tivraui {

void drop_files(const std::vector<std::filesystem::path>&) {}
void close_assign_players_modal() {}
void update_controls_page() {}
void refresh_mod_menu_on_game_start() {}

} // namespace tivraui

namespace tivraui::config {

bool has_rumble_strength_option() {
    return false;
}
double get_rumble_strength() {
    return 0.0;
}
double get_gyro_sensitivity() {
    return 0.0;
}
bool has_mouse_sensitivity_option() {
    return false;
}
double get_mouse_sensitivity() {
    return 0.0;
}
double get_joystick_deadzone() {
    return 0.0;
}
void toggle_fullscreen() {
    if (SDL_Window* window = tivra::program::program_window()) {
        const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

} // namespace tivraui::config

namespace tivra {

uint32_t get_camera_invert_mode() {
    return 0;
}
uint32_t get_third_person_camera_invert_mode() {
    return 0;
}
uint32_t get_analog_cam_mode() {
    return 0;
}
int64_t get_analog_camera_sensitivity() {
    return 0;
}
int32_t get_bgm_volume() {
    return 100;
}
int32_t get_sfx_volume() {
    return 100;
}

} // namespace tivra
