/*
 * GPU copy tests on a Vulkan device from the VulkanTest fixture. Textures filled with
 * position-coded texels are copied whole, by region, and into buffer footprints. Buffers are
 * copied at offsets, a multisampled clear is resolved, and a depth-only framebuffer is sized and
 * cleared. Each test records its work through run and checks results through readTexture or
 * readBuffer.
 */
#include <cstring>

#include "vulkan_test_fixture.h"

namespace velt {
namespace {


// Packs the mip into bits 16-23, y into bits 8-15 and x into bits 0-7, with the top byte set, so
// every texel is distinct for sizes up to 256. For example, mip 1, x 2, y 3 gives 0xFF010302.
uint32_t texelOf(uint32_t mip, uint32_t x, uint32_t y) {
    return 0xFF000000u | mip << 16 | y << 8 | x;
}

class VulkanCopyTest : public VulkanTest {
protected:
    // A 16x16 texture whose three mip levels hold texels that name their level and position.
    std::unique_ptr<RenderTexture> makeMippedTexture() {
        auto texture = device->createTexture(RenderTextureDesc::Texture2D(16, 16, 3, RenderFormat::R8G8B8A8_UNORM));
        // All three levels are packed back to back (16x16, then 8x8, then 4x4), 336 texels in all.
        std::vector<uint32_t> texels;
        for (uint32_t mip = 0; mip < 3; mip++) {
            const uint32_t size = 16 >> mip;
            for (uint32_t y = 0; y < size; y++) {
                for (uint32_t x = 0; x < size; x++) {
                    texels.push_back(texelOf(mip, x, y));
                }
            }
        }
        auto staging = uploadBuffer(texels.data(), texels.size() * 4, RenderBufferFlag::NONE);
        run([&](RenderCommandList &list) {
            // The texture must be in COPY_DEST before any level is written.
            const RenderTextureBarrier barrier = {texture.get(), RenderTextureLayout::COPY_DEST};
            list.barriers(RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
            uint64_t offset = 0;
            for (uint32_t mip = 0; mip < 3; mip++) {
                const uint32_t size = 16 >> mip;
                // Each level reads from its own offset in the staging buffer, with rows size
                // texels wide.
                list.copyTextureRegion(RenderTextureCopyLocation::Subresource(texture.get(), mip),
                                       RenderTextureCopyLocation::PlacedFootprint(
                                           staging.get(), RenderFormat::R8G8B8A8_UNORM, size, size, 1, size, offset));
                // Offsets advance by size * size * 4 bytes, giving 0, 1024 and then 1280.
                offset += uint64_t(size) * size * 4;
            }
        });
        return texture;
    }
};

TEST_F(VulkanCopyTest, WholeTextureCopiesEveryMipLevel) {
    auto source = makeMippedTexture();
    auto copy = device->createTexture(RenderTextureDesc::Texture2D(16, 16, 3, RenderFormat::R8G8B8A8_UNORM));
    run([&](RenderCommandList &list) {
        const RenderTextureBarrier barriers[] = {{source.get(), RenderTextureLayout::COPY_SOURCE},
                                                 {copy.get(), RenderTextureLayout::COPY_DEST}};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, barriers, 2);
        // Destination comes first, then source.
        list.copyTexture(copy.get(), source.get());
    });
    for (uint32_t mip = 0; mip < 3; mip++) {
        const uint32_t size = 16 >> mip;
        const std::vector<uint32_t> texels = readTexture(*copy, size, size, mip);
        for (uint32_t y = 0; y < size; y++) {
            for (uint32_t x = 0; x < size; x++) {
                ASSERT_EQ(texels[y * size + x], texelOf(mip, x, y)) << mip << ":" << x << "," << y;
            }
        }
    }
}

TEST_F(VulkanCopyTest, RegionCopiesBetweenTexturesAndIntoBufferFootprints) {
    auto source = makeMippedTexture();
    auto destination = device->createTexture(RenderTextureDesc::Texture2D(8, 8, 1, RenderFormat::R8G8B8A8_UNORM));
    // A 3x2 box of mip 1 lands at (4, 5); the footprint read takes a 2x2 box of mip 0 into a
    // buffer whose rows are 4 texels wide, at texel (1, 1).
    auto footprint = device->createBuffer(RenderBufferDesc::ReadbackBuffer(64));
    run([&](RenderCommandList &list) {
        const RenderTextureBarrier barriers[] = {{source.get(), RenderTextureLayout::COPY_SOURCE},
                                                 {destination.get(), RenderTextureLayout::COPY_DEST}};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, barriers, 2);
        // Box fields run left, top, front, right, bottom, back, with exclusive ends, so this
        // selects x 2-4 and y 3-4 of mip 1.
        const RenderBox box = {2, 3, 0, 5, 5, 1};
        // The box lands at x 4, y 5, z 0 in the destination.
        list.copyTextureRegion(RenderTextureCopyLocation::Subresource(destination.get()),
                               RenderTextureCopyLocation::Subresource(source.get(), 1), 4, 5, 0, &box);
        // Selects x 6-7 and y 7-8 of mip 0, placed at texel (1, 1) of the 4-wide footprint.
        const RenderBox corner = {6, 7, 0, 8, 9, 1};
        list.copyTextureRegion(
            RenderTextureCopyLocation::PlacedFootprint(footprint.get(), RenderFormat::R8G8B8A8_UNORM, 4, 4, 1, 4),
            RenderTextureCopyLocation::Subresource(source.get(), 0), 1, 1, 0, &corner);
    });
    const std::vector<uint32_t> texels = readTexture(*destination, 8, 8);
    for (uint32_t y = 0; y < 2; y++) {
        for (uint32_t x = 0; x < 3; x++) {
            EXPECT_EQ(texels[(5 + y) * 8 + 4 + x], texelOf(1, 2 + x, 3 + y));
        }
    }
    const std::vector<uint8_t> bytes = readBuffer(*footprint, 64);
    uint32_t words[16];
    std::memcpy(words, bytes.data(), 64);
    // The footprint's rows are 4 words wide, so row 1, column 1 is word 5.
    EXPECT_EQ(words[1 * 4 + 1], texelOf(0, 6, 7));
    EXPECT_EQ(words[1 * 4 + 2], texelOf(0, 7, 7));
    EXPECT_EQ(words[2 * 4 + 1], texelOf(0, 6, 8));
    EXPECT_EQ(words[2 * 4 + 2], texelOf(0, 7, 8));
}

TEST_F(VulkanCopyTest, BufferRegionsCopyAtTheirOffsets) {
    uint8_t bytes[32];
    for (uint8_t i = 0; i < 32; i++) {
        bytes[i] = i;
    }
    // Each source byte holds its own index, 0 to 31.
    auto source = uploadBuffer(bytes, 32, RenderBufferFlag::NONE);
    auto middle = device->createBuffer(RenderBufferDesc::DefaultBuffer(64));
    auto readback = device->createBuffer(RenderBufferDesc::ReadbackBuffer(64));
    run([&](RenderCommandList &list) {
        // Destination comes first: source bytes 8-15 go to bytes 16-23 of middle.
        list.copyBufferRegion(middle->at(16), source->at(8), 8);
        // The barrier between the two copies lets the second copy read what the first wrote.
        const RenderBufferBarrier barrier = {middle.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStage::COPY, &barrier, 1, nullptr, 0);
        list.copyBufferRegion(readback->at(0), middle->at(16), 8);
    });
    const std::vector<uint8_t> result = readBuffer(*readback, 8);
    for (uint8_t i = 0; i < 8; i++) {
        // The readback must hold the values 8 to 15 in order.
        EXPECT_EQ(result[i], 8 + i);
    }
}

TEST_F(VulkanCopyTest, MultisampledClearResolvesToItsColour) {
    // The test needs 4-sample support, so it stops here without it.
    ASSERT_TRUE(device->getSampleCountsSupported(RenderFormat::R8G8B8A8_UNORM) & RenderSampleCount::COUNT_4);
    RenderTextureDesc msaaDesc =
        RenderTextureDesc::Texture2D(8, 8, 1, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET);
    msaaDesc.multisampling.sampleCount = 4;
    auto msaa = device->createTexture(msaaDesc);
    auto resolved = device->createTexture(RenderTextureDesc::Texture2D(8, 8, 1, RenderFormat::R8G8B8A8_UNORM));
    ASSERT_NE(msaa, nullptr);
    const RenderTexture *attachments[] = {msaa.get()};
    RenderFramebufferDesc framebufferDesc;
    framebufferDesc.colorAttachments = attachments;
    framebufferDesc.colorAttachmentsCount = 1;
    auto framebuffer = device->createFramebuffer(framebufferDesc);
    ASSERT_NE(framebuffer, nullptr);
    EXPECT_EQ(framebuffer->getWidth(), 8u);
    run([&](RenderCommandList &list) {
        const RenderTextureBarrier toWrite = {msaa.get(), RenderTextureLayout::COLOR_WRITE};
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toWrite, 1);
        list.setFramebuffer(framebuffer.get());
        // Clears attachment 0 to opaque green. Read as little-endian words, resolved RGBA8 texels
        // then equal 0xFF00FF00.
        list.clearColor(0, {0.0f, 1.0f, 0.0f, 1.0f});
        const RenderTextureBarrier toResolve[] = {{msaa.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                  {resolved.get(), RenderTextureLayout::RESOLVE_DEST}};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, toResolve, 2);
        // Destination comes first, then the multisampled source.
        list.resolveTexture(resolved.get(), msaa.get());
    });
    const std::vector<uint32_t> texels = readTexture(*resolved, 8, 8);
    for (uint32_t texel : texels) {
        ASSERT_EQ(texel, 0xFF00FF00u);
    }
}

TEST_F(VulkanCopyTest, DepthOnlyFramebufferTakesItsSizeFromTheDepthTexture) {
    auto depth = device->createTexture(
        RenderTextureDesc::Texture2D(24, 12, 1, RenderFormat::D32_FLOAT_S8_UINT, RenderTextureFlag::DEPTH_TARGET));
    RenderFramebufferDesc desc;
    desc.depthAttachment = depth.get();
    // With no colour attachments, the framebuffer takes the depth texture's 24x12 size.
    auto framebuffer = device->createFramebuffer(desc);
    ASSERT_NE(framebuffer, nullptr);
    EXPECT_EQ(framebuffer->getWidth(), 24u);
    EXPECT_EQ(framebuffer->getHeight(), 12u);
    run([&](RenderCommandList &list) {
        const RenderTextureBarrier barrier = {depth.get(), RenderTextureLayout::DEPTH_WRITE};
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        list.setFramebuffer(framebuffer.get());
        // Nothing is read back; the test only requires the clear to record and run.
        list.clearDepthStencil(true, true, 0.5f, 3);
    });
}

} // namespace
} // namespace velt
