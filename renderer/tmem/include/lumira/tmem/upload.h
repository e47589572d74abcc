// A tile's texture as a draw found it: the hash it is known by and what decoding it needs
// (a copy of TMEM at draw time, the tile and the palette mode). Plain value handed from the
// display-list side to the texture cache.
#pragma once

#include <cstdint>

#include "lumira/tmem/tile.h"

namespace Lumira {

struct TextureUpload {
    uint64_t hash = 0;
    TMEM tmem{};
    TileDescriptor tile;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t tlut = 0;
};

// Texels a tile covers along one axis: from its low to its high whole texel (10.2
// coordinates), as far as the console clamps, or the wrap size when a mask is set; between 1
// and 1024.
uint16_t tileExtent(uint16_t low, uint16_t high, uint8_t mask);

} // namespace Lumira
