// The program's UI: the shell record filled with the UI library's functions.
#pragma once

#include "tivra/program/ui_shell.hpp"

namespace tivra::program {

// Identity, fonts, theme and the renderer's UI hooks go to the UI library; the launcher
// stays the default's until one is built.
ui_shell::Shell tivraui_shell();

} // namespace tivra::program
