// What the libraries below the UI ask of it, answered as a program without menus does:
// no UI captures input, a quit request quits at once, option getters give each option's
// default. The UI library replaces this file's target when it joins the program.
#include "tivra/host_services.hpp"
#include "tivra/program/host_callbacks.hpp"
#include "tivra/program/program.hpp"
#include "tivrainput/ui_services.h"

#include "tivra/game_status.hpp"

#include <SDL2/SDL_vulkan.h>

namespace tivraui {

void message_box(const char* message) {
    tivra::program::show_message(message);
}

void get_window_size_in_pixels(int* width, int* height) {
    *width = 0;
    *height = 0;
    if (SDL_Window* window = tivra::program::program_window()) {
        SDL_Vulkan_GetDrawableSize(window, width, height);
    }
}

void queue_event(const SDL_Event&) {}
bool is_context_capturing_input() {
    return false;
}
bool is_mouse_active() {
    return false;
}
void activate_mouse_mode() {}
void open_quit_game_prompt() {
    tivra::request_exit();
}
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
