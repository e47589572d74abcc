#include "lumira/frame/draw_textures.h"

#include <algorithm>

namespace Lumira {

bool DrawTextures::setup(RenderWorker *worker, velt::RenderDescriptorSet *set, uint32_t slotCount) {
    velt::RenderDevice *device = worker->device;
    whiteTexture = device->createTexture(velt::RenderTextureDesc::Texture2D(1, 1, 1, velt::RenderFormat::R8G8B8A8_UNORM));
    const uint32_t white = 0xFFFFFFFFu;
    if (whiteTexture == nullptr || !whiteTexel.upload(device, &white, sizeof(white), velt::RenderBufferFlag::NONE)) {
        return false;
    }
    velt::RenderCommandList &list = *worker->commandList;
    const velt::RenderTextureBarrier toCopy = {whiteTexture.get(), velt::RenderTextureLayout::COPY_DEST};
    list.barriers(velt::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
    list.copyTextureRegion(velt::RenderTextureCopyLocation::Subresource(whiteTexture.get()),
                           velt::RenderTextureCopyLocation::PlacedFootprint(
                               whiteTexel.buffer.get(), velt::RenderFormat::R8G8B8A8_UNORM, 1, 1, 1, 1));
    const velt::RenderTextureBarrier toRead = {whiteTexture.get(), velt::RenderTextureLayout::SHADER_READ};
    list.barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, &toRead, 1);
    textureSet = set;
    bound.assign(slotCount, whiteTexture.get());
    for (uint32_t slot = 0; slot < slotCount; slot++) {
        textureSet->setTexture(slot, whiteTexture.get(), velt::RenderTextureLayout::SHADER_READ);
    }
    return true;
}

void DrawTextures::upload(velt::RenderCommandList &list, const Workload &workload, TextureCache *cache) {
    textureCache = cache;
    copySlots.clear();
    if (cache == nullptr) {
        return;
    }
    cache->uploadTextures(list, workload.textureUploads, workload.submissionFrame);
    for (uint32_t slot = 0; slot < missingSlot(); slot++) {
        velt::RenderTexture *texture = cache->texture(slot);
        if (texture == nullptr) {
            texture = whiteTexture.get();
        }
        if (bound[slot] != texture) {
            bound[slot] = texture;
            textureSet->setTexture(slot, texture, velt::RenderTextureLayout::SHADER_READ);
        }
    }
}

void DrawTextures::bindTileCopy(uint64_t copyId, velt::RenderTexture *texture) {
    for (uint32_t slot = missingSlot(); slot-- > 0;) {
        const bool cacheSlot = textureCache != nullptr && textureCache->texture(slot) != nullptr;
        if (!cacheSlot && bound[slot] == whiteTexture.get()) {
            bound[slot] = texture;
            textureSet->setTexture(slot, texture, velt::RenderTextureLayout::SHADER_READ);
            copySlots[copyId] = slot;
            return;
        }
    }
}

void DrawTextures::assign(RDPParams &params, const DrawCall &call, const DrawData &data, uint64_t submissionFrame) {
    const uint32_t count = std::min(call.tileCount, 2u);
    for (uint32_t i = 0; i < count && textureCache != nullptr; i++) {
        const size_t tile = size_t(call.tileIndex) + i;
        if (tile < data.textureTiles.size() && data.textureTiles[tile].copyId != 0) {
            if (const auto it = copySlots.find(data.textureTiles[tile].copyId); it != copySlots.end()) {
                params.textureIndices[i] = it->second;
                continue;
            }
        }
        uint32_t index = missingSlot();
        if (tile >= data.textureTiles.size() ||
            !textureCache->useTexture(data.textureTiles[tile].hash, submissionFrame, index) || index >= missingSlot()) {
            index = missingSlot();
        }
        params.textureIndices[i] = index;
    }
}

} // namespace Lumira
