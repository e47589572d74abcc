// A lavapipe device with a direct queue, a command list and a fence, plus helpers to run
// recorded work and read textures and buffers back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "velt/vulkan/vulkan_device.h"

namespace velt {

class VulkanTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    VulkanDevice *vulkanDevice() const { return static_cast<VulkanDevice *>(device.get()); }

    // Records with record() between begin and end, submits and waits.
    void run(const std::function<void(RenderCommandList &)> &record);

    std::unique_ptr<RenderBuffer> uploadBuffer(const void *data, uint64_t size, RenderBufferFlags flags);
    std::vector<uint8_t> readBuffer(const RenderBuffer &buffer, uint64_t size);

    // Copies one mip level of a 4-byte-per-texel texture into a read-back buffer and returns
    // its texels; the texture is left in COPY_SOURCE.
    std::vector<uint32_t> readTexture(RenderTexture &texture, uint32_t width, uint32_t height, uint32_t mipLevel = 0);

    std::unique_ptr<RenderShader> shader(const std::vector<uint32_t> &words) const;

    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<RenderCommandQueue> queue;
    std::unique_ptr<RenderCommandList> commandList;
    std::unique_ptr<RenderCommandFence> fence;
};

} // namespace velt
