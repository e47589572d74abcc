// The fixture game as the runtime sees a translated game: one base section at a fixed ROM
// address with its natives, loaded into the function lookup, and a game image holding its
// MIPS code.
#pragma once

#include "layout.h"

#include "tivra.h"

#include <N64Tivra/symbol_context.hpp>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace mod_code_test {

std::vector<uint8_t> fixture_bytes(const std::string& name);

// Registers the game's section, builds the lookup and sets the game image. Once per process
// for the tables; the image and the lookup are set again by every call.
void install_game();

// The game's native for a console address of one of its functions.
tivra_func_t* game_native(uint32_t vram);

// Runs a game function as translated code does, with a0/a1 as given; returns v0.
int32_t run(uint8_t* rdram, uint32_t vram, uint32_t a0, uint32_t a1 = 0);

// The symbols that the offline_mod library was translated from: "first" calls game_add
// through a relocation, the unnamed second function calls import 0, "offline_import" of the
// runtime's exports.
N64Tivra::SymbolContext offline_mod_symbols();

inline int32_t& word_at(uint8_t* rdram, uint32_t address) {
    return *reinterpret_cast<int32_t*>(rdram + (address - 0x80000000u));
}

} // namespace mod_code_test
