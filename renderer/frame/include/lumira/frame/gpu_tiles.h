// GPU tile records: for every draw tile of a workload, which entry of the raster texture
// array it samples and how the stored image relates to the tile, read by the raster programs
// beside the tile descriptors.
#pragma once

#include <cstdint>
#include <vector>

#include "lumira/texcache/texture_cache.h"
#include "lumira/workload/workload.h"

namespace Lumira {

struct GPUTile {
    float ulScale[2] = {1.0f, 1.0f}; // scale of the tile's upper-left corner (S, T)
    float tcScale[2] = {1.0f, 1.0f}; // stored texels per native texel
    uint32_t texelShift[2] = {0, 0};
    uint32_t texelMask[2] = {0, 0};
    uint32_t textureIndex = 0;
    float textureDimensions[3] = {0.0f, 0.0f, 1.0f}; // width, height, mip levels
    uint32_t flags = 0;
};
static_assert(sizeof(GPUTile) == 52);

namespace GPUTileFlag {
enum : uint32_t {
    TileCopyAsIs = 1u << 0,
    Replaced = 1u << 1,
    TileCopy = 1u << 2,
    RawTMEM = 1u << 3,
    Mipmaps = 1u << 4,
    ReplacementExtra = 1u << 5,
    // Bits this module writes; the rest are kept.
    Written = 0x3Fu,
};
}

// One record per texture tile of the draw data (gpuTiles grows to match), marking each
// texture used in the submission frame. A texture the cache does not hold, or one at an
// index past missingIndex, samples missingIndex. Records past the tiles are left as they were.
void updateGPUTiles(const DrawData &data, std::vector<GPUTile> &gpuTiles, TextureCache *cache, uint32_t missingIndex,
                    uint64_t submissionFrame);

} // namespace Lumira
