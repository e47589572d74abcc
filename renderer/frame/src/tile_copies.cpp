/*
 * Keeps one texture per copy id holding a snapshot of a rectangle of a render target, for later
 * draws to sample. setup first marks every known copy invalid, then revalidates only those named
 * by TileCopy operations in the first pairCount framebuffer pairs, clamping the rectangle to the
 * source and growing the texture when needed. record then, pair by pair, copies each valid region
 * from its source into the copy texture between layout barriers. texture returns a copy's texture
 * only while it is valid. Entries persist in copies across calls, so a texture that is already
 * large enough is reused.
 */
#include "lumira/frame/tile_copies.h"

#include <algorithm>

namespace Lumira {

namespace {

// Rounds up to a multiple of 32, with zero giving 32: 33 gives 64, 32 gives 32, 0 gives 32.
uint32_t roundUp32(uint32_t x) {
    return x == 0 ? 32 : ((x - 1) & ~31u) + 32;
}

// A target that exists but is empty counts as missing, so callers only have to check for null.
RenderTarget *sourceTarget(const FramebufferOperation &operation, RenderTargetManager &targets) {
    RenderTarget *target = targets.find({operation.address, operation.framebufferWidth, operation.tile.siz});
    return target == nullptr || target->isEmpty() ? nullptr : target;
}

} // namespace

void TileCopies::setup(RenderWorker *worker, const Workload &workload, uint32_t pairCount,
                       RenderTargetManager &targets) {
    // Copies that no operation in this workload names stay invalid, so texture returns null for
    // them rather than a stale picture.
    for (auto &[id, copy] : copies) {
        copy.invalid = true;
    }
    for (uint32_t i = 0; i < pairCount; i++) {
        for (const FramebufferOperation &operation : workload.fbPairs[i].operations) {
            if (operation.kind == FramebufferOperationKind::TileCopy) {
                setupCopy(worker, operation, targets);
            }
        }
    }
}

void TileCopies::setupCopy(RenderWorker *worker, const FramebufferOperation &operation,
                           RenderTargetManager &targets) {
    // operator[] creates a default entry the first time an id is seen.
    TileCopy &copy = copies[operation.copyId];
    const RenderTarget *source = sourceTarget(operation, targets);
    const FramebufferTile &tile = operation.tile;
    // A tile that starts outside the source, or that isValid rejects, leaves the copy invalid.
    if (source == nullptr || tile.left >= source->width || tile.top >= source->height || !tile.isValid()) {
        copy.invalid = true;
        return;
    }
    copy.address = operation.address;
    copy.left = tile.left;
    copy.top = tile.top;
    // The far edges are clamped to the source: left 100 and right 400 on a 320-wide source give
    // width 220.
    copy.width = std::min(tile.right, source->width) - tile.left;
    copy.height = std::min(tile.bottom, source->height) - tile.top;
    // Textures only ever grow; a smaller tile keeps using the larger texture.
    if (copy.allocatedWidth < copy.width || copy.allocatedHeight < copy.height) {
        copy.texture.reset();
    }
    if (copy.texture == nullptr) {
        // The max keeps the old allocation as a floor, so a texture dropped for height alone keeps
        // its width: width 220 with allocatedWidth 0 gives 224.
        copy.allocatedWidth = roundUp32(std::max(copy.width, copy.allocatedWidth));
        copy.allocatedHeight = roundUp32(std::max(copy.height, copy.allocatedHeight));
        copy.texture = worker->device->createTexture(velt::RenderTextureDesc::Texture2D(
            copy.allocatedWidth, copy.allocatedHeight, 1, source->format));
        // On failure the sizes are zeroed so the next setup tries again, and returning here skips
        // clearing invalid.
        if (copy.texture == nullptr) {
            copy.allocatedWidth = copy.allocatedHeight = 0;
            return;
        }
        // A new texture starts in the shader-read layout, the same layout record leaves it in
        // after each copy.
        const velt::RenderTextureBarrier toRead = {copy.texture.get(), velt::RenderTextureLayout::SHADER_READ};
        worker->commandList->barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, &toRead, 1);
    }
    copy.invalid = false;
}

void TileCopies::record(velt::RenderCommandList &list, const FramebufferPair &pair, RenderTargetManager &targets) {
    for (const FramebufferOperation &operation : pair.operations) {
        const auto it = copies.find(operation.copyId);
        if (operation.kind != FramebufferOperationKind::TileCopy || it == copies.end() || it->second.invalid) {
            continue;
        }
        TileCopy &copy = it->second;
        // The source is looked up again because the target may have changed or emptied since
        // setup.
        RenderTarget *source = sourceTarget(operation, targets);
        if (source == nullptr) {
            continue;
        }
        source->resolve(list);
        const velt::RenderTextureBarrier toCopy[] = {
            {source->texture.get(), velt::RenderTextureLayout::COPY_SOURCE},
            {copy.texture.get(), velt::RenderTextureLayout::COPY_DEST}};
        list.barriers(velt::RenderBarrierStage::COPY, nullptr, 0, toCopy, 2);
        // The box is in source coordinates, and the destination offset is 0,0, so the region lands
        // at the copy texture's top-left.
        const velt::RenderBox box = {copy.left, copy.top, 0, copy.left + copy.width, copy.top + copy.height, 1};
        list.copyTextureRegion(velt::RenderTextureCopyLocation::Subresource(copy.texture.get()),
                               velt::RenderTextureCopyLocation::Subresource(source->texture.get()), 0, 0, 0, &box);
        const velt::RenderTextureBarrier toRead = {copy.texture.get(), velt::RenderTextureLayout::SHADER_READ};
        list.barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, &toRead, 1);
    }
}

// Returns null for unknown ids and for copies the latest setup did not validate.
velt::RenderTexture *TileCopies::texture(uint64_t copyId) const {
    const auto it = copies.find(copyId);
    return it == copies.end() || it->second.invalid ? nullptr : it->second.texture.get();
}

} // namespace Lumira
