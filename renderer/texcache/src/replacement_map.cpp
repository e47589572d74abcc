/*
 * Keeps the replacement textures loaded from the packs under a 64-bit key of pack index and path,
 * each with a count of the texture-map indices that reference it. Evictable textures with no
 * reference sit in evictableTextures, the latest released at the front, and trimToLimit takes from
 * the back. poolCached counts the bytes of every loaded texture; poolUsed counts the non-evictable
 * ones plus the referenced evictable ones. Streamed-file checks wait in one multimap per pack,
 * keyed by path, which only exists after resetPacks.
 */
#include "lumira/texcache/replacement_map.h"

#include <xxhash.h>

namespace Lumira {

uint64_t replacementFileKey(uint32_t fileSystemIndex, const std::string &relativePath) {
    // Pack index 1 gives the bytes 01 00 00 00 ahead of the path, so the same path in two packs
    // gets two keys.
    std::string bytes = {char(fileSystemIndex), char(fileSystemIndex >> 8), char(fileSystemIndex >> 16),
                         char(fileSystemIndex >> 24)};
    bytes += relativePath;
    return XXH3_64bits(bytes.data(), bytes.size());
}

std::unique_ptr<Texture> ReplacementMap::addLoadedTexture(std::unique_ptr<Texture> texture, uint32_t fileSystemIndex,
                                                          const std::string &relativePath, bool evictable) {
    const uint64_t key = replacementFileKey(fileSystemIndex, relativePath);
    Texture *pointer = texture.get();
    const uint64_t size = texture->memorySize;
    // operator[] inserts an empty entry for a new key; an entry that already holds a texture makes
    // the new one go back to the caller untouched.
    Entry &entry = loadedTextures[key];
    if (entry.texture != nullptr) {
        return texture;
    }
    // A new texture starts with no references, so an evictable one enters the list at once as
    // cached but not used.
    entry = {fileSystemIndex, relativePath, std::move(texture), 0, std::nullopt};
    poolCached += size;
    if (evictable) {
        textureEntries[pointer] = key;
        evictableTextures.push_front(pointer);
        entry.evictablePosition = evictableTextures.begin();
    } else {
        // Non-evictable textures are never put in textureEntries, so reference calls ignore them
        // and trimToLimit never removes them.
        poolUsed += size;
    }
    return nullptr;
}

Texture *ReplacementMap::findLoadedTexture(uint32_t fileSystemIndex, const std::string &relativePath) const {
    const auto found = loadedTextures.find(replacementFileKey(fileSystemIndex, relativePath));
    return found == loadedTextures.end() ? nullptr : found->second.texture.get();
}

void ReplacementMap::addReference(Texture *texture) {
    const auto key = textureEntries.find(texture);
    if (key == textureEntries.end()) {
        return;
    }
    Entry &entry = loadedTextures.at(key->second);
    // Only the first reference takes the texture off the list and counts it as used; later ones
    // just raise the count.
    if (entry.references++ == 0) {
        evictableTextures.erase(*entry.evictablePosition);
        entry.evictablePosition.reset();
        poolUsed += texture->memorySize;
    }
}

void ReplacementMap::releaseReference(Texture *texture) {
    const auto key = textureEntries.find(texture);
    if (key == textureEntries.end()) {
        return;
    }
    Entry &entry = loadedTextures.at(key->second);
    // A release without a reference is ignored. Only the drop to zero puts the texture back at the
    // front, leaving the longest-released texture at the back.
    if (entry.references == 0 || --entry.references != 0) {
        return;
    }
    evictableTextures.push_front(texture);
    entry.evictablePosition = evictableTextures.begin();
    poolUsed -= texture->memorySize;
}

void ReplacementMap::trimToLimit(std::vector<std::unique_ptr<Texture>> &evicted,
                                 const std::function<void(uint32_t, const std::string &)> &onTrimmed) {
    // With limit 100, 150 cached and unreferenced textures of 30 and 40 at the back, both go and
    // 80 stays cached. The loop also stops when only referenced or non-evictable textures remain.
    while (poolCached > poolLimit && !evictableTextures.empty()) {
        Texture *texture = evictableTextures.back();
        evictableTextures.pop_back();
        const auto key = textureEntries.find(texture);
        const auto entry = loadedTextures.find(key->second);
        poolCached -= texture->memorySize;
        // Called before the entry is erased, while its path is still valid.
        onTrimmed(entry->second.fileSystemIndex, entry->second.relativePath);
        evicted.push_back(std::move(entry->second.texture));
        loadedTextures.erase(entry);
        textureEntries.erase(key);
    }
}

// Textures move into evicted so the caller decides when to delete them. poolLimit is kept, but
// pendingChecks is emptied, so checks are dropped until resetPacks runs again.
void ReplacementMap::clear(std::vector<std::unique_ptr<Texture>> &evicted) {
    for (auto &[key, entry] : loadedTextures) {
        evicted.push_back(std::move(entry.texture));
    }
    for (auto &[path, lowMip] : lowMipCacheTextures) {
        evicted.push_back(std::move(lowMip.texture));
    }
    loadedTextures.clear();
    textureEntries.clear();
    evictableTextures.clear();
    lowMipCacheTextures.clear();
    pendingChecks.clear();
    poolUsed = 0;
    poolCached = 0;
}

void ReplacementMap::resetPacks(size_t packCount) {
    pendingChecks.assign(packCount, {});
}

void ReplacementMap::addPendingCheck(const ReplacementResolvedPath &check) {
    // A check whose pack index is past the sized vector is dropped.
    if (check.fileSystemIndex < pendingChecks.size()) {
        pendingChecks[check.fileSystemIndex].emplace(check.relativePath, check);
    }
}

std::vector<ReplacementResolvedPath> ReplacementMap::takePendingChecks(uint32_t fileSystemIndex,
                                                                       const std::string &relativePath) {
    std::vector<ReplacementResolvedPath> checks;
    if (fileSystemIndex >= pendingChecks.size()) {
        return checks;
    }
    auto &pending = pendingChecks[fileSystemIndex];
    // Every check for the path is copied and then erased, so each is handed out once.
    const auto [first, last] = pending.equal_range(relativePath);
    for (auto it = first; it != last; ++it) {
        checks.push_back(it->second);
    }
    pending.erase(first, last);
    return checks;
}

} // namespace Lumira
