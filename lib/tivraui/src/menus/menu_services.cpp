// What the input system asks of the menus (declared by input so that it builds below the UI).
#include "settings_modal.h"
#include "tivraui/menus/controls_page.h"
#include "tivraui/menus/settings.h"
#include "tivrainput/ui_services.h"

namespace tivraui {

void update_controls_page()
{
    if (ConfigPageControls* page = g_config_page_controls)
        page->request_render();
}

// Dropped files are mods to install: the mods tab shows them.
void drop_files(const std::vector<std::filesystem::path>&)
{
    if (!config::settings_modal_exists())
        return;
    config::set_tab("mods");
    config::open_modal();
}

// The mods page comes with the mod UI; until then there is no menu to refresh.
void refresh_mod_menu_on_game_start() {}

} // namespace tivraui
