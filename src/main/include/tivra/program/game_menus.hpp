// The game's side of the menus: its settings tabs with the two volumes and its default controller
// bindings, its launcher dressed with the splash screen, and the option getters of its natives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tivraui {
class LauncherMenu;
}

namespace tivra {

// Once, after the code and theme registrations and before the launcher callbacks.
void create_settings_tabs();
void set_game_default_mappings();

// The launcher's init callback and its (empty) per-frame callback.
void init_launcher(tivraui::LauncherMenu* launcher);
void update_launcher(tivraui::LauncherMenu* launcher);
void build_launcher_splash(tivraui::LauncherMenu* launcher);
// Queues the splash picture as "?/tessark_launcher/splash"; false when it is missing or undecodable.
bool load_splash_texture();
std::vector<uint8_t> read_splash_file();

inline constexpr const char* splash_texture_name = "?/tessark_launcher/splash";
inline constexpr const char* splash_file_name = "tessark_splash.png";

} // namespace tivra
