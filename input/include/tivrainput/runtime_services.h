// What input needs of the translated-code runtime. The runtime library defines these.
#pragma once

namespace tivra {

// True once the game has been started, also while quitting.
bool is_game_started();
// Asks the program to exit.
void request_exit();

} // namespace tivra
