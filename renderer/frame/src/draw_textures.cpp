/*
 * Maintains the texture descriptor set that raster draws sample, and the per-tile data the shaders
 * read. setup must run first. It records a copy of one white texel into a 1x1 texture and binds
 * that texture to every slot, so no slot is ever left unbound. upload then rebinds slots from the
 * texture cache, falling back to white, and refreshes the GPU tiles. bindTileCopy can later hand a
 * still-white slot to a tile-copy texture, and uploadTiles writes both tile arrays and binds them
 * to the frame set.
 */
#include "lumira/frame/draw_textures.h"

#include <algorithm>

namespace Lumira {

bool DrawTextures::setup(RenderWorker *worker, velt::RenderDescriptorSet *set, uint32_t slotCount) {
    velt::RenderDevice *device = worker->device;
    whiteTexture = device->createTexture(velt::RenderTextureDesc::Texture2D(1, 1, 1, velt::RenderFormat::R8G8B8A8_UNORM));
    // All bits set gives one opaque white texel in R8G8B8A8.
    const uint32_t white = 0xFFFFFFFFu;
    if (whiteTexture == nullptr || !whiteTexel.upload(device, &white, sizeof(white), velt::RenderBufferFlag::NONE)) {
        return false;
    }
    velt::RenderCommandList &list = *worker->commandList;
    // The texture moves to copy-destination layout before the copy and to shader-read layout
    // afterwards, which is the layout every later setTexture names.
    const velt::RenderTextureBarrier toCopy = {whiteTexture.get(), velt::RenderTextureLayout::COPY_DEST};
    list.barriers(velt::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
    list.copyTextureRegion(velt::RenderTextureCopyLocation::Subresource(whiteTexture.get()),
                           velt::RenderTextureCopyLocation::PlacedFootprint(
                               whiteTexel.buffer.get(), velt::RenderFormat::R8G8B8A8_UNORM, 1, 1, 1, 1));
    const velt::RenderTextureBarrier toRead = {whiteTexture.get(), velt::RenderTextureLayout::SHADER_READ};
    list.barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, &toRead, 1);
    textureSet = set;
    // bound mirrors what the descriptor set holds, so later calls can skip slots that haven't
    // changed.
    bound.assign(slotCount, whiteTexture.get());
    for (uint32_t slot = 0; slot < slotCount; slot++) {
        textureSet->setTexture(slot, whiteTexture.get(), velt::RenderTextureLayout::SHADER_READ);
    }
    return true;
}

void DrawTextures::upload(velt::RenderCommandList &list, const Workload &workload, TextureCache *cache) {
    textureCache = cache;
    if (cache != nullptr) {
        cache->uploadTextures(list, workload.textureUploads, workload.submissionFrame);
        // Only slots below missingSlot() are taken from the cache. A slot the cache has no texture
        // for is shown as white.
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
    // Tiles are refreshed even when there is no cache; the null cache is passed on as is.
    updateGPUTiles(workload.drawData, gpuTiles, cache, missingSlot(), workload.submissionFrame);
}

bool DrawTextures::uploadTiles(velt::RenderDevice *device, const DrawData &data, bool interpolated,
                               velt::RenderDescriptorSet &frameSet, std::string &failure) {
    // Interpolated tiles are used only when their count matches the game's tiles.
    const std::vector<RDPTile> &tiles =
        interpolated && data.interpolatedRdpTiles.size() == data.rdpTiles.size() ? data.interpolatedRdpTiles
                                                                                   : data.rdpTiles;
    // Only as many tiles as both arrays hold are uploaded, which keeps the RDP and GPU tile
    // buffers aligned by index.
    const size_t count = std::min(tiles.size(), gpuTiles.size());
    if (!rdpTileBuffer.upload(device, tiles.data(), count * sizeof(RDPTile), velt::RenderBufferFlag::STORAGE) ||
        !gpuTileBuffer.upload(device, gpuTiles.data(), count * sizeof(GPUTile), velt::RenderBufferFlag::STORAGE)) {
        failure = "unable to upload the draw tiles";
        return false;
    }
    frameSet.setBuffer(uint32_t(RasterFrameBinding::RDPTiles), rdpTileBuffer.buffer.get());
    frameSet.setBuffer(uint32_t(RasterFrameBinding::GPUTiles), gpuTileBuffer.buffer.get());
    return true;
}

void DrawTextures::bindTileCopy(uint64_t copyId, velt::RenderTexture *texture, const DrawData &data) {
    // Walks down from the highest slot below missingSlot(), looking for one the cache leaves empty
    // that still shows white. It binds the copy there and returns after the first such slot. If no
    // slot is free, nothing changes.
    for (uint32_t slot = missingSlot(); slot-- > 0;) {
        const bool cacheSlot = textureCache != nullptr && textureCache->texture(slot) != nullptr;
        if (cacheSlot || bound[slot] != whiteTexture.get()) {
            continue;
        }
        bound[slot] = texture;
        textureSet->setTexture(slot, texture, velt::RenderTextureLayout::SHADER_READ);
        const size_t count = std::min(data.textureTiles.size(), gpuTiles.size());
        // Every tile made from this copy is pointed at the chosen slot and flagged as a tile copy.
        for (size_t i = 0; i < count; i++) {
            if (data.textureTiles[i].copyId == copyId) {
                gpuTiles[i].textureIndex = slot;
                gpuTiles[i].flags |= GPUTileFlag::TileCopy;
            }
        }
        return;
    }
}

void DrawTextures::assign(RDPParams &params, const DrawCall &call, const DrawData &data) {
    // Each of up to two indices is the call's tileIndex plus i, or NoTile when i reaches tileCount
    // or the index runs off either tile list. For example, tileIndex 5 with tileCount 1 gives {5,
    // NoTile}.
    for (uint32_t i = 0; i < 2; i++) {
        const uint64_t tile = uint64_t(call.tileIndex) + i;
        params.tileIndices[i] = i < call.tileCount && tile < data.rdpTiles.size() && tile < data.textureTiles.size()
                                    ? uint32_t(tile)
                                    : RDPParams::NoTile;
    }
}

} // namespace Lumira
