/*
 * Implements the VulkanTest fixture. SetUp creates an interface, a device, a direct queue, one
 * command list and one fence, and TearDown releases them in reverse order. run records through a
 * callback, submits and blocks on the fence, so each helper that uses it returns only after the
 * GPU has finished. uploadBuffer and readBuffer move bytes through mapped memory, readTexture
 * combines run with a copy into a read-back buffer, and shader wraps SPIR-V words.
 */
#include "vulkan_test_fixture.h"

#include <cstring>

namespace velt {

void VulkanTest::SetUp() {
    renderInterface = createVulkanInterface();
    ASSERT_NE(renderInterface, nullptr);
    device = renderInterface->createDevice("");
    ASSERT_NE(device, nullptr);
    queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    commandList = queue->createCommandList();
    fence = device->createCommandFence();
    ASSERT_NE(commandList, nullptr);
    ASSERT_NE(fence, nullptr);
}

void VulkanTest::TearDown() {
    fence.reset();
    commandList.reset();
    queue.reset();
    device.reset();
    renderInterface.reset();
}

void VulkanTest::run(const std::function<void(RenderCommandList &)> &record) {
    commandList->begin();
    record(*commandList);
    commandList->end();
    // Waiting on the fence lets run be called again with the same command list and fence, and
    // makes copied data visible to readBuffer afterwards.
    queue->executeCommandList(commandList.get(), fence.get());
    queue->waitForCommandFence(fence.get());
}

// data must hold at least size bytes. The bytes are written through a mapping, and the buffer is
// unmapped before it is returned.
std::unique_ptr<RenderBuffer> VulkanTest::uploadBuffer(const void *data, uint64_t size, RenderBufferFlags flags) {
    auto buffer = device->createBuffer(RenderBufferDesc::UploadBuffer(size, flags));
    void *mapped = buffer->map();
    std::memcpy(mapped, data, size);
    buffer->unmap();
    return buffer;
}

std::vector<uint8_t> VulkanTest::readBuffer(const RenderBuffer &buffer, uint64_t size) {
    // const_cast is needed because map and unmap are not const on RenderBuffer. The contents are
    // only read here.
    auto &mutableBuffer = const_cast<RenderBuffer &>(buffer);
    const auto *mapped = static_cast<const uint8_t *>(mutableBuffer.map());
    std::vector<uint8_t> bytes(mapped, mapped + size);
    mutableBuffer.unmap();
    return bytes;
}

std::vector<uint32_t> VulkanTest::readTexture(RenderTexture &texture, uint32_t width, uint32_t height,
                                              uint32_t mipLevel) {
    // Four bytes per texel: a 16×8 level needs 512 bytes, which is 128 texels.
    const uint64_t size = uint64_t(width) * height * 4;
    auto readback = device->createBuffer(RenderBufferDesc::ReadbackBuffer(size));
    run([&](RenderCommandList &list) {
        const RenderTextureBarrier barrier = {&texture, RenderTextureLayout::COPY_SOURCE};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
        // The footprint is labelled R8G8B8A8_UNORM with a row pitch of width, so the texels land
        // packed row after row, whatever 4-byte format the texture has.
        list.copyTextureRegion(
            RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::R8G8B8A8_UNORM, width, height, 1,
                                                       width),
            RenderTextureCopyLocation::Subresource(&texture, mipLevel));
    });
    const std::vector<uint8_t> bytes = readBuffer(*readback, size);
    // Each group of four bytes becomes one uint32_t in host byte order.
    std::vector<uint32_t> texels(size / 4);
    std::memcpy(texels.data(), bytes.data(), size);
    return texels;
}

std::unique_ptr<RenderShader> VulkanTest::shader(const std::vector<uint32_t> &words) const {
    // SPIR-V words are 32 bits, so the byte size is the word count times 4. The entry point is
    // always main.
    return device->createShader(words.data(), words.size() * 4, "main", RenderShaderFormat::SPIRV);
}

} // namespace velt
