// Turns a linked mod ELF and its description into the mod's binary file and symbol
// context.
#pragma once

#include "elf_file.hpp"
#include "mod_description.hpp"

#include <N64Tivra/symbol_context.hpp>
#include <N64Tivra/symbol_file.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace modtool {

struct BuiltMod {
    N64Tivra::SymbolContext context; // functions carry their ELF symbol names
    std::vector<uint8_t> binary;
    N64Tivra::BaseSectionMap base_sections;
};

// Throws std::runtime_error describing the first thing that cannot be represented.
BuiltMod build_mod(const ElfFile& elf, const ModDescription& description);

} // namespace modtool
