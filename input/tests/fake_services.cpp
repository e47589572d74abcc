/*
 * Backs the UI and config functions that input calls with one process-wide fake::Ui, so tests can
 * set what the UI reports and count how often each hook ran. The UI hooks append events or bump
 * counters, and the config getters read the optional options.
 */
#include "fake_services.h"

#include "tivra/game_status.hpp"
#include "tivrainput/ui_services.h"

namespace fake {

Ui& ui() {
    // A function-local static gives every caller the same Ui, built on first use.
    static Ui state;
    return state;
}

void set_game_started(bool started) {
    // Only two states are reachable from here: true gives Started and false gives Waiting.
    tivra::game_status = started ? tivra::GameStatus::Started : tivra::GameStatus::Waiting;
}

void reset_runtime() {
    set_game_started(false);
    tivra::exit_requested = false;
}

} // namespace fake

namespace tivraui {

void queue_event(const SDL_Event& event) {
    fake::ui().queued_events.push_back(event);
}

bool is_context_capturing_input() {
    return fake::ui().capturing_input;
}

bool is_mouse_active() {
    return fake::ui().mouse_active;
}

void activate_mouse_mode() {
    fake::ui().mouse_mode_activations++;
}

void open_quit_game_prompt() {
    fake::ui().quit_prompts++;
}

void drop_files(const std::vector<std::filesystem::path>& paths) {
    // Assigns rather than appends, so only the latest drop's list is kept.
    fake::ui().dropped_files = paths;
}

void close_assign_players_modal() {
    fake::ui().assign_modal_closes++;
}

void update_controls_page() {
    fake::ui().controls_page_updates++;
}

void refresh_mod_menu_on_game_start() {
    fake::ui().mod_menu_refreshes++;
}

} // namespace tivraui

namespace tivraui::config {

bool has_rumble_strength_option() {
    return fake::ui().rumble_strength.has_value();
}

double get_rumble_strength() {
    // An option left unset reads as 0.0; the matching has_ function reports whether it exists.
    return fake::ui().rumble_strength.value_or(0.0);
}

double get_gyro_sensitivity() {
    return fake::ui().gyro_sensitivity.value_or(0.0);
}

bool has_mouse_sensitivity_option() {
    return fake::ui().mouse_sensitivity.has_value();
}

double get_mouse_sensitivity() {
    return fake::ui().mouse_sensitivity.value_or(0.0);
}

double get_joystick_deadzone() {
    return fake::ui().joystick_deadzone;
}

void toggle_fullscreen() {
    fake::ui().fullscreen_toggles++;
}

} // namespace tivraui::config

