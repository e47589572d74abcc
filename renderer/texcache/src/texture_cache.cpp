/*
 * Caches GPU textures decoded from texture-memory uploads, keyed by hash, and attaches replacement
 * images from loaded packs to them. Each uploadTextures call, under textureMapMutex, first takes
 * finished stream loads, filters the new uploads, decodes them into one staging buffer and places
 * them in the TextureMap slot table. It then resolves replacement checks from already loaded
 * textures, from the low-mip cache while a stream request runs, or by loading the file at once.
 * GPU objects leaving the cache are not freed at once: retire queues them with their frame, and
 * frameCompleted drops them once that frame is done. Loading packs sets recheckAll, so the next
 * upload looks up replacements for every live texture.
 */
#include "lumira/texcache/texture_cache.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "lumira/tmem/decode.h"
#include "lumira/tmem/hash.h"

namespace Lumira {

namespace {

// A quarter of the hardware threads, never below one: 16 threads give 4, while 2 give 0, which is
// raised to 1.
uint32_t defaultStreamThreads() {
    return std::max(std::thread::hardware_concurrency() / 4, 1u);
}

velt::RenderTextureBarrier toShaderRead(Texture &texture) {
    return {texture.texture.get(), velt::RenderTextureLayout::SHADER_READ};
}

// The hash of every texture-memory hash version: older versions hash the tile again, the
// current one is the upload's own.
std::array<uint64_t, 6> hashesByVersion(const TextureUpload &upload) {
    // Entries above CurrentTMEMHashVersion are left at zero.
    std::array<uint64_t, 6> hashes{};
    for (uint32_t version = 0; version < CurrentTMEMHashVersion; version++) {
        hashes[version] = hashTMEM(upload.tmem, upload.tile, upload.width, upload.height, upload.tlut, version);
    }
    hashes[CurrentTMEMHashVersion] = upload.hash;
    return hashes;
}

} // namespace

// Number of texture slots the device can bind at once. With descriptor indexing it is fixed at 1
// << 16. Otherwise it is the per-stage sampled-image limit less the reserved images, capped at 1
// << 16; when the limit is no more than twice the reserved count, it is half the limit, at least
// one.
uint32_t textureArraySize(const velt::RenderDeviceCapabilities &capabilities) {
    constexpr uint32_t Unbounded = 1u << 16;
    if (capabilities.descriptorIndexing) {
        return Unbounded;
    }
    const uint32_t limit = capabilities.maxPerStageSampledImages;
    return limit > TextureCache::ReservedSampledImages * 2 ? std::min(limit - TextureCache::ReservedSampledImages, Unbounded)
                                                          : std::max(limit / 2, 1u);
}

// Two thirds of dedicated video memory, never under 512 MiB: 6 GiB gives 4 GiB, while 512 MiB
// gives about 341 MiB and is raised to the 512 MiB floor.
uint64_t texturePoolLimitFor(uint64_t dedicatedVideoMemory) {
    return std::max(dedicatedVideoMemory / 3 * 2, uint64_t{512} << 20);
}

// Capacity is the smaller of the device's bindable slot count and the caller's limit; a
// streamThreads of zero picks the default count.
TextureCache::TextureCache(velt::RenderDevice *device, uint32_t capacityLimit, uint32_t streamThreads)
    : device(device), capacity(std::min(textureArraySize(device->getCapabilities()), capacityLimit)), map(capacity),
      streams(device, streamThreads != 0 ? streamThreads : defaultStreamThreads()) {
    map.replacementMap.poolLimit = texturePoolLimitFor(device->getDescription().dedicatedVideoMemory);
}

// Queued stream requests are dropped and running ones awaited before the members they use are
// destroyed.
TextureCache::~TextureCache() {
    streams.clearQueue();
    streams.waitForAll();
}

// Returns how many uploads got a new slot in this call. Textures and buffers that must outlive the
// recorded commands are gathered and retired under submissionFrame once the lock is released.
uint32_t TextureCache::uploadTextures(velt::RenderCommandList &list, const std::vector<TextureUpload> &uploads,
                                      uint64_t submissionFrame) {
    std::vector<const TextureUpload *> pending;
    std::vector<velt::RenderTextureBarrier> replacementBarriers;
    std::vector<ReplacementResolvedPath> checks;
    std::vector<std::unique_ptr<Texture>> unplaced;
    std::vector<std::unique_ptr<velt::RenderBuffer>> buffers;
    uint32_t added = 0;
    {
        // Held throughout, so a pack load on another thread falls between two calls and never
        // into the middle of one.
        std::lock_guard lock(textureMapMutex);
        // Kept for unloadReplacements, which retires textures under the last frame seen.
        lastSubmissionFrame = submissionFrame;
        // Finished stream loads are published first, so checks waiting on those files resolve in
        // this same call.
        takeStreamResults(replacementBarriers, checks, unplaced);
        // Older hash versions cost a hash each, so they are worked out only while a pack uses one.
        const bool olderVersions = !packs.hashVersions().empty() && packs.hashVersions().front() < CurrentTMEMHashVersion;
        // Runs once after packs load: each live texture is checked against the new packs, or
        // removed when an older-version pack is in use but its older hashes were never computed.
        if (recheckAll) {
            recheckAll = false;
            std::vector<uint64_t> unknown;
            map.forEachLive([&](const std::array<uint64_t, 6> &hashes, bool olderKnown) {
                if (olderVersions && !olderKnown) {
                    unknown.push_back(hashes[CurrentTMEMHashVersion]);
                } else {
                    findReplacements(hashes, checks);
                }
            });
            // Textures hashed before such a pack came are made again when next drawn, this
            // call's among them.
            for (const uint64_t hash : unknown) {
                map.remove(hash);
            }
        }
        uint64_t bytes = 0;
        for (const TextureUpload &upload : uploads) {
            const bool repeated = std::any_of(pending.begin(), pending.end(),
                                              [&](const TextureUpload *p) { return p->hash == upload.hash; });
            // Skips empty tiles, hashes repeated earlier in this list and hashes already cached.
            if (upload.width == 0 || upload.height == 0 || repeated || map.contains(upload.hash)) {
                continue;
            }
            pending.push_back(&upload);
            // Four bytes per texel, the RGBA8 layout recordTMEMUploads writes; a 64x32 tile adds
            // 8192 bytes.
            bytes += uint64_t(upload.width) * upload.height * 4;
        }

        std::vector<std::unique_ptr<Texture>> textures;
        // textures comes back in pending's order, so textures[i] belongs to pending[i].
        if (std::unique_ptr<velt::RenderBuffer> staging = recordTMEMUploads(list, pending, bytes, textures)) {
            buffers.push_back(std::move(staging));
        }
        for (size_t i = 0; i < pending.size(); i++) {
            // add moves the texture out only on success; on NoIndex ownership stays in
            // textures[i].
            const uint32_t index = map.add(pending[i]->hash, submissionFrame, textures[i]);
            if (index == TextureMap::NoIndex) {
                // Every slot is in use by this frame: the texture is dropped, and a later
                // frame uploads it again.
                unplaced.push_back(std::move(textures[i]));
                continue;
            }
            std::array<uint64_t, 6> versionHashes;
            // With no older-version pack, every version entry holds the current hash and no extra
            // hashing is done.
            versionHashes.fill(pending[i]->hash);
            if (olderVersions) {
                versionHashes = hashesByVersion(*pending[i]);
            }
            map.setVersionHashes(index, versionHashes, olderVersions);
            findReplacements(versionHashes, checks);
            added++;
        }

        std::vector<ReplacementToSet> toSet;
        // Replacement textures made or finished here all move to shader-read layout in one barrier
        // before the map points at them.
        resolveChecks(list, checks, replacementBarriers, toSet, buffers);
        if (!replacementBarriers.empty()) {
            list.barriers(velt::RenderBarrierStage::GRAPHICS | velt::RenderBarrierStage::COMPUTE, nullptr, 0,
                          replacementBarriers.data(), uint32_t(replacementBarriers.size()));
        }
        for (const ReplacementToSet &replacement : toSet) {
            map.setReplacement(replacement.hash, replacement.texture, replacement.shiftedByHalf,
                               replacement.holdReference);
        }
        // A dropped streamed file is asked for again when a texture next needs it.
        map.replacementMap.trimToLimit(unplaced, [&](uint32_t pack, const std::string &path) {
            if (pack < packs.packs().size()) {
                packs.packs()[pack].streamedPaths.erase(path);
            }
        });
        // Slots freed by add or remove during this call are handed over for retiring.
        for (auto &evicted : map.takeEvicted()) {
            unplaced.push_back(std::move(evicted));
        }
    }
    // Outside textureMapMutex, since retire only takes retiredMutex.
    retire(submissionFrame, std::move(unplaced), std::move(buffers));
    return added;
}

// Decodes each pending tile on the CPU into one staging buffer laid end to end, creates an RGBA8
// texture for each, and records copy-dest barriers, the copies and shader-read barriers into list.
// bytes must equal the sum of width*height*4 over pending. Returns the staging buffer, which must
// live until the GPU has run the copies, or null when nothing is pending.
std::unique_ptr<velt::RenderBuffer> TextureCache::recordTMEMUploads(velt::RenderCommandList &list,
                                                                    const std::vector<const TextureUpload *> &pending,
                                                                    uint64_t bytes,
                                                                    std::vector<std::unique_ptr<Texture>> &textures) {
    if (pending.empty()) {
        return nullptr;
    }
    // One staging buffer carries every texture of the call.
    std::unique_ptr<velt::RenderBuffer> staging = device->createBuffer(velt::RenderBufferDesc::UploadBuffer(bytes));
    auto *mapped = static_cast<uint8_t *>(staging->map());
    std::vector<velt::RenderTextureBarrier> barriers;
    std::vector<uint32_t> texels;
    uint64_t offset = 0;
    for (const TextureUpload *upload : pending) {
        decodeTMEMTile(upload->tmem, upload->tile, upload->width, upload->height, upload->tlut, texels);
        // The copy loop steps offsets by width*height*4, so each tile's texels must be that size
        // to line up.
        std::memcpy(mapped + offset, texels.data(), texels.size() * 4);
        offset += texels.size() * 4;
        auto texture = std::make_unique<Texture>();
        texture->width = upload->width;
        texture->height = upload->height;
        texture->memorySize = uint64_t(upload->width) * upload->height * 4;
        texture->texture = device->createTexture(
            velt::RenderTextureDesc::Texture2D(upload->width, upload->height, 1, velt::RenderFormat::R8G8B8A8_UNORM));
        barriers.push_back({texture->texture.get(), velt::RenderTextureLayout::COPY_DEST});
        textures.push_back(std::move(texture));
    }
    staging->unmap();

    list.barriers(velt::RenderBarrierStage::COPY, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
    offset = 0;
    for (size_t i = 0; i < pending.size(); i++) {
        const TextureUpload &upload = *pending[i];
        // Each footprint starts at that tile's offset in staging, with rows packed width texels
        // apart.
        list.copyTextureRegion(velt::RenderTextureCopyLocation::Subresource(textures[i]->texture.get()),
                               velt::RenderTextureCopyLocation::PlacedFootprint(
                                   staging.get(), velt::RenderFormat::R8G8B8A8_UNORM, upload.width, upload.height, 1,
                                   upload.width, offset));
        offset += uint64_t(upload.width) * upload.height * 4;
        // The same barrier array is reused for the transition to shader read.
        barriers[i].layout = velt::RenderTextureLayout::SHADER_READ;
    }
    list.barriers(velt::RenderBarrierStage::GRAPHICS | velt::RenderBarrierStage::COMPUTE, nullptr, 0, barriers.data(),
                  uint32_t(barriers.size()));
    return staging;
}

// Appends a check when the packs find a replacement for any of the given hashes; does nothing
// while no pack reports a hash version.
void TextureCache::findReplacements(const std::array<uint64_t, 6> &hashByVersion,
                                    std::vector<ReplacementResolvedPath> &checks) {
    if (packs.hashVersions().empty()) {
        return;
    }
    if (const ReplacementResolvedPath *found = packs.findReplacement(hashByVersion)) {
        ReplacementResolvedPath check = *found;
        // Replacements attach under the texture map's key, whatever version found them.
        check.hash = hashByVersion[CurrentTMEMHashVersion];
        checks.push_back(std::move(check));
    }
}

// Moves finished stream loads into the replacement map and returns the follow-up work: a
// shader-read barrier per newly kept texture, the checks that were waiting on that file, and
// already-present duplicates to retire.
void TextureCache::takeStreamResults(std::vector<velt::RenderTextureBarrier> &barriers,
                                     std::vector<ReplacementResolvedPath> &checks,
                                     std::vector<std::unique_ptr<Texture>> &unplaced) {
    for (StreamResult &result : streams.takeResults()) {
        // Taken before the texture is moved into the map.
        const velt::RenderTextureBarrier barrier = toShaderRead(*result.texture);
        // A file loaded meanwhile on the spot keeps that texture.
        std::unique_ptr<Texture> duplicate = map.replacementMap.addLoadedTexture(
            std::move(result.texture), result.fileSystemIndex, result.relativePath, !result.preload);
        if (duplicate != nullptr) {
            unplaced.push_back(std::move(duplicate));
        } else {
            barriers.push_back(barrier);
        }
        for (ReplacementResolvedPath &check :
             map.replacementMap.takePendingChecks(result.fileSystemIndex, result.relativePath)) {
            checks.push_back(std::move(check));
        }
    }
}

// Turns each check into an attachment in toSet, preferring a texture already loaded from that
// file. A streamed file gets the low-mip cache texture while its stream request runs, with the
// check parked until the load finishes; any other file is loaded at once and its staging buffer
// joins buffers. Checks naming a pack index past the loaded packs are skipped.
void TextureCache::resolveChecks(velt::RenderCommandList &list, const std::vector<ReplacementResolvedPath> &checks,
                                 std::vector<velt::RenderTextureBarrier> &barriers, std::vector<ReplacementToSet> &toSet,
                                 std::vector<std::unique_ptr<velt::RenderBuffer>> &buffers) {
    ReplacementMap &replacements = map.replacementMap;
    std::vector<StreamRequest> requests;
    for (const ReplacementResolvedPath &check : checks) {
        if (check.fileSystemIndex >= packs.packs().size()) {
            continue;
        }
        const bool half = check.shift == ReplacementShift::Half;
        if (Texture *loaded = replacements.findLoadedTexture(check.fileSystemIndex, check.relativePath)) {
            // The slot holds a reference only when the pool can evict the texture.
            toSet.push_back({check.hash, loaded, half, replacements.isEvictable(loaded)});
            continue;
        }
        ReplacementPack &pack = packs.packs()[check.fileSystemIndex];
        if (check.operation == ReplacementOperation::Stream) {
            Texture *lowMip = nullptr;
            if (const auto found = replacements.lowMipCacheTextures.find(check.relativePath);
                found != replacements.lowMipCacheTextures.end()) {
                lowMip = found->second.texture.get();
                // Each low-mip texture gets its shader-read barrier once, on first use.
                if (!found->second.barrierIssued) {
                    found->second.barrierIssued = true;
                    barriers.push_back(toShaderRead(*lowMip));
                }
            }
            // insert reports a path as new once, so a file is requested once however many checks
            // ask for it.
            if (pack.streamedPaths.insert(check.relativePath).second) {
                requests.push_back({pack.fileSystem, check.fileSystemIndex, check.relativePath, false});
            }
            // Parked until takeStreamResults sees this file finish and hands the check back.
            replacements.addPendingCheck(check);
            if (lowMip != nullptr) {
                toSet.push_back({check.hash, lowMip, half, false});
            }
            continue;
        }
        std::unique_ptr<velt::RenderBuffer> buffer;
        // A null result leaves this texture without a replacement.
        std::unique_ptr<Texture> texture = loadReplacementNow(list, check, buffer);
        if (texture == nullptr) {
            continue;
        }
        buffers.push_back(std::move(buffer));
        barriers.push_back(toShaderRead(*texture));
        Texture *loaded = texture.get();
        replacements.addLoadedTexture(std::move(texture), check.fileSystemIndex, check.relativePath, true);
        toSet.push_back({check.hash, loaded, half, true});
    }
    streams.request(std::move(requests));
}

// Reads the file whole into the reused fileBytes member, decodes it and records its upload into
// list, with buffer receiving the staging buffer. Returns null on an empty file or a failed read
// or decode.
std::unique_ptr<Texture> TextureCache::loadReplacementNow(velt::RenderCommandList &list,
                                                          const ReplacementResolvedPath &check,
                                                          std::unique_ptr<velt::RenderBuffer> &buffer) {
    const FileSystem &fileSystem = *packs.packs()[check.fileSystemIndex].fileSystem;
    const uint64_t size = fileSystem.getSize(check.relativePath);
    if (size == 0) {
        return nullptr;
    }
    fileBytes.resize(size);
    if (!fileSystem.load(check.relativePath, fileBytes.data(), size)) {
        return nullptr;
    }
    const std::optional<ReplacementImage> image = decodeReplacementImage(fileBytes);
    if (!image) {
        return nullptr;
    }
    return uploadReplacementImage(*device, list, *image, buffer);
}

// Marks the hash used in submissionFrame, moving it to the front of the LRU order; on a miss index
// is set to 0 and false returned.
bool TextureCache::useTexture(uint64_t hash, uint64_t submissionFrame, uint32_t &index) {
    std::lock_guard lock(textureMapMutex);
    return map.use(hash, submissionFrame, index);
}

bool TextureCache::hasTexture(uint64_t hash) {
    std::lock_guard lock(textureMapMutex);
    return map.contains(hash);
}

// An attached replacement wins over the decoded texture; with replacements disabled
// map.replacement gives null, so the decoded one is used. Null for an empty or out-of-range slot.
velt::RenderTexture *TextureCache::texture(uint32_t index) {
    std::lock_guard lock(textureMapMutex);
    const Texture *entry = map.replacement(index);
    if (entry == nullptr) {
        entry = map.get(index);
    }
    return entry != nullptr ? entry->texture.get() : nullptr;
}

// Returns the hashes the map's age rule dropped; their GPU objects are retired under
// submissionFrame, not freed here.
std::vector<uint64_t> TextureCache::evict(uint64_t submissionFrame) {
    std::vector<uint64_t> hashes;
    std::vector<std::unique_ptr<Texture>> evicted;
    {
        std::lock_guard lock(textureMapMutex);
        map.evict(submissionFrame, hashes);
        evicted = map.takeEvicted();
    }
    retire(submissionFrame, std::move(evicted), {});
    return hashes;
}

// Queues GPU objects for deletion once frame completes; a call with nothing to retire adds no
// entry.
void TextureCache::retire(uint64_t frame, std::vector<std::unique_ptr<Texture>> textures,
                          std::vector<std::unique_ptr<velt::RenderBuffer>> buffers) {
    if (textures.empty() && buffers.empty()) {
        return;
    }
    std::lock_guard lock(retiredMutex);
    retired.push_back({frame, std::move(textures), std::move(buffers)});
}

// Frees everything retired for frames up to submissionFrame. Only front entries are taken, so one
// with a later frame holds back every entry queued after it.
void TextureCache::frameCompleted(uint64_t submissionFrame) {
    std::deque<Retired> done;
    {
        std::lock_guard lock(retiredMutex);
        while (!retired.empty() && retired.front().frame <= submissionFrame) {
            done.push_back(std::move(retired.front()));
            retired.pop_front();
        }
    }
    // Deleted outside the lock: freeing GPU objects can take a while.
}

// Counts queued retire entries, not objects.
size_t TextureCache::pendingDeletions() {
    std::lock_guard lock(retiredMutex);
    return retired.size();
}

// Replaces all loaded packs with those in directories. Old replacements are unloaded first, even
// when the load then fails and false is returned. On success low-mip caches are uploaded, streamed
// paths are preloaded while the caller waits, and recheckAll makes the next upload attach
// replacements to textures already cached.
bool TextureCache::loadReplacementDirectories(const std::vector<ReplacementDirectory> &directories,
                                              const PackProgressCallback &progress) {
    clearReplacementDirectories();
    std::lock_guard lock(textureMapMutex);
    if (!packs.load(directories, progress)) {
        return false;
    }
    // Per-pack state in the replacement map is sized to the new pack count.
    map.replacementMap.resetPacks(packs.packs().size());
    uploadLowMipCaches();

    // Preload images are read by the stream threads now, and published by the next upload.
    std::vector<StreamRequest> requests;
    for (uint32_t i = 0; i < packs.packs().size(); i++) {
        const ReplacementPack &pack = packs.packs()[i];
        for (const std::string &path : pack.streamedPaths) {
            // Every path in a pack's streamedPaths after loading is requested with the preload
            // flag set.
            requests.push_back({pack.fileSystem, i, path, true});
        }
    }
    const uint64_t imageCount = requests.size();
    if (imageCount != 0) {
        streams.request(std::move(requests));
        std::function<void(size_t)> preloadProgress;
        if (progress) {
            const auto packCount = uint32_t(packs.packs().size());
            preloadProgress = [&](size_t remaining) {
                // Reports images finished: 10 images with 3 remaining gives 7; remaining is
                // clamped to imageCount so the count cannot wrap.
                progress({PackLoadStage::Preloading, 0, packCount, nullptr, imageCount - std::min<uint64_t>(remaining, imageCount),
                          imageCount});
            };
        }
        // Blocks while holding textureMapMutex, so uploads wait until preloading ends.
        streams.waitForAll(preloadProgress);
    }
    recheckAll = true;
    return true;
}

// Uploads every pack's low-mip cache entry on its own queue and waits for the GPU before
// returning. Each entry's mips are copied from the pack's cache file into one contiguous image
// with rebased offsets: mips at 4096 (1024 bytes) and 8192 (256 bytes) land at 0 and 1024. The
// shader-read barrier is left to resolveChecks, hence barrierIssued false.
void TextureCache::uploadLowMipCaches() {
    std::vector<std::unique_ptr<velt::RenderBuffer>> buffers;
    std::unique_ptr<velt::RenderCommandQueue> queue = device->createCommandQueue(velt::RenderCommandListType::DIRECT);
    std::unique_ptr<velt::RenderCommandList> list = queue->createCommandList();
    std::unique_ptr<velt::RenderCommandFence> fence = device->createCommandFence();
    list->begin();
    uint64_t lowMipBytes = 0;
    for (const auto &[path, lowMip] : packs.lowMipTextures()) {
        const LowMipCacheEntry &entry = lowMip.entry;
        const std::vector<uint8_t> &file = packs.packs()[lowMip.packIndex].lowMipCacheBytes;
        ReplacementImage image;
        image.width = entry.width;
        image.height = entry.height;
        image.format = entry.format;
        for (const ReplacementMip &mip : entry.mips) {
            ReplacementMip placed = mip;
            placed.offset = image.data.size();
            image.data.insert(image.data.end(), file.begin() + ptrdiff_t(mip.offset),
                              file.begin() + ptrdiff_t(mip.offset + mip.size));
            image.mips.push_back(placed);
        }
        std::unique_ptr<velt::RenderBuffer> buffer;
        std::unique_ptr<Texture> texture = uploadReplacementImage(*device, *list, image, buffer);
        if (texture == nullptr) {
            continue;
        }
        lowMipBytes += texture->memorySize;
        buffers.push_back(std::move(buffer));
        map.replacementMap.lowMipCacheTextures[path] = {std::move(texture), false};
    }
    list->end();
    // An empty list is not submitted; the staging buffers are freed only when the function
    // returns, after the wait.
    if (!buffers.empty()) {
        queue->executeCommandList(list.get(), fence.get());
        queue->waitForCommandFence(fence.get());
    }
    // Low-mip textures count toward both the used and the cached pool bytes.
    map.replacementMap.poolUsed += lowMipBytes;
    map.replacementMap.poolCached += lowMipBytes;
}

void TextureCache::clearReplacementDirectories() {
    std::lock_guard lock(textureMapMutex);
    unloadReplacements();
}

void TextureCache::unloadReplacements() {
    // Requests are only made under the map's lock, so once the threads are idle no result
    // of the old packs can come.
    streams.clearQueue();
    streams.waitForAll();
    streams.resetStatistics();
    std::vector<std::unique_ptr<Texture>> evicted;
    // Loads that finished but were never published are retired with the rest.
    for (StreamResult &result : streams.takeResults()) {
        evicted.push_back(std::move(result.texture));
    }
    map.clearReplacements();
    map.replacementMap.clear(evicted);
    packs.clear();
    recheckAll = false;
    // Retired under the last submitted frame, since draws up to it may still use these textures.
    retire(lastSubmissionFrame, std::move(evicted), {});
}

// True when any loaded pack resolves the hash, whether or not a texture with that hash is cached.
bool TextureCache::hasReplacement(uint64_t hash) {
    std::lock_guard lock(textureMapMutex);
    for (size_t i = packs.packs().size(); i-- > 0;) {
        if (packs.packs()[i].resolvedPaths.contains(hash)) {
            return true;
        }
    }
    return false;
}

// Reports size and half-shift of the replacement attached to a cached hash; false when the hash is
// not cached, nothing is attached or replacements are disabled.
bool TextureCache::replacementOf(uint64_t hash, uint32_t &width, uint32_t &height, bool &shiftedByHalf) {
    std::lock_guard lock(textureMapMutex);
    uint32_t index = 0;
    if (!map.find(hash, index)) {
        return false;
    }
    const Texture *replacement = map.replacement(index);
    if (replacement == nullptr) {
        return false;
    }
    width = replacement->width;
    height = replacement->height;
    shiftedByHalf = map.shiftedByHalf(index);
    return true;
}

void TextureCache::setReplacementsEnabled(bool enabled) {
    std::lock_guard lock(textureMapMutex);
    // Only hides attachments; they stay in the map and show again when re-enabled.
    map.replacementMapEnabled = enabled;
}

void TextureCache::setTexturePoolLimit(uint64_t bytes) {
    std::lock_guard lock(textureMapMutex);
    map.replacementMap.poolLimit = bytes;
}

void TextureCache::getTexturePoolStats(uint64_t &used, uint64_t &cached, uint64_t &limit) {
    std::lock_guard lock(textureMapMutex);
    used = map.replacementMap.poolUsed;
    cached = map.replacementMap.poolCached;
    limit = map.replacementMap.poolLimit;
}

void TextureCache::waitForAllStreamThreads(bool clearQueue) {
    if (clearQueue) {
        streams.clearQueue();
    }
    streams.waitForAll();
}

// Mean load time in microseconds, 0 before any load.
uint64_t TextureCache::averageStreamLoadTime() {
    const uint64_t count = streams.loadCount();
    return count == 0 ? 0 : streams.loadTimeMicroseconds() / count;
}

} // namespace Lumira
