// The 64-bit name of the texture a tile samples: XXH3 over the texel bytes the tile
// covers, the palette entries it uses and its shape. Version 5 is current; versions 0-4
// exist so replacement packs made with them still match. Pure; any thread.
#pragma once

#include <cstdint>

#include "lumira/tmem/tile.h"

namespace Lumira {

constexpr uint32_t CurrentTMEMHashVersion = 5;

uint64_t hashTMEM(const TMEM &tmem, const TileDescriptor &tile, uint16_t width, uint16_t height, uint32_t tlut,
                  uint32_t version = CurrentTMEMHashVersion);

} // namespace Lumira
