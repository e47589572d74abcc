/*
 * Checks the compute-shader TMEM decoder against the CPU decoder. One random TMEM is uploaded once
 * to a storage buffer. Each tile case is then dispatched into a shared output buffer, copied to a
 * readback buffer and compared with `decodeTMEMTile`.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "lumira/texcache/texture_decoder.h"
#include "lumira/tmem/decode.h"
#include "tile_cases.h"
#include "vulkan_test_fixture.h"

namespace Lumira {
namespace {

class TextureDecoderTest : public velt::VulkanTest {};

TEST_F(TextureDecoderTest, GPUDecodeEqualsCPUDecodeOnRandomTMEM) {
    TextureDecoder decoder(device.get());
    ASSERT_TRUE(decoder.isReady());
    std::mt19937 random(104);
    TMEM tmem;
    for (uint8_t &byte : tmem) {
        byte = uint8_t(random());
    }
    auto tmemBuffer = uploadBuffer(tmem.data(), tmem.size(), velt::RenderBufferFlag::STORAGE);
    // 64 x 16 = 1024 texels of 4 bytes each, so the output and readback buffers are 4096 bytes.
    constexpr uint32_t MaxTexels = 64 * 16;
    auto output = device->createBuffer(velt::RenderBufferDesc::DefaultBuffer(MaxTexels * 4, velt::RenderBufferFlag::STORAGE));
    auto readback = device->createBuffer(velt::RenderBufferDesc::ReadbackBuffer(MaxTexels * 4));
    // The buffers never change between cases, so one bound set serves every dispatch.
    auto set = decoder.bind(*tmemBuffer, *output);
    ASSERT_NE(set, nullptr);

    std::vector<uint32_t> expected;
    std::vector<uint32_t> decoded(MaxTexels);
    Testing::forEachTileCase([&](const Testing::TileCase &c) {
        const TextureDecodeCB cb = TextureDecodeCB::forTile(c.tile, c.width, c.height, c.tlut);
        run([&](velt::RenderCommandList &list) {
            // The write barrier orders this dispatch after the previous case's copy. The read
            // barrier that follows makes the copy see the shader's writes.
            const velt::RenderBufferBarrier toCompute = {output.get(), velt::RenderBufferAccess::WRITE};
            list.barriers(velt::RenderBarrierStage::COMPUTE, &toCompute, 1, nullptr, 0);
            decoder.record(list, *set, cb);
            const velt::RenderBufferBarrier toCopy = {output.get(), velt::RenderBufferAccess::READ};
            list.barriers(velt::RenderBarrierStage::COPY, &toCopy, 1, nullptr, 0);
            list.copyBuffer(readback.get(), output.get());
        });
        const std::vector<uint8_t> bytes = readBuffer(*readback, MaxTexels * 4);
        std::memcpy(decoded.data(), bytes.data(), bytes.size());
        decodeTMEMTile(tmem, c.tile, c.width, c.height, c.tlut, expected);
        // Only the tile's own texels are compared. Bytes past them keep whatever an earlier,
        // larger case wrote.
        const bool same = std::equal(expected.begin(), expected.end(), decoded.begin());
        EXPECT_TRUE(same) << c.describe();
        return same;
    });
}

} // namespace
} // namespace Lumira
