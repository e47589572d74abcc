// The port's patches: console code of its own, built by the MIPS cross-compiler into the
// patch image at 0x80801000 and translated at build time. Some of its functions take the
// place of game functions; the rest are new, and one is exported to mods.
#pragma once

#include "tivra/translated_program.hpp"

#include <cstdint>

namespace tivra::patches {

inline constexpr uint32_t image_address = 0x80801000;

// The translated patch image: its sections, image bytes, replacements and exports.
const TranslatedProgram& program();

// Registers the patch image with the runtime, once, after the game's base sections and
// before any game starts: the image and its sections (kept for the mod system), the
// exports, and the replacements, which point the game's own function records at the patch
// functions so that every way of reaching a replaced game address reaches the patch.
void register_patch_sections();

} // namespace tivra::patches
