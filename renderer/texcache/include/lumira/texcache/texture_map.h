// The table from TMEM hash to texture: every texture gets a small index that stays valid
// while it lives and is its slot in the draws' texture descriptor array. An index may carry
// a replacement, which draws then sample instead. Indices are reused last in, first out; a
// most-recently-used list drives eviction. Knows nothing of the GPU beyond owning the texture
// objects. Used under the texture cache's lock.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "lumira/texcache/replacement_map.h"
#include "velt/render_interface.h"

namespace Lumira {

class TextureMap {
public:
    static constexpr uint32_t NoIndex = UINT32_MAX;

    // capacity: how many textures can be bound at once (the descriptor array's size).
    explicit TextureMap(uint32_t capacity) : capacity(capacity) {}

    // Adds a texture under a hash; a hash already present is redirected to the new index.
    // When every index is live, the least recently used texture not used in this frame
    // makes room; NoIndex when there is none, and the texture stays with the caller.
    uint32_t add(uint64_t hash, uint64_t creationFrame, std::unique_ptr<Texture> &texture);
    // The index of a hash, without recording a use.
    bool find(uint64_t hash, uint32_t &index) const;
    // Looks a hash up for a draw and records the use.
    bool use(uint64_t hash, uint64_t submissionFrame, uint32_t &index);
    // Removes textures unused for long enough: between 8 and 128 frames, the longer the
    // texture had been in use before.
    bool evict(uint64_t submissionFrame, std::vector<uint64_t> &evictedHashes);
    // Evicted textures, for deletion once the GPU no longer reads them.
    std::vector<std::unique_ptr<Texture>> takeEvicted();

    // Attaches a replacement to the hash's index (nothing when the hash is absent); with
    // holdReference the index keeps the replacement loaded until it lets go.
    void setReplacement(uint64_t hash, Texture *replacement, bool shiftedByHalf, bool holdReference);
    // Detaches every replacement without releasing references: the caller clears the
    // replacement map right after.
    void clearReplacements();

    const Texture *get(uint32_t index) const;
    // The replacement draws sample at the index, null when there is none or replacements are off.
    const Texture *replacement(uint32_t index) const;
    bool shiftedByHalf(uint32_t index) const;
    // The hash of each texture-memory hash version (0-5) of an index, for later lookups;
    // without olderVersions only the current one is known.
    void setVersionHashes(uint32_t index, const std::array<uint64_t, 6> &hashes, bool olderVersions);
    // Live indices: visit (hashes by version, whether the older versions are known).
    template <typename Visit> void forEachLive(Visit visit) const {
        for (uint32_t index = 0; index < textures.size(); index++) {
            if (textures[index] != nullptr) {
                visit(versionHashes[index], olderVersionsHashed[index]);
            }
        }
    }
    // Removes a hash's texture at once, as an eviction would.
    void remove(uint64_t hash);

    ReplacementMap replacementMap;
    bool replacementMapEnabled = true;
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
    std::vector<std::array<uint64_t, 6>> versionHashes;
    std::vector<bool> olderVersionsHashed;
    std::vector<Texture *> textureReplacements;
    std::vector<bool> replacementShiftedByHalf;
    std::vector<bool> replacementReferenced;
    std::vector<uint64_t> creationFrames;
    std::vector<uint32_t> freeSpaces;
    std::list<Access> accessList;
    std::vector<std::list<Access>::iterator> accessIterators;
    std::vector<std::unique_ptr<Texture>> evictedTextures;
};

} // namespace Lumira
