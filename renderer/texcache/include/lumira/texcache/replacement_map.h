// Which replacement images are loaded as textures, how many texture-map indices hold each,
// and how much memory they take. Images no index uses stay loaded as a cache until the pool
// limit is passed; then the least recently released go first. Preloaded images stay for the
// packs' whole life. Also the per-pack streaming state: checks waiting for a streamed file
// and the low-resolution textures that stand in meanwhile. Used under the cache's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumira/textures/replacement_database.h"
#include "velt/render_interface.h"

namespace Lumira {

struct Texture {
    std::unique_ptr<velt::RenderTexture> texture;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 1;
    velt::RenderFormat format = velt::RenderFormat::R8G8B8A8_UNORM;
    uint64_t memorySize = 0;
};

struct LowMipReplacement {
    std::unique_ptr<Texture> texture;
    // Its move to shader read is recorded once, by the first batch that attaches it.
    bool barrierIssued = false;
};

// The 64-bit key of a pack file: XXH3 of the pack index (four little-endian bytes) and the path.
uint64_t replacementFileKey(uint32_t fileSystemIndex, const std::string &relativePath);

class ReplacementMap {
public:
    // Hands the texture back when the file is loaded already (the first load stays).
    std::unique_ptr<Texture> addLoadedTexture(std::unique_ptr<Texture> texture, uint32_t fileSystemIndex,
                                              const std::string &relativePath, bool evictable);
    Texture *findLoadedTexture(uint32_t fileSystemIndex, const std::string &relativePath) const;
    bool isEvictable(const Texture *texture) const { return textureEntries.contains(texture); }
    void addReference(Texture *texture);
    void releaseReference(Texture *texture);
    // Drops unreferenced evictable textures, oldest release first, while over the limit;
    // onTrimmed hears the pack index and path of each.
    void trimToLimit(std::vector<std::unique_ptr<Texture>> &evicted,
                     const std::function<void(uint32_t, const std::string &)> &onTrimmed);
    // Forgets every loaded and low-resolution texture and the streaming state.
    void clear(std::vector<std::unique_ptr<Texture>> &evicted);

    // Sized by a pack load: one entry per pack.
    void resetPacks(size_t packCount);
    void addPendingCheck(const ReplacementResolvedPath &check);
    // Removes and returns the checks waiting for one file.
    std::vector<ReplacementResolvedPath> takePendingChecks(uint32_t fileSystemIndex, const std::string &relativePath);

    std::unordered_map<std::string, LowMipReplacement> lowMipCacheTextures;
    uint64_t poolUsed = 0;
    uint64_t poolCached = 0;
    uint64_t poolLimit = 0;

private:
    struct Entry {
        uint32_t fileSystemIndex = 0;
        std::string relativePath;
        std::unique_ptr<Texture> texture;
        uint32_t references = 0;
        // Set for evictable textures no index references.
        std::optional<std::list<Texture *>::iterator> evictablePosition;
    };

    std::unordered_map<uint64_t, Entry> loadedTextures;
    std::unordered_map<const Texture *, uint64_t> textureEntries;
    std::list<Texture *> evictableTextures;
    std::vector<std::unordered_multimap<std::string, ReplacementResolvedPath>> pendingChecks;
};

} // namespace Lumira
