// The table from TMEM hash to texture: every texture gets a small index that stays valid
// while it lives and is its slot in the draws' texture descriptor array. Indices are reused
// last in, first out; a most-recently-used list drives eviction. Knows nothing of the GPU
// beyond owning the texture objects. Used under the texture cache's lock.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "velt/render_interface.h"

namespace Lumira {

struct Texture {
    std::unique_ptr<velt::RenderTexture> texture;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 1;
    velt::RenderFormat format = velt::RenderFormat::R8G8B8A8_UNORM;
};

class TextureMap {
public:
    static constexpr uint32_t NoIndex = UINT32_MAX;

    // capacity: how many textures can be bound at once (the descriptor array's size).
    explicit TextureMap(uint32_t capacity) : capacity(capacity) {}

    // Adds a texture under a hash; a hash already present is redirected to the new index.
    // When every index is live, the least recently used texture not used in this frame
    // makes room; NoIndex when there is none, and the texture stays with the caller.
    uint32_t add(uint64_t hash, uint64_t creationFrame, std::unique_ptr<Texture> &texture);
    // Looks a hash up for a draw and records the use.
    bool use(uint64_t hash, uint64_t submissionFrame, uint32_t &index);
    // Removes textures unused for long enough: between 8 and 128 frames, the longer the
    // texture had been in use before.
    bool evict(uint64_t submissionFrame, std::vector<uint64_t> &evictedHashes);
    // Evicted textures, for deletion once the GPU no longer reads them.
    std::vector<std::unique_ptr<Texture>> takeEvicted();

    const Texture *get(uint32_t index) const;
    bool contains(uint64_t hash) const { return hashMap.contains(hash); }
    uint32_t liveCount() const { return uint32_t(accessList.size()); }
    uint32_t indexCount() const { return uint32_t(textures.size()); }

private:
    struct Access {
        uint32_t index;
        uint64_t lastUse;
    };

    void removeIndex(uint32_t index);

    uint32_t capacity;
    std::unordered_map<uint64_t, uint32_t> hashMap;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<uint64_t> hashes;
    std::vector<uint64_t> creationFrames;
    std::vector<uint32_t> freeSpaces;
    std::list<Access> accessList;
    std::vector<std::list<Access>::iterator> accessIterators;
    std::vector<std::unique_ptr<Texture>> evictedTextures;
};

} // namespace Lumira
