// The GPU half of the texture cache: decodes TMEM tiles on the CPU, uploads them as RGBA8
// textures through velt, and hands draws the descriptor index of a hash. Textures that are
// evicted, and the buffers that carried uploads, are deleted only once the GPU has finished
// the frames that could still read them (frameCompleted). The console half (loads, hashes,
// decoding) lives in tmem/. Safe to call from the workload and upload threads: the map has
// a lock of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "lumira/texcache/texture_map.h"
#include "lumira/tmem/tile.h"
#include "lumira/tmem/upload.h"
#include "velt/render_interface.h"

namespace Lumira {

// How many textures draws can bind: unbounded arrays with descriptor indexing, otherwise a
// fixed array within the per-stage limit, leaving room for the draws' other images.
uint32_t textureArraySize(const velt::RenderDeviceCapabilities &capabilities);

class TextureCache {
public:
    static constexpr uint32_t ReservedSampledImages = 16;

    // capacityLimit caps the descriptor capacity, for texture arrays smaller than the device allows.
    explicit TextureCache(velt::RenderDevice *device, uint32_t capacityLimit = UINT32_MAX);

    uint32_t descriptorCapacity() const { return capacity; }
    // Records the uploads of hashes not yet cached into list; draws may sample them once the
    // list has run. Returns how many textures were added.
    uint32_t uploadTextures(velt::RenderCommandList &list, const std::vector<TextureUpload> &uploads,
                            uint64_t submissionFrame);
    bool useTexture(uint64_t hash, uint64_t submissionFrame, uint32_t &index);
    bool hasTexture(uint64_t hash);
    // The texture at a descriptor index; valid until that index is evicted.
    velt::RenderTexture *texture(uint32_t index);
    // Evicts textures no draw used for long enough; returns their hashes.
    std::vector<uint64_t> evict(uint64_t submissionFrame);
    // Deletes what only frames up to this one could read.
    void frameCompleted(uint64_t submissionFrame);
    size_t pendingDeletions();

private:
    struct Retired {
        uint64_t frame = 0;
        std::vector<std::unique_ptr<Texture>> textures;
        std::unique_ptr<velt::RenderBuffer> buffer;
    };

    void retire(uint64_t frame, std::vector<std::unique_ptr<Texture>> textures,
                std::unique_ptr<velt::RenderBuffer> buffer);

    velt::RenderDevice *device;
    uint32_t capacity;
    std::mutex textureMapMutex;
    TextureMap map;
    std::deque<Retired> retired;
};

} // namespace Lumira
