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

// A function of the program that takes the place of the game function at an address.
struct ProgramReplacement {
    uint32_t game_address;
    tivra_func_t* native;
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
    // A program without an image header (an image placed into memory beside the game):
    // its image bytes in the console's byte order, the game functions its functions
    // replace, and its exports (the list goes on to an entry with a null name).
    std::span<const uint8_t> raw_image;
    std::span<const ProgramReplacement> replacements;
    std::span<const overlays::PatchExportEntry> exports;
    // The natives at their import-area addresses, as manual patch symbols (the list goes on
    // to an entry with a null native): code translated at load time reaches them there.
    std::span<const overlays::ManualPatchSymbol> natives;
};

} // namespace tivra
