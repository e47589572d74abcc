#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "lumira/texcache/texture_decoder.h"
#include "lumira/tmem/decode.h"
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
    constexpr uint32_t MaxTexels = 64 * 16;
    auto output = device->createBuffer(velt::RenderBufferDesc::DefaultBuffer(MaxTexels * 4, velt::RenderBufferFlag::STORAGE));
    auto readback = device->createBuffer(velt::RenderBufferDesc::ReadbackBuffer(MaxTexels * 4));
    auto set = decoder.bind(*tmemBuffer, *output);
    ASSERT_NE(set, nullptr);

    struct Shape {
        uint16_t tmem, line;
        uint32_t width, height;
    };
    const Shape shapes[] = {{0, 4, 16, 8}, {3, 1, 7, 5}, {500, 8, 33, 9}, {250, 0, 64, 3}};
    std::vector<uint32_t> expected;
    std::vector<uint32_t> decoded(MaxTexels);
    for (uint8_t fmt = 0; fmt <= 5; fmt++) {
        for (uint8_t siz = 0; siz <= 3; siz++) {
            for (uint32_t tlut : {0u, 0x8000u, 0xC000u, 0x4000u}) {
                for (const Shape &shape : shapes) {
                    TileDescriptor tile;
                    tile.fmt = fmt;
                    tile.siz = siz;
                    tile.tmem = shape.tmem;
                    tile.line = shape.line;
                    tile.palette = uint8_t(random() % 16);
                    const TextureDecodeCB cb = TextureDecodeCB::forTile(tile, shape.width, shape.height, tlut);
                    run([&](velt::RenderCommandList &list) {
                        const velt::RenderBufferBarrier toCompute = {output.get(), velt::RenderBufferAccess::WRITE};
                        list.barriers(velt::RenderBarrierStage::COMPUTE, &toCompute, 1, nullptr, 0);
                        decoder.record(list, *set, cb);
                        const velt::RenderBufferBarrier toCopy = {output.get(), velt::RenderBufferAccess::READ};
                        list.barriers(velt::RenderBarrierStage::COPY, &toCopy, 1, nullptr, 0);
                        list.copyBuffer(readback.get(), output.get());
                    });
                    const std::vector<uint8_t> bytes = readBuffer(*readback, MaxTexels * 4);
                    std::memcpy(decoded.data(), bytes.data(), bytes.size());
                    decodeTMEMTile(tmem, tile, shape.width, shape.height, tlut, expected);
                    decoded.resize(expected.size());
                    ASSERT_EQ(decoded, expected) << "fmt " << int(fmt) << " siz " << int(siz) << " tlut " << tlut
                                                 << " tmem " << shape.tmem;
                    decoded.resize(MaxTexels);
                }
            }
        }
    }
}

} // namespace
} // namespace Lumira
