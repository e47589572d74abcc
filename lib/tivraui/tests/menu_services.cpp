// What input asks of the settings pages and the mods menu, which these tests do not build: no
// option is set, nothing is open to close or refresh.
#include "tivrainput/ui_services.h"

namespace tivraui {

void drop_files(const std::vector<std::filesystem::path>&) {}
void close_assign_players_modal() {}
void update_controls_page() {}
void refresh_mod_menu_on_game_start() {}

} // namespace tivraui

namespace tivraui::config {

bool has_rumble_strength_option() { return false; }
double get_rumble_strength() { return 0.0; }
double get_gyro_sensitivity() { return 0.0; }
bool has_mouse_sensitivity_option() { return false; }
double get_mouse_sensitivity() { return 0.0; }
double get_joystick_deadzone() { return 0.0; }
void toggle_fullscreen() {}

} // namespace tivraui::config
