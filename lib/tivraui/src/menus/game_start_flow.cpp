/*
 * Builds the game entry's menu actions: a start-or-load option, three settings shortcuts and an
 * exit option. The first option has two states held in rom_valid. Before a ROM is accepted it
 * opens a file dialog, checks the chosen path with tivra::select_rom and reports failures in a
 * message box. After that it either opens the game-mode menu or starts the game directly. Each
 * settings option records the game's mod id, picks a settings tab and opens the settings modal.
 */
#include <mutex>

#include "tivra/game_image.hpp"
#include "tivra/game_status.hpp"
#include "tivra/mod_registry.hpp"
#include "tivraui/menus/launcher.h"
#include "tivraui/menus/settings.h"
#include "tivraui/program_config.h"
#include "tivraui/ui_state.h"

namespace tivraui {

namespace {

// What the user is told when the chosen file fails the check; nothing for a code without a text.
const char* selection_message(tivra::RomSelectResult result)
{
    using enum tivra::RomSelectResult;
    switch (result) {
    case FailedToOpen: return "Failed to open ROM file.";
    case NotAnImage: return "This is not a valid ROM file.";
    case WrongGame: return "This ROM is not the correct game.";
    case NotSupported: return "This game isn't supported yet.";
    case WrongVersion:
        return "This ROM is the correct game, but the wrong version.\nThis project requires the NTSC-U N64 version of the game.";
    case UnknownGame: return "An unknown error has occurred.";
    // The check passed but the copy was not written: without a message the entry would stay on
    // "Load ROM" with no reason given.
    case FailedToStore: return "The ROM is correct but could not be saved to the program's data folder.";
    // Accepted, and any code not listed above, map to null, so select_rom shows no message box for
    // them.
    default: return nullptr;
    }
}

size_t enabled_custom_game_modes(const std::string& mod_game_id)
{
    // The registry is read only while its mutex is held, and the lock is released when the count
    // returns.
    std::lock_guard lock(tivra::mods::registry_mutex());
    return tivra::mods::registry().num_custom_game_modes(mod_game_id, false);
}

} // namespace

GameOption* GameOptionsMenu::add_start_game_or_load_rom_option(const std::string& load_label, const std::string& start_label)
{
    // The label is picked once, from rom_valid at creation. The click handler reads rom_valid
    // again on every click, so it acts on the current state.
    GameOption* option = add_option(rom_valid ? start_label : load_label, {});
    option->set_as_primary_focus(true);
    get_current_context().set_autofocus_element(option);
    option->set_action([this, option, start_label] {
        if (rom_valid) {
            update_game_mod_id(mod_game_id);
            // If at least one custom game mode exists for this mod id, the click opens the
            // game-mode menu instead of starting the game at once.
            if (enabled_custom_game_modes(mod_game_id) != 0) {
                get_launcher_menu()->open_game_mode_menu(game_id, display_name, thumbnail);
                return;
            }
            tivra::start_game(game_id, "");
            hide_all_contexts();
            return;
        }
        select_rom([this, option, start_label](bool ok) {
            if (!ok)
                return;
            rom_valid = true;
            // The label is changed while the launcher context is open. If this call opened it, it
            // is closed again, so the context ends in the state it was found in.
            const bool opened = get_launcher_context_id().open_if_not_already();
            option->set_label(start_label);
            if (opened)
                get_launcher_context_id().close();
        });
    });
    start_option = option;
    return option;
}

void GameOptionsMenu::select_rom(std::function<void(bool)> on_done)
{
    // on_done runs once per dialog result: false on cancel, true only for Accepted, and false
    // after any failure, whether or not a message was shown.
    open_file_dialog([this, on_done](bool chosen, const std::filesystem::path& path) {
        if (!chosen) {
            on_done(false);
            return;
        }
        const tivra::RomSelectResult result = tivra::select_rom(path, game_id);
        if (result == tivra::RomSelectResult::Accepted) {
            on_done(true);
            return;
        }
        if (const char* message = selection_message(result))
            message_box(message);
        on_done(false);
    });
}

GameOption* GameOptionsMenu::add_settings_tab_option(const std::string& label, const std::string& tab_id)
{
    return add_option(label, [this, tab_id] {
        update_game_mod_id(mod_game_id);
        // The tab is set before the modal opens, so the modal shows that tab.
        config::set_tab(tab_id);
        hide_all_contexts();
        config::open_modal();
    });
}

GameOption* GameOptionsMenu::add_setup_controls_option(const std::string& label) { return add_settings_tab_option(label, "controls"); }
GameOption* GameOptionsMenu::add_settings_option(const std::string& label) { return add_settings_tab_option(label, "general"); }
GameOption* GameOptionsMenu::add_mods_option(const std::string& label) { return add_settings_tab_option(label, "mods"); }

GameOption* GameOptionsMenu::add_exit_option(const std::string& label)
{
    return add_option(label, [] { tivra::request_exit(); });
}

void GameOptionsMenu::add_default_options()
{
    // These calls set the menu's order from top to bottom. The first option also takes autofocus.
    add_start_game_or_load_rom_option("Load ROM", "Start Game");
    add_setup_controls_option("Controls");
    add_settings_option("Settings");
    add_mods_option("Mods");
    add_exit_option("Exit");
}

} // namespace tivraui
