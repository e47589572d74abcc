// Starting a game from the command line: "--game" names a game by its mod game id and
// "--game-mode" a custom game mode. Every problem is printed and leaves the launcher to it.
#pragma once

#include "tivra/mod_registry.hpp"

#include <vector>

namespace tivra {

void parse_command_line(int argc, const char* const* argv);
void print_game_list();
void print_game_mode_list(const std::vector<mods::ModDetails>& details);

} // namespace tivra
