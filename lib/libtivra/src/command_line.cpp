/*
 * Reads the --game and --game-mode arguments and, when both check out, starts that game in that
 * mode; otherwise it prints to stderr why not and the valid choices. parse_command_line scans
 * every argument first, keeping the last value of each flag. It then finds the game by its mod
 * game id and requires a valid ROM. Only then does it resolve the mode among the mod details of
 * that game, so mode errors appear only once a game is known. Games are listed from the registry
 * and modes from mods that declare a custom game mode.
 */
#include "tivra/command_line.hpp"

#include "tivra/game.hpp"
#include "tivra/game_image.hpp"
#include "tivra/game_status.hpp"
#include "tivra/mod_facade.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

namespace tivra {

namespace {

// Prints one choice as a quoted id, the name in parentheses, then the note; an empty note ends the
// line right after the name.
void print_choice(const std::string& id, const std::string& name, const char* note) {
    std::fprintf(stderr, "\"%s\" (%s)%s\n", id.c_str(), name.c_str(), note);
}

// Linear search keyed on mod_game_id, not on the registry key, because that is the id typed on the
// command line; the first match wins and nullptr means none.
const GameEntry* find_by_mod_game_id(const std::string& mod_game_id) {
    for (const auto& [game_id, game] : registered_games()) {
        if (game.mod_game_id == mod_game_id) {
            return &game;
        }
    }
    return nullptr;
}

// The game mode the argument names, or nothing after printing why not.
std::optional<std::string> choose_game_mode(const std::string& game_argument,
                                            const std::optional<std::string>& mode_argument) {
    // Looked up by the raw command-line game argument, the same string that matched mod_game_id.
    const std::vector<mods::ModDetails> details = mods::get_mod_details(game_argument);
    if (!mode_argument) {
        std::fprintf(stderr, "No argument was specified for the game mode. Possible options are:\n");
        print_game_mode_list(details);
        return std::nullopt;
    }
    std::string game_mode;
    // A mod qualifies only when its id matches and it declares a custom game mode, so an ordinary
    // mod with that id falls through to "not available".
    const auto mod = std::find_if(details.begin(), details.end(), [&](const mods::ModDetails& entry) {
        return entry.mod_id == *mode_argument && entry.custom_gamemode;
    });
    if (mod != details.end()) {
        if (mods::is_mod_enabled(mod->mod_id) || mods::is_mod_auto_enabled(mod->mod_id)) {
            game_mode = mod->mod_id;
        } else {
            std::fprintf(stderr, "Game mode \"%s\" is disabled. Please enable it on the mods menu first.\n",
                         mode_argument->c_str());
        }
    }
    // Empty here covers both no match and a disabled match, so a disabled mode prints two
    // messages: "disabled", then "not available" with the list.
    if (game_mode.empty()) {
        std::fprintf(stderr, "Game mode \"%s\" is not available. Possible options are:\n", mode_argument->c_str());
        print_game_mode_list(details);
        return std::nullopt;
    }
    return game_mode;
}

} // namespace

void print_game_list() {
    for (const auto& [game_id, game] : registered_games()) {
        print_choice(game.mod_game_id, game.display_name, is_rom_valid(game_id) ? "" : " (No ROM)");
    }
}

void print_game_mode_list(const std::vector<mods::ModDetails>& details) {
    for (const mods::ModDetails& mod : details) {
        if (mod.custom_gamemode) {
            const bool enabled = mods::is_mod_enabled(mod.mod_id) || mods::is_mod_auto_enabled(mod.mod_id);
            print_choice(mod.mod_id, mod.display_name, enabled ? "" : " (Disabled)");
        }
    }
}

// Flags may come in any order and may repeat, with a later value overwriting an earlier one;
// arguments other than the two flags are ignored.
void parse_command_line(int argc, const char* const* argv) {
    std::optional<std::string> game_argument;
    std::optional<std::string> mode_argument;
    bool mode_value_missing = false;
    for (int i = 1; i < argc; i++) {
        const std::string_view argument = argv[i];
        if (argument == "--game") {
            // A trailing --game with no value prints the game list but does not stop, so a value
            // from an earlier --game still counts.
            if (i + 1 == argc) {
                std::fprintf(stderr, "No argument was specified for the game. Possible options are:\n");
                print_game_list();
                continue;
            }
            game_argument = argv[++i];
        } else if (argument == "--game-mode") {
            // Only recorded here, because listing the modes needs the game, which is resolved
            // after the scan.
            if (i + 1 == argc) {
                mode_value_missing = true;
                continue;
            }
            mode_argument = argv[++i];
        }
    }

    // Without a game nothing starts; a mode given alone is dropped silently, and only a missing
    // mode value gets a message.
    if (!game_argument) {
        if (mode_value_missing) {
            std::fprintf(stderr, "No argument was specified for the game mode. The game must be specified first "
                                 "to show the options.\n");
        }
        return;
    }
    const GameEntry* game = find_by_mod_game_id(*game_argument);
    const bool valid = game != nullptr && is_rom_valid(game->game_id);
    // A known game without a valid ROM gets this message and then also the general "not available"
    // message with the list.
    if (game != nullptr && !valid) {
        std::fprintf(stderr, "Game \"%s\" does not have a valid ROM. Please select a ROM on the launcher first.\n",
                     game_argument->c_str());
    }
    if (!valid) {
        std::fprintf(stderr, "Game \"%s\" is not available. Possible options are:\n", game_argument->c_str());
        print_game_list();
        return;
    }
    std::string game_mode;
    // Example: "--game x --game-mode m --game-mode" sets mode_value_missing, so choose_game_mode
    // receives nullopt and prints the mode list instead of starting, even though m was given.
    if (mode_argument || mode_value_missing) {
        const std::optional<std::string> chosen =
            choose_game_mode(*game_argument, mode_value_missing ? std::nullopt : mode_argument);
        if (!chosen) {
            return;
        }
        game_mode = *chosen;
    }
    // Without --game-mode, game_mode stays empty and start_game receives an empty mode string.
    start_game(game->game_id, game_mode);
}

} // namespace tivra

