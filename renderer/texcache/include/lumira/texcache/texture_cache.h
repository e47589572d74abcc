// The GPU half of the texture cache: decodes TMEM tiles on the CPU, uploads them as RGBA8
// textures through velt, and hands draws the descriptor index of a hash. With texture packs
// loaded, each new texture is looked up in them and its replacement attached: at once for
// images loaded on the spot, through the stream threads (with a low-resolution stand-in
// meanwhile) for streamed ones; the index then binds the replacement. Textures that are
// evicted, and the buffers that carried uploads, are deleted only once the GPU has finished
// the frames that could still read them (frameCompleted). The console half (loads, hashes,
// decoding) lives in tmem/. Safe to call from the workload and graphics threads: the map has
// a lock of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "lumira/texcache/stream_workers.h"
#include "lumira/texcache/texture_map.h"
#include "lumira/textures/replacement_packs.h"
#include "lumira/tmem/tile.h"
#include "lumira/tmem/upload.h"
#include "velt/render_interface.h"

namespace Lumira {

// How many textures draws can bind: unbounded arrays with descriptor indexing, otherwise a
// fixed array within the per-stage limit, leaving room for the draws' other images.
uint32_t textureArraySize(const velt::RenderDeviceCapabilities &capabilities);

// The replacement pool's byte limit for a device: two thirds of its dedicated video memory,
// at least 512 MiB.
uint64_t texturePoolLimitFor(uint64_t dedicatedVideoMemory);

class TextureCache {
public:
    static constexpr uint32_t ReservedSampledImages = 16;

    // capacityLimit caps the descriptor capacity, for texture arrays smaller than the device
    // allows; streamThreads 0 picks one per four hardware threads. The pool limit follows the
    // device's video memory.
    explicit TextureCache(velt::RenderDevice *device, uint32_t capacityLimit = UINT32_MAX, uint32_t streamThreads = 0);
    ~TextureCache();

    uint32_t descriptorCapacity() const { return capacity; }
    // Records the uploads of hashes not yet cached into list; draws may sample them once the
    // list has run. Returns how many textures were added.
    uint32_t uploadTextures(velt::RenderCommandList &list, const std::vector<TextureUpload> &uploads,
                            uint64_t submissionFrame);
    bool useTexture(uint64_t hash, uint64_t submissionFrame, uint32_t &index);
    bool hasTexture(uint64_t hash);
    // The texture draws sample at a descriptor index (its replacement when it has one);
    // valid until that index is evicted or the packs change.
    velt::RenderTexture *texture(uint32_t index);
    // Evicts textures no draw used for long enough; returns their hashes.
    std::vector<uint64_t> evict(uint64_t submissionFrame);
    // Deletes what only frames up to this one could read.
    void frameCompleted(uint64_t submissionFrame);
    size_t pendingDeletions();

    // Replacement packs, in priority order (a later one wins). Every load starts by unloading;
    // false, with nothing loaded, when a pack cannot be opened. Returns once every preload
    // image is read; textures already cached are looked up again at the next upload.
    bool loadReplacementDirectories(const std::vector<ReplacementDirectory> &directories,
                                    const PackProgressCallback &progress = {});
    void clearReplacementDirectories();
    // Whether a loaded pack lists this very hash (no other hash versions are tried).
    bool hasReplacement(uint64_t hash);
    // Whether draws of the hash's index sample a replacement now, and its size.
    bool replacementOf(uint64_t hash, uint32_t &width, uint32_t &height, bool &shiftedByHalf);
    void setReplacementsEnabled(bool enabled);
    void setTexturePoolLimit(uint64_t bytes);
    void getTexturePoolStats(uint64_t &used, uint64_t &cached, uint64_t &limit);
    // Waits until the stream threads have served every request, dropping the queued ones first
    // when clearQueue is set.
    void waitForAllStreamThreads(bool clearQueue);
    // Microseconds a stream thread spent reading a file, on average; 0 before any.
    uint64_t averageStreamLoadTime();

private:
    struct Retired {
        uint64_t frame = 0;
        std::vector<std::unique_ptr<Texture>> textures;
        std::vector<std::unique_ptr<velt::RenderBuffer>> buffers;
    };

    void retire(uint64_t frame, std::vector<std::unique_ptr<Texture>> textures,
                std::vector<std::unique_ptr<velt::RenderBuffer>> buffers);

    struct ReplacementToSet {
        uint64_t hash;
        Texture *texture;
        bool shiftedByHalf;
        bool holdReference;
    };

    // Decodes the uploads and records their copies into list; the staging buffer carries them.
    std::unique_ptr<velt::RenderBuffer> recordTMEMUploads(velt::RenderCommandList &list,
                                                          const std::vector<const TextureUpload *> &pending,
                                                          uint64_t bytes, std::vector<std::unique_ptr<Texture>> &textures);
    // Per new upload, with the lock held: the pack file that replaces it, if any.
    void findReplacements(const std::array<uint64_t, 6> &hashByVersion, std::vector<ReplacementResolvedPath> &checks);
    // Publishes finished stream loads and takes the checks that waited for them.
    void takeStreamResults(std::vector<velt::RenderTextureBarrier> &barriers,
                           std::vector<ReplacementResolvedPath> &checks,
                           std::vector<std::unique_ptr<Texture>> &unplaced);
    // Attaches loaded images, asks the stream threads for streamed ones and loads the rest
    // into list at once.
    void resolveChecks(velt::RenderCommandList &list, const std::vector<ReplacementResolvedPath> &checks,
                       std::vector<velt::RenderTextureBarrier> &barriers, std::vector<ReplacementToSet> &toSet,
                       std::vector<std::unique_ptr<velt::RenderBuffer>> &buffers);
    std::unique_ptr<Texture> loadReplacementNow(velt::RenderCommandList &list, const ReplacementResolvedPath &check,
                                                std::unique_ptr<velt::RenderBuffer> &buffer);
    void uploadLowMipCaches();
    void unloadReplacements();

    velt::RenderDevice *device;
    uint32_t capacity;
    std::mutex textureMapMutex;
    TextureMap map;
    ReplacementPacks packs;
    // Set by a pack load: every cached texture is looked up again at the next upload.
    bool recheckAll = false;
    uint64_t lastSubmissionFrame = 0;
    std::vector<uint8_t> fileBytes;
    std::mutex retiredMutex;
    std::deque<Retired> retired;
    StreamWorkers streams;
};

} // namespace Lumira
