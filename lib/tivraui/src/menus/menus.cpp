/*
 * Holds an atomic flag for whether the menus are enabled, sets up the launcher, player-assignment
 * and settings menus, and drives the launcher on each update.
 */
#include "tivraui/menus/menus.h"

#include "settings_modal.h"

#include <atomic>

#include "tivra/game_status.hpp"
#include "tivraui/menus/launcher.h"
#include "tivraui/menus/players.h"
#include "tivraui/menus/settings.h"
#include "tivraui/ui_state.h"

namespace tivraui {

namespace {

std::atomic<bool> g_menus_enabled = false;

} // namespace

void set_menus_enabled(bool enabled) { g_menus_enabled = enabled; }
bool menus_enabled() { return g_menus_enabled; }

void init_menus()
{
    init_launcher_menu();
    init_assign_players_modal();
    // A modal from an earlier start of the UI went with its contexts.
    config::reset_settings_modal();
    if (config::is_loaded())
        config::init_modal();
}

void update_menus()
{
    const ContextId launcher = get_launcher_context_id();
    // Falls back to the launcher whenever no context is shown and the game has not started.
    if (!any_context_shown() && !tivra::is_game_started())
        show_context(launcher);
    if (is_context_shown(launcher))
        update_launcher_menu();
}

} // namespace tivraui
