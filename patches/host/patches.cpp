/*
 * Installs the translated patch program into the runtime. It registers the patch image with its
 * sections and exports, and an empty list of base events. It then rewrites the game's function
 * records so that each replaced game address runs the patch's native function.
 */
#include "tivra_patches/patches.hpp"

#include "patch_program.hpp"
#include "tivra_cartridge/cartridge.hpp"

#include <cstdio>
#include <stdexcept>

namespace tivra::patches {

namespace {

// Points the game's record of the function at `game_address` at the patch function; the
// record keeps the game function's offset and size.
void replace_game_function(overlays::SectionTableData base, const ProgramReplacement& replacement) {
    // Only a section whose code range holds the address is searched, and the subtraction runs only
    // after game_address >= link_address is checked, so it cannot wrap. The function offset must
    // match exactly; an address inside a function falls through to the error.
    for (std::size_t s = 0; s < base.count; s++) {
        overlays::SectionTableEntry& section = base.sections[s];
        if (replacement.game_address < section.link_address ||
            replacement.game_address - section.link_address >= section.code_size) {
            continue;
        }
        const uint32_t offset = replacement.game_address - section.link_address;
        for (uint64_t i = 0; i < section.function_count; i++) {
            if (section.functions[i].offset == offset) {
                section.functions[i].native = replacement.native;
                return;
            }
        }
    }
    // 80 bytes hold the message with its 8-digit hexadecimal address.
    char message[80];
    std::snprintf(message, sizeof(message), "the patch for 0x%08X replaces no function of the game",
                  replacement.game_address);
    throw std::runtime_error(message);
}

} // namespace

const TranslatedProgram& program() { return patch_program(); }

void register_patch_sections() {
    const TranslatedProgram& patches = patch_program();
    overlays::register_patch_sections(patches.raw_image.data(), patches.raw_image.size(), patches.sections.sections,
                                      patches.sections.count);
    overlays::register_patch_exports(patches.exports.data());
    // The events list is empty, only its nullptr terminator.
    static const char* const no_events[] = {nullptr};
    overlays::register_base_events(no_events);
    for (const ProgramReplacement& replacement : patches.replacements) {
        replace_game_function(cartridge::section_table(), replacement);
    }
}

} // namespace tivra::patches
