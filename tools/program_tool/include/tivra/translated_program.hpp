// A console program translated ahead of time by tivra-program-tool: what its generated
// tables hand to the runtime and to the program that hosts it.
#pragma once

#include "tivra/overlays.hpp"

#include <cstdint>
#include <span>

namespace tivra {

// One image written for the program, by the name the description gives it.
struct ProgramImage {
    const char* name;
    const char* path; // where the build wrote it
    uint64_t digest;  // XXH3-64 of the image, its identity for the runtime
};

// XXH3-64 of a range of the program as it lies in the emulated memory.
struct ProgramHash {
    const char* name;
    uint32_t address;
    uint32_t size;
    uint64_t hash;
};

// A function of the program by its name in the program's source.
struct ProgramSymbol {
    const char* name;
    uint32_t address;
};

struct TranslatedProgram {
    overlays::SectionTableData sections; // for overlays::register_base_sections
    overlays::OverlayIdTable overlay_ids;
    uint32_t entry_address;
    tivra_func_t* entry_routine;
    const char* header_name;
    std::span<const ProgramImage> images;
    std::span<const ProgramHash> hashes;
    std::span<const ProgramSymbol> functions; // by address
};

} // namespace tivra
