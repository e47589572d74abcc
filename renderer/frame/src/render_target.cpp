#include "lumira/frame/render_target.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace Lumira {

bool RenderTarget::resize(RenderWorker *worker, uint32_t newWidth, uint32_t newHeight) {
    if (newWidth <= width && newHeight <= height && !isEmpty()) {
        return false;
    }
    return setupColor(worker, std::max(width, newWidth), std::max(height, newHeight));
}

bool RenderTarget::setupColor(RenderWorker *worker, uint32_t newWidth, uint32_t newHeight) {
    releaseTextures();
    width = newWidth;
    height = newHeight;
    velt::RenderTextureDesc desc =
        velt::RenderTextureDesc::Texture2D(width, height, 1, format, velt::RenderTextureFlag::RENDER_TARGET);
    texture = worker->device->createTexture(desc);
    if (texture == nullptr) {
        std::fprintf(stderr, "Unable to create a %ux%u render target for the framebuffer at 0x%08X.\n", width, height,
                     address);
        width = height = 0;
        return false;
    }
    texture->setName("Render Target Color #" + std::to_string(address));
    const velt::RenderTexture *attachments[] = {texture.get()};
    velt::RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = attachments;
    framebufferDesc.colorAttachmentsCount = 1;
    textureFramebuffer = worker->device->createFramebuffer(framebufferDesc);
    if (textureFramebuffer == nullptr) {
        std::fprintf(stderr, "Unable to create the framebuffer of the render target at 0x%08X.\n", address);
        releaseTextures();
        return false;
    }
    textureGeneration++;
    clearColor(worker);
    return true;
}

void RenderTarget::clearColor(RenderWorker *worker) {
    velt::RenderCommandList &list = *worker->commandList;
    const velt::RenderTextureBarrier barrier = {texture.get(), velt::RenderTextureLayout::COLOR_WRITE};
    list.barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
    list.setFramebuffer(textureFramebuffer.get());
    list.clearColor(0, velt::RenderColor{0.0f, 0.0f, 0.0f, 1.0f});
}

void RenderTarget::releaseTextures() {
    textureFramebuffer.reset();
    texture.reset();
    width = height = 0;
}

size_t RenderTargetKeyHash::operator()(const RenderTargetKey &key) const {
    const uint32_t words[4] = {key.address, key.width, key.siz, uint32_t(key.usage)};
    return size_t(XXH3_64bits(words, sizeof(words)));
}

RenderTarget &RenderTargetManager::get(const RenderTargetKey &key) {
    std::unique_ptr<RenderTarget> &target = targets[key];
    if (target == nullptr) {
        target = std::make_unique<RenderTarget>(key.address, key.usage, colorFormat);
    }
    return *target;
}

RenderTarget *RenderTargetManager::find(const RenderTargetKey &key) {
    const auto it = targets.find(key);
    return it == targets.end() ? nullptr : it->second.get();
}

} // namespace Lumira
