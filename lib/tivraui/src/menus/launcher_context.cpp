/*
 * Keeps the launcher's context, its LauncherMenu and the active mod game id in file-level state.
 * init_launcher_menu creates the menu and fills it once, through the registered init callback or
 * the default build. update_launcher_menu reruns the update callback. Both open the context around
 * their work and close it afterwards. Each read and write of the mod id holds its own mutex.
 */
#include <algorithm>
#include <mutex>

#include "tivra/game.hpp"
#include "tivraui/document.h"
#include "tivraui/menus/launcher.h"

namespace tivraui {

namespace {

ContextId g_launcher_context = kNullContext;
LauncherMenu* g_launcher_menu = nullptr;
std::function<void(LauncherMenu*)> g_init_callback;
std::function<void(LauncherMenu*)> g_update_callback;

std::mutex g_mod_game_id_mutex;
std::string g_mod_game_id;

} // namespace

ContextId get_launcher_context_id() { return g_launcher_context; }
LauncherMenu* get_launcher_menu() { return g_launcher_menu; }

// Registering replaces any earlier callback. The init callback must be registered before
// init_launcher_menu runs, or the default build is used.
void register_launcher_init_callback(std::function<void(LauncherMenu*)> callback) { g_init_callback = std::move(callback); }
void register_launcher_update_callback(std::function<void(LauncherMenu*)> callback) { g_update_callback = std::move(callback); }

void init_launcher_menu()
{
    g_launcher_context = create_context();
    g_launcher_context.open();
    g_launcher_menu = g_launcher_context.create_element<LauncherMenu>(g_launcher_context.get_root_element(), g_launcher_context);
    if (g_init_callback)
        g_init_callback(g_launcher_menu);
    else
        build_default_launcher(g_launcher_menu);
    g_launcher_context.close();
}

void update_launcher_menu()
{
    g_launcher_context.open();
    // With no update callback, the context is still opened and closed.
    if (g_update_callback)
        g_update_callback(g_launcher_menu);
    g_launcher_context.close();
}

void build_default_launcher(LauncherMenu* launcher)
{
    // The registry is keyed by id without an order: the first game is the one with the lowest id, so
    // the launcher shows the same game on every run.
    const auto& games = tivra::registered_games();
    // With no registered games, the launcher gets no game options menu.
    if (games.empty())
        return;
    const tivra::GameEntry& game = std::min_element(games.begin(), games.end(), [](const auto& a, const auto& b) {
        return a.first < b.first;
    })->second;
    GameOptionsMenu* menu = launcher->init_game_options_menu(game.game_id, game.mod_game_id, game.display_name,
        game.thumbnail, GameOptionsMenuPosition::Center);
    update_game_mod_id(game.mod_game_id);
    menu->add_default_options();
}

void update_game_mod_id(const std::string& mod_game_id)
{
    std::lock_guard lock(g_mod_game_id_mutex);
    g_mod_game_id = mod_game_id;
}

std::string get_game_mod_id()
{
    std::lock_guard lock(g_mod_game_id_mutex);
    // Returns a copy made while the lock is held.
    return g_mod_game_id;
}

} // namespace tivraui
