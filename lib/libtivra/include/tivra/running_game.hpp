// The entry of the game that is running. A quit request clears the selection at once, but
// console threads and the save memory still need the entry of the game they belong to,
// so the game start keeps it here from boot to the end of the process.
#pragma once

#include "tivra/game.hpp"

namespace tivra {

// Null until a start attempt boots a game.
const GameEntry* running_game();
void set_running_game(const GameEntry* game);

} // namespace tivra
