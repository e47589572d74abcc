/*
 * Owns the GPU textures behind each console framebuffer and looks them up by address, width, pixel
 * size and usage. setupColor builds a color texture, a depth texture and, when multisampled, a
 * separate multisampled color texture. That texture is drawn into and then resolved into the color
 * one. beginDrawing binds the textures for drawing, and resolve copies the samples down. Every
 * setup records clears and a resolve into the worker's command list, so that list must be
 * recording. RenderTargetManager creates targets on the first get and never during find.
 */
#include "lumira/frame/render_target.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "lumira/shaders/raster_pipeline.h"

namespace Lumira {

bool RenderTarget::resize(RenderWorker *worker, uint32_t newWidth, uint32_t newHeight) {
    // Targets only grow: a 320x240 target asked for 640x200 becomes 640x240, and false means
    // nothing was rebuilt or setup failed.
    if (newWidth <= width && newHeight <= height && !isEmpty()) {
        return false;
    }
    return setupColor(worker, std::max(width, newWidth), std::max(height, newHeight));
}

bool RenderTarget::setupColor(RenderWorker *worker, uint32_t newWidth, uint32_t newHeight) {
    // Earlier contents are lost; the new textures start cleared.
    releaseTextures();
    width = newWidth;
    height = newHeight;
    velt::RenderDevice *device = worker->device;
    // A multisampled target only resolves into the picture; a single-sampled one draws in it.
    texture = device->createTexture(velt::RenderTextureDesc::Texture2D(
        width, height, 1, format, isMultisampled() ? velt::RenderTextureFlag::NONE : velt::RenderTextureFlag::RENDER_TARGET));
    velt::RenderTextureDesc depthDesc =
        velt::RenderTextureDesc::Texture2D(width, height, 1, RasterDepthFormat, velt::RenderTextureFlag::DEPTH_TARGET);
    depthDesc.multisampling.sampleCount = sampleCount;
    depthTexture = device->createTexture(depthDesc);
    if (isMultisampled()) {
        velt::RenderTextureDesc desc =
            velt::RenderTextureDesc::Texture2D(width, height, 1, format, velt::RenderTextureFlag::RENDER_TARGET);
        desc.multisampling.sampleCount = sampleCount;
        multisampledTexture = device->createTexture(desc);
    }
    // On any failure all textures are released and width and height go back to 0.
    if (texture == nullptr || depthTexture == nullptr || (isMultisampled() && multisampledTexture == nullptr)) {
        std::fprintf(stderr, "Unable to create a %ux%u render target for the framebuffer at 0x%08X.\n", width, height,
                     address);
        releaseTextures();
        return false;
    }
    texture->setName("Render Target Color #" + std::to_string(address));
    const velt::RenderTexture *attachments[] = {isMultisampled() ? multisampledTexture.get() : texture.get()};
    velt::RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = attachments;
    framebufferDesc.colorAttachmentsCount = 1;
    framebufferDesc.depthAttachment = depthTexture.get();
    drawFramebuffer = device->createFramebuffer(framebufferDesc);
    if (drawFramebuffer == nullptr) {
        std::fprintf(stderr, "Unable to create the framebuffer of the render target at 0x%08X.\n", address);
        releaseTextures();
        return false;
    }
    textureGeneration++;
    // Color clears to opaque black and depth to 1.0; in the multisampled case the resolve makes
    // the single-sample texture match.
    clearColor(worker);
    clearDepth(worker);
    resolve(*worker->commandList);
    return true;
}

void RenderTarget::beginDrawing(velt::RenderCommandList &list) {
    // Draws go to the multisampled texture when there is one, otherwise to texture itself.
    const velt::RenderTextureBarrier barriers[] = {
        {isMultisampled() ? multisampledTexture.get() : texture.get(), velt::RenderTextureLayout::COLOR_WRITE},
        {depthTexture.get(), velt::RenderTextureLayout::DEPTH_WRITE}};
    list.barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
    list.setFramebuffer(drawFramebuffer.get());
}

void RenderTarget::clearColor(RenderWorker *worker) {
    velt::RenderCommandList &list = *worker->commandList;
    beginDrawing(list);
    list.clearColor(0, velt::RenderColor{0.0f, 0.0f, 0.0f, 1.0f});
}

void RenderTarget::clearDepth(RenderWorker *worker) {
    velt::RenderCommandList &list = *worker->commandList;
    beginDrawing(list);
    list.clearDepthStencil(true, false, 1.0f, 0);
}

void RenderTarget::resolve(velt::RenderCommandList &list) {
    if (!isMultisampled()) {
        return;
    }
    const velt::RenderTextureBarrier barriers[] = {
        {multisampledTexture.get(), velt::RenderTextureLayout::RESOLVE_SOURCE},
        {texture.get(), velt::RenderTextureLayout::RESOLVE_DEST}};
    list.barriers(velt::RenderBarrierStage::COPY, nullptr, 0, barriers, 2);
    list.resolveTexture(texture.get(), multisampledTexture.get());
}

void RenderTarget::releaseTextures() {
    // The framebuffer goes first, before the textures it refers to.
    drawFramebuffer.reset();
    multisampledTexture.reset();
    depthTexture.reset();
    texture.reset();
    width = height = 0;
}

size_t RenderTargetKeyHash::operator()(const RenderTargetKey &key) const {
    // The four key fields are hashed as 16 bytes with XXH3; usage is cast to 32 bits.
    const uint32_t words[4] = {key.address, key.width, key.siz, uint32_t(key.usage)};
    return size_t(XXH3_64bits(words, sizeof(words)));
}

RenderTarget &RenderTargetManager::get(const RenderTargetKey &key) {
    // operator[] inserts a null entry for a new key, which is then filled with a target using the
    // manager's color format and sample count.
    std::unique_ptr<RenderTarget> &target = targets[key];
    if (target == nullptr) {
        target = std::make_unique<RenderTarget>(key.address, key.usage, colorFormat, sampleCount);
    }
    return *target;
}

RenderTarget *RenderTargetManager::find(const RenderTargetKey &key) {
    const auto it = targets.find(key);
    return it == targets.end() ? nullptr : it->second.get();
}

} // namespace Lumira
