/*
 * Keeps up to capacity textures in numbered slots, each slot's data spread across parallel vectors
 * indexed by slot. hashMap finds a slot by hash, freeSpaces holds slots to reuse, and accessList
 * orders slots from most to least recently used, with accessIterators giving each slot's place in
 * it. Removed textures wait in evictedTextures until takeEvicted hands them on. A slot can also
 * point at a replacement texture from replacementMap, holding a reference on it when asked.
 */
#include "lumira/texcache/texture_map.h"

#include <algorithm>
#include <utility>

namespace Lumira {

// When full, the least recently used slot is reused only if last used before creationFrame;
// otherwise NoIndex is returned and texture is left untouched. A reused slot's replacement fields
// were already reset by removeIndex; with no free slot a new one is appended.
uint32_t TextureMap::add(uint64_t hash, uint64_t creationFrame, std::unique_ptr<Texture> &texture) {
    if (freeSpaces.empty() && textures.size() >= capacity) {
        if (accessList.empty() || accessList.back().lastUse >= creationFrame) {
            return NoIndex;
        }
        removeIndex(accessList.back().index);
    }
    uint32_t index;
    if (!freeSpaces.empty()) {
        index = freeSpaces.back();
        freeSpaces.pop_back();
    } else {
        index = uint32_t(textures.size());
        textures.emplace_back();
        hashes.push_back(0);
        versionHashes.emplace_back();
        olderVersionsHashed.push_back(false);
        textureReplacements.push_back(nullptr);
        replacementShiftedByHalf.push_back(false);
        replacementReferenced.push_back(false);
        creationFrames.push_back(0);
        accessIterators.push_back(accessList.end());
    }
    hashMap[hash] = index;
    textures[index] = std::move(texture);
    hashes[index] = hash;
    // Every version entry starts as the plain hash until setVersionHashes fills them.
    versionHashes[index].fill(hash);
    olderVersionsHashed[index] = false;
    creationFrames[index] = creationFrame;
    // A new texture counts as just used.
    accessList.push_front({index, creationFrame});
    accessIterators[index] = accessList.begin();
    return index;
}

// Looks up without touching the LRU order.
bool TextureMap::find(uint64_t hash, uint32_t &index) const {
    const auto found = hashMap.find(hash);
    if (found == hashMap.end()) {
        return false;
    }
    index = found->second;
    return true;
}

bool TextureMap::use(uint64_t hash, uint64_t submissionFrame, uint32_t &index) {
    const auto found = hashMap.find(hash);
    if (found == hashMap.end()) {
        index = 0;
        return false;
    }
    index = found->second;
    // Moved to the front in constant time through the stored iterator.
    accessList.erase(accessIterators[index]);
    accessList.push_front({index, submissionFrame});
    accessIterators[index] = accessList.begin();
    return true;
}

void TextureMap::removeIndex(uint32_t index) {
    evictedTextures.push_back(std::move(textures[index]));
    // A hash added again since lives on at its newer index.
    const auto mapped = hashMap.find(hashes[index]);
    if (mapped != hashMap.end() && mapped->second == index) {
        hashMap.erase(mapped);
    }
    hashes[index] = 0;
    creationFrames[index] = 0;
    // Only a reference the slot took is given back.
    if (replacementReferenced[index]) {
        replacementMap.releaseReference(textureReplacements[index]);
    }
    textureReplacements[index] = nullptr;
    replacementShiftedByHalf[index] = false;
    replacementReferenced[index] = false;
    accessList.erase(accessIterators[index]);
    // Marks the slot as outside the access list.
    accessIterators[index] = accessList.end();
    freeSpaces.push_back(index);
}

// A texture goes once unused for as many frames as it was in use, kept between 8 and 128: created
// at 100 and last used at 150 gives 50, so it goes at frame 200 or later, while one used only in
// its creation frame goes 8 frames later.
bool TextureMap::evict(uint64_t submissionFrame, std::vector<uint64_t> &evictedHashes) {
    evictedHashes.clear();
    // From the least recently used on; stop at the first texture used in this frame, since
    // every one nearer the front was too.
    auto it = accessList.end();
    while (it != accessList.begin()) {
        --it;
        const Access access = *it;
        const uint64_t age = access.lastUse - creationFrames[access.index];
        if (submissionFrame - access.lastUse >= std::clamp<uint64_t>(age, 8, 128)) {
            // The neighbour nearer the front is kept, since removing the current entry invalidates
            // it; resuming just past it makes the next decrement land on it.
            const auto previous = it == accessList.begin() ? accessList.end() : std::prev(it);
            evictedHashes.push_back(hashes[access.index]);
            removeIndex(access.index);
            if (previous == accessList.end()) {
                break;
            }
            it = std::next(previous);
        } else if (access.lastUse == submissionFrame) {
            break;
        }
    }
    return !evictedHashes.empty();
}

std::vector<std::unique_ptr<Texture>> TextureMap::takeEvicted() {
    return std::exchange(evictedTextures, {});
}

const Texture *TextureMap::get(uint32_t index) const {
    return index < textures.size() ? textures[index].get() : nullptr;
}

void TextureMap::setReplacement(uint64_t hash, Texture *replacement, bool shiftedByHalf, bool holdReference) {
    const auto found = hashMap.find(hash);
    if (found == hashMap.end()) {
        return;
    }
    const uint32_t index = found->second;
    replacementShiftedByHalf[index] = shiftedByHalf;
    // The shift flag is updated even when the texture is unchanged.
    if (textureReplacements[index] == replacement) {
        return;
    }
    if (replacementReferenced[index]) {
        replacementMap.releaseReference(textureReplacements[index]);
    }
    textureReplacements[index] = replacement;
    replacementReferenced[index] = holdReference;
    if (holdReference) {
        replacementMap.addReference(replacement);
    }
}

void TextureMap::clearReplacements() {
    // Detaches replacements from every slot at once.
    std::fill(textureReplacements.begin(), textureReplacements.end(), nullptr);
    std::fill(replacementShiftedByHalf.begin(), replacementShiftedByHalf.end(), false);
    std::fill(replacementReferenced.begin(), replacementReferenced.end(), false);
}

const Texture *TextureMap::replacement(uint32_t index) const {
    return replacementMapEnabled && index < textureReplacements.size() ? textureReplacements[index] : nullptr;
}

bool TextureMap::shiftedByHalf(uint32_t index) const {
    return replacement(index) != nullptr && replacementShiftedByHalf[index];
}

void TextureMap::setVersionHashes(uint32_t index, const std::array<uint64_t, 6> &hashes, bool olderVersions) {
    // An out-of-range index is ignored.
    if (index < versionHashes.size()) {
        versionHashes[index] = hashes;
        olderVersionsHashed[index] = olderVersions;
    }
}

void TextureMap::remove(uint64_t hash) {
    const auto found = hashMap.find(hash);
    if (found != hashMap.end()) {
        removeIndex(found->second);
    }
}

} // namespace Lumira
