// The textures a workload's draws sample: uploads the textures of its draw tiles through the
// texture cache, points the raster texture array's slots at the cache's live textures, writes
// the GPU tile record of every draw tile and uploads them with the tile descriptors, and gives
// each draw the entries of its first two tiles. Slots without a live texture, and tiles
// whose texture is missing, sample one opaque white texel; the last slot always holds it, so
// the cache's capacity should stay below the slot count. Workload thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumira/frame/draw_data_buffers.h"
#include "lumira/frame/gpu_tiles.h"
#include "lumira/frame/render_worker.h"
#include "lumira/shaders/raster_shader_uber.h"
#include "lumira/texcache/texture_cache.h"
#include "lumira/workload/workload.h"

namespace Lumira {

class DrawTextures {
public:
    // Creates the white texel and points every slot of set at it; false when the device
    // cannot make it.
    bool setup(RenderWorker *worker, velt::RenderDescriptorSet *set, uint32_t slotCount);
    // Records the uploads of the workload's new textures, binds every live one to its slot
    // and fills the GPU tile records, marking their textures used in the frame.
    void upload(velt::RenderCommandList &list, const Workload &workload, TextureCache *cache);
    // Uploads the draw tiles (the blended ones in an interpolated frame) and their GPU tile
    // records, and binds them in the frame set.
    bool uploadTiles(velt::RenderDevice *device, const DrawData &data, bool interpolated,
                     velt::RenderDescriptorSet &frameSet, std::string &failure);
    // Points a slot the cache leaves free this workload at a framebuffer's tile copy, and the
    // GPU tile records of the draw tiles naming its copy id at that slot; call after upload.
    // Without a free slot those tiles sample the cache's texture of their TMEM contents.
    void bindTileCopy(uint64_t copyId, velt::RenderTexture *texture, const DrawData &data);
    // The tile entries of the draw's first two tiles.
    static void assign(RDPParams &params, const DrawCall &call, const DrawData &data);

private:
    uint32_t missingSlot() const { return bound.empty() ? 0 : uint32_t(bound.size()) - 1; }

    velt::RenderDescriptorSet *textureSet = nullptr;
    TextureCache *textureCache = nullptr;
    std::vector<velt::RenderTexture *> bound;
    std::vector<GPUTile> gpuTiles;
    GrowableBuffer rdpTileBuffer;
    GrowableBuffer gpuTileBuffer;
    std::unique_ptr<velt::RenderTexture> whiteTexture;
    GrowableBuffer whiteTexel;
};

} // namespace Lumira
