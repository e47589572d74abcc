// What input needs of the UI frontend and the settings pages. The UI libraries define
// these functions; input only declares them, so input builds and links below the UI.
// Tests link a fake.
#pragma once

#include <SDL2/SDL_events.h>

#include <filesystem>
#include <vector>

namespace tivraui {

// Copies one event into the UI's event queue, drained on the present thread. A user event
// with code 0 or 1 marks the left stick's X or Y axis as already deflected.
void queue_event(const SDL_Event& event);
bool is_context_capturing_input();
bool is_mouse_active();
void activate_mouse_mode();
void open_quit_game_prompt();
void drop_files(const std::vector<std::filesystem::path>& paths);
void close_assign_players_modal();
// Lets the controls settings page re-render when it exists.
void update_controls_page();
// Refreshes the mods menu once the game has started.
void refresh_mod_menu_on_game_start();

} // namespace tivraui

namespace tivraui::config {

// Option values are percentages. A getter of an option that does not exist (yet) returns 0.
bool has_rumble_strength_option();
double get_rumble_strength();
double get_gyro_sensitivity();
bool has_mouse_sensitivity_option();
double get_mouse_sensitivity();
double get_joystick_deadzone();
void toggle_fullscreen();

} // namespace tivraui::config
