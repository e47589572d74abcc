// The stand-in cartridge: a console program of this project's own, built for the game's
// memory map and translated at build time. What a program needs to register and run it.
#pragma once

#include "sorvane/os_task.hpp"
#include "tivra/overlays.hpp"
#include "tivra/rsp.hpp"

#include "tivra.h"

#include <cstdint>
#include <filesystem>

namespace tivra::cartridge {

// The image built for each mode. The compute image differs from the game image only in
// the mode byte of its header (offset 0x34): it runs the compute workload instead of the
// game and writes the result to EEPROM.
enum class Mode { Game, Compute };

// The code section table and overlay ids, for overlays::register_base_sections.
overlays::SectionTableData section_table();
overlays::OverlayIdTable overlay_ids();
// Registers the code sections, and the natives at their import-area addresses, with the
// runtime; before it starts.
void register_sections();

// The entry address, sign-extended as game entries store it, and the entry routine.
int64_t entry_address();
tivra_func_t* entry_routine();
// The image header's name.
const char* header_name();

// Where the build wrote the image, and its XXH3-64 digest: its identity for the runtime.
std::filesystem::path image_path(Mode mode = Mode::Game);
uint64_t image_digest(Mode mode = Mode::Game);

// The address of a function of the cartridge by its source name; 0 when there is none.
uint32_t function_address(const char* name);

// The translated microcode for the cartridge's RSP tasks: the audio microcode for audio
// tasks, none for graphics tasks (those go to the renderer).
rsp::MicrocodeFunction microcode_for(const sorvane::OSTask* task);

// A microcode segment as the renderer's microcode database identifies it: the XXH3-64 of
// its first `size` bytes as they lie in the emulated memory.
struct MicrocodeSegment {
    uint32_t address;
    uint32_t size;
    uint64_t hash;
};
// The graphics microcode's text and data segments; the display lists are of the F3DEX2
// family.
MicrocodeSegment graphics_microcode_text();
MicrocodeSegment graphics_microcode_data();

// Where the cartridge keeps what it saves: EEPROM block 48 holds the compute result, four
// big-endian words.
inline constexpr uint32_t compute_result_block = 48;
inline constexpr uint32_t compute_result_bytes = 16;

} // namespace tivra::cartridge
