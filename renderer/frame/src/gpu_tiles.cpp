/*
 * Fills the per-draw GPU tile records from the draw's texture and RDP tiles. Each tile's hash is
 * looked up in the texture cache, which also marks the entry as used at the submission frame. A
 * found entry supplies its texture index and native dimensions; otherwise the index falls back to
 * missingIndex. Scales, shifts and masks are reset to identity on every tile, and the Written flag
 * is cleared.
 */
#include "lumira/frame/gpu_tiles.h"

#include <algorithm>

#include "lumira/tmem/upload.h"

namespace Lumira {

namespace {

// A nonzero wrap size is taken as the extent, e.g. masks 32 gives 32.0; only when it is zero does
// the extent come from tileExtent over the tile's low and high coordinates, each cut to 16 bits.
float nativeExtent(uint32_t wrapSize, float low, float high) {
    return wrapSize != 0 ? float(wrapSize) : float(tileExtent(uint16_t(low), uint16_t(high), 0));
}

} // namespace

void updateGPUTiles(const DrawData &data, std::vector<GPUTile> &gpuTiles, TextureCache *cache, uint32_t missingIndex,
                    uint64_t submissionFrame) {
    // Only tiles present in both lists are processed. gpuTiles grows to fit but never shrinks, and
    // entries past count are left as they were.
    const size_t count = std::min(data.textureTiles.size(), data.rdpTiles.size());
    if (gpuTiles.size() < count) {
        gpuTiles.resize(count);
    }
    for (size_t i = 0; i < count; i++) {
        GPUTile &tile = gpuTiles[i];
        uint32_t index = missingIndex;
        const bool held = cache != nullptr && cache->useTexture(data.textureTiles[i].hash, submissionFrame, index);
        // A successful lookup whose index is missingIndex or above still gets missingIndex.
        // Dimensions are then filled from the RDP tile, since held alone decides that.
        tile.textureIndex = held && index < missingIndex ? index : missingIndex;
        tile.tcScale[0] = tile.tcScale[1] = 1.0f;
        tile.ulScale[0] = tile.ulScale[1] = 1.0f;
        tile.texelShift[0] = tile.texelShift[1] = 0;
        tile.texelMask[0] = tile.texelMask[1] = UINT32_MAX;
        if (held) {
            // The cache holds decoded TMEM tiles at their native size.
            const RDPTile &rdp = data.rdpTiles[i];
            tile.textureDimensions[0] = nativeExtent(rdp.masks, rdp.uls, rdp.lrs);
            tile.textureDimensions[1] = nativeExtent(rdp.maskt, rdp.ult, rdp.lrt);
            tile.textureDimensions[2] = 1.0f;
        }
        tile.flags &= ~GPUTileFlag::Written;
    }
}

} // namespace Lumira
