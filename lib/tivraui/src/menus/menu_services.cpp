// What the input system asks of the menus (declared by input so that it builds below the UI).
#include "settings_modal.h"
#include "tivraui/menus/controls_page.h"
#include "tivraui/menus/settings.h"
#include "tivrainput/ui_services.h"
#include "tivraui/drop_files.h"
#include "tivraui/menus/mods_menu.h"

#include <mutex>

namespace tivraui {

void update_controls_page()
{
    if (ConfigPageControls* page = g_config_page_controls)
        page->request_render();
}

namespace {
std::mutex drop_handler_mutex;
DropFilesHandler drop_handler;
} // namespace

void set_drop_files_handler(DropFilesHandler handler)
{
    std::lock_guard lock(drop_handler_mutex);
    drop_handler = std::move(handler);
}

// Dropped files are mods to install: the handler installs them; without one the mods tab shows.
void drop_files(const std::vector<std::filesystem::path>& paths)
{
    DropFilesHandler handler;
    {
        std::lock_guard lock(drop_handler_mutex);
        handler = drop_handler;
    }
    if (handler) {
        handler(paths);
        return;
    }
    if (!config::settings_modal_exists())
        return;
    config::set_tab("mods");
    config::open_modal();
}

// Once the game runs, the mods page locks what a running game forbids.
void refresh_mod_menu_on_game_start() { queue_mod_menu_update(); }

} // namespace tivraui
