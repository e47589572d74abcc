#include "lumira/texcache/texture_cache.h"

#include <algorithm>
#include <cstring>

#include "lumira/tmem/decode.h"

namespace Lumira {

uint32_t textureArraySize(const velt::RenderDeviceCapabilities &capabilities) {
    constexpr uint32_t Unbounded = 1u << 16;
    if (capabilities.descriptorIndexing) {
        return Unbounded;
    }
    const uint32_t limit = capabilities.maxPerStageSampledImages;
    return limit > TextureCache::ReservedSampledImages * 2 ? std::min(limit - TextureCache::ReservedSampledImages, Unbounded)
                                                          : std::max(limit / 2, 1u);
}

TextureCache::TextureCache(velt::RenderDevice *device, uint32_t capacityLimit)
    : device(device), capacity(std::min(textureArraySize(device->getCapabilities()), capacityLimit)), map(capacity) {}

uint32_t TextureCache::uploadTextures(velt::RenderCommandList &list, const std::vector<TextureUpload> &uploads,
                                      uint64_t submissionFrame) {
    std::vector<const TextureUpload *> pending;
    uint64_t bytes = 0;
    {
        std::lock_guard lock(textureMapMutex);
        for (const TextureUpload &upload : uploads) {
            const bool repeated = std::any_of(pending.begin(), pending.end(),
                                              [&](const TextureUpload *p) { return p->hash == upload.hash; });
            if (upload.width == 0 || upload.height == 0 || repeated || map.contains(upload.hash)) {
                continue;
            }
            pending.push_back(&upload);
            bytes += uint64_t(upload.width) * upload.height * 4;
        }
    }
    if (pending.empty()) {
        return 0;
    }

    // One staging buffer carries every texture of the call.
    std::unique_ptr<velt::RenderBuffer> staging = device->createBuffer(velt::RenderBufferDesc::UploadBuffer(bytes));
    auto *mapped = static_cast<uint8_t *>(staging->map());
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<velt::RenderTextureBarrier> barriers;
    std::vector<uint32_t> texels;
    uint64_t offset = 0;
    for (const TextureUpload *upload : pending) {
        decodeTMEMTile(upload->tmem, upload->tile, upload->width, upload->height, upload->tlut, texels);
        std::memcpy(mapped + offset, texels.data(), texels.size() * 4);
        offset += texels.size() * 4;
        auto texture = std::make_unique<Texture>();
        texture->width = upload->width;
        texture->height = upload->height;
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
        list.copyTextureRegion(velt::RenderTextureCopyLocation::Subresource(textures[i]->texture.get()),
                               velt::RenderTextureCopyLocation::PlacedFootprint(
                                   staging.get(), velt::RenderFormat::R8G8B8A8_UNORM, upload.width, upload.height, 1,
                                   upload.width, offset));
        offset += uint64_t(upload.width) * upload.height * 4;
        barriers[i].layout = velt::RenderTextureLayout::SHADER_READ;
    }
    list.barriers(velt::RenderBarrierStage::GRAPHICS | velt::RenderBarrierStage::COMPUTE, nullptr, 0, barriers.data(),
                  uint32_t(barriers.size()));

    uint32_t added = 0;
    std::vector<std::unique_ptr<Texture>> unplaced;
    {
        std::lock_guard lock(textureMapMutex);
        for (size_t i = 0; i < pending.size(); i++) {
            if (map.add(pending[i]->hash, submissionFrame, textures[i]) == TextureMap::NoIndex) {
                // Every slot is in use by this frame: the texture is dropped, and a later
                // frame uploads it again.
                unplaced.push_back(std::move(textures[i]));
            } else {
                added++;
            }
        }
        for (auto &evicted : map.takeEvicted()) {
            unplaced.push_back(std::move(evicted));
        }
    }
    retire(submissionFrame, std::move(unplaced), std::move(staging));
    return added;
}

bool TextureCache::useTexture(uint64_t hash, uint64_t submissionFrame, uint32_t &index) {
    std::lock_guard lock(textureMapMutex);
    return map.use(hash, submissionFrame, index);
}

bool TextureCache::hasTexture(uint64_t hash) {
    std::lock_guard lock(textureMapMutex);
    return map.contains(hash);
}

velt::RenderTexture *TextureCache::texture(uint32_t index) {
    std::lock_guard lock(textureMapMutex);
    const Texture *entry = map.get(index);
    return entry != nullptr ? entry->texture.get() : nullptr;
}

std::vector<uint64_t> TextureCache::evict(uint64_t submissionFrame) {
    std::vector<uint64_t> hashes;
    std::vector<std::unique_ptr<Texture>> evicted;
    {
        std::lock_guard lock(textureMapMutex);
        map.evict(submissionFrame, hashes);
        evicted = map.takeEvicted();
    }
    retire(submissionFrame, std::move(evicted), nullptr);
    return hashes;
}

void TextureCache::retire(uint64_t frame, std::vector<std::unique_ptr<Texture>> textures,
                          std::unique_ptr<velt::RenderBuffer> buffer) {
    if (textures.empty() && buffer == nullptr) {
        return;
    }
    std::lock_guard lock(textureMapMutex);
    retired.push_back({frame, std::move(textures), std::move(buffer)});
}

void TextureCache::frameCompleted(uint64_t submissionFrame) {
    std::deque<Retired> done;
    {
        std::lock_guard lock(textureMapMutex);
        while (!retired.empty() && retired.front().frame <= submissionFrame) {
            done.push_back(std::move(retired.front()));
            retired.pop_front();
        }
    }
    // Deleted outside the lock: freeing GPU objects can take a while.
}

size_t TextureCache::pendingDeletions() {
    std::lock_guard lock(textureMapMutex);
    return retired.size();
}

} // namespace Lumira
