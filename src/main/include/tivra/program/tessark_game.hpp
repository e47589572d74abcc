// The game this build plays: the game entry, the translated cartridge's code sections and
// the image the build wrote.
#pragma once

#include "tivra/program/program.hpp"

namespace tivra::program {

ProgramGame tessark_game();

} // namespace tivra::program
