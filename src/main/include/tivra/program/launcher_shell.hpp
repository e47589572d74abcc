// The program's shell with its menus: the UI library's shell, plus the settings tabs registered at
// start-up and the launcher shown until the user starts the game.
#pragma once

#include "tivra/program/ui_shell.hpp"

namespace tivra::program {

ui_shell::Shell launcher_shell();

} // namespace tivra::program
