#include "tivra/program/launcher_shell.hpp"

#include "tivra/program/game_menus.hpp"
#include "tivra/program/tivraui_shell.hpp"

#include "tivraui/drop_files.h"
#include "tivraui/menus/launcher.h"
#include "tivraui/menus/menus.h"
#include "tivraui/menus/mods_menu.h"
#include "tivraui/menus/settings.h"

namespace tivra::program {

ui_shell::Shell launcher_shell() {
    ui_shell::Shell shell = tivraui_shell();
    // Before the renderer starts, so the UI builds the launcher and the settings modal at its start.
    shell.create_settings_tabs = [] {
        create_settings_tabs();
        tivraui::register_launcher_init_callback(init_launcher);
        tivraui::register_launcher_update_callback(update_launcher);
        tivraui::set_menus_enabled(true);
        // Mods dropped on the window are installed, with the settings open on the mods tab.
        tivraui::set_mods_page_hooks({[] {
                                          tivraui::config::set_tab("mods");
                                          tivraui::config::open_modal();
                                      },
                                      tivraui::update_mod_list});
        tivraui::set_drop_files_handler(tivraui::install_dropped_files);
    };
    // The UI's draw pass shows the launcher and runs its update; the game starts from its menu.
    shell.init_launcher = nullptr;
    shell.update_launcher = nullptr;
    shell.get_main_volume = tivraui::config::get_main_volume;
    return shell;
}

} // namespace tivra::program
