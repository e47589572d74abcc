// Turns a linked console program and its description into the image and the symbol
// context that translation reads, with the relocation lists of its code sections.
#pragma once

#include "elf_file.hpp"
#include "program_description.hpp"

#include <N64Tivra/symbol_context.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace programtool {

// One entry of a code section's relocation list, in the runtime's table form.
struct TableReloc {
    uint32_t offset = 0;        // of the relocated word in its section
    uint32_t target_offset = 0; // in the target section, or the absolute address
    uint16_t target_section = 0;
    uint32_t kind = 0;          // MIPS ELF relocation type
};

inline constexpr uint16_t absolute_target = 0xFFFE;

struct HashedRange {
    std::string name;
    uint32_t address = 0;
    uint32_t size = 0;
    uint64_t hash = 0;
};

struct BuiltProgram {
    // Sections: the description's code sections in order, then one empty section that
    // holds the natives (functions without words at their addresses).
    N64Tivra::SymbolContext context;
    uint16_t natives_section = 0;
    std::vector<std::string> source_names; // the program's name of each function
    std::vector<uint8_t> image; // in the console's byte order, header and checksum written
    std::vector<std::vector<TableReloc>> relocations; // per code section
    uint32_t entry_address = 0;
    size_t entry_function = 0;
    std::vector<HashedRange> hashes;
};

// Throws std::runtime_error describing the first thing that cannot be represented.
BuiltProgram build_program(const modtool::ElfFile& elf, const ProgramDescription& description);

// The natives' address definitions for the linker: "symbol = 0x8F100000;" lines.
std::string linker_symbols(const ProgramDescription& description);

// XXH3-64 of image bytes as they lie in the emulated memory: each big-endian word of the
// image as a 32-bit word in host byte order.
uint64_t memory_hash(const std::vector<uint8_t>& image, uint32_t rom_offset, uint32_t size);

} // namespace programtool
