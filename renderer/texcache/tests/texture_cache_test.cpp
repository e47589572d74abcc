/*
 * Tests the texture cache on a Vulkan device. Uploaded TMEM tiles in several formats must read
 * back exactly as the CPU decoder produces them, and a hash that is already cached is not added
 * again. Textures and staging buffers that are dropped are deleted only once the frame they were
 * queued for completes. The size of the fixed texture array is checked against device limits.
 */
#include <gtest/gtest.h>

#include <random>

#include "lumira/texcache/texture_cache.h"
#include "lumira/tmem/decode.h"
#include "lumira/tmem/hash.h"
#include "vulkan_test_fixture.h"

namespace Lumira {
namespace {

class TextureCacheTest : public velt::VulkanTest {};

TextureUpload uploadOf(const TMEM &tmem, uint8_t fmt, uint8_t siz, uint16_t width, uint16_t height, uint32_t tlut) {
    TextureUpload upload;
    upload.tmem = tmem;
    upload.tile.fmt = fmt;
    upload.tile.siz = siz;
    // The line value is the row length in 8-byte units: width << siz counts half-bytes, and 16 of
    // them are 8 bytes. For example, a 32-wide siz-2 tile gives 128/16 = 8. The fmt-0 siz-3 case
    // shifts by 2 instead of 3, so a 16-wide tile gives 4. The max with 1 keeps narrow rows
    // nonzero: a 7-wide siz-1 tile gives 14/16 = 0, which becomes 1.
    upload.tile.line = uint16_t(std::max(1u, (uint32_t(width) << (fmt == 0 && siz == 3 ? 2 : siz)) / 16));
    upload.width = width;
    upload.height = height;
    upload.tlut = tlut;
    // The hash is taken last, once every field it depends on has been set.
    upload.hash = hashTMEM(tmem, upload.tile, width, height, tlut);
    return upload;
}

TEST_F(TextureCacheTest, UploadedTexturesReadBackAsTheCPUDecode) {
    // A fixed seed makes the random TMEM the same on every run, so a failing case can be
    // reproduced.
    std::mt19937 random(9);
    TMEM tmem;
    for (uint8_t &byte : tmem) {
        byte = uint8_t(random());
    }
    // The cases mix fmt and siz values, give the fmt-2 tiles nonzero tlut values, and include odd
    // sizes such as 24x5 and 7x3.
    const std::vector<TextureUpload> uploads = {
        uploadOf(tmem, 0, 2, 32, 16, 0),      uploadOf(tmem, 0, 3, 16, 16, 0), uploadOf(tmem, 2, 0, 32, 8, 0x8000),
        uploadOf(tmem, 2, 1, 16, 16, 0xC000), uploadOf(tmem, 3, 0, 24, 5, 0),  uploadOf(tmem, 3, 1, 8, 8, 0),
        uploadOf(tmem, 3, 2, 16, 4, 0),       uploadOf(tmem, 4, 0, 64, 4, 0),  uploadOf(tmem, 4, 1, 7, 3, 0),
    };
    TextureCache cache(device.get());
    EXPECT_GT(cache.descriptorCapacity(), 0u);
    uint32_t added = 0;
    run([&](velt::RenderCommandList &list) { added = cache.uploadTextures(list, uploads, 1); });
    EXPECT_EQ(added, uploads.size());

    std::vector<uint32_t> expected;
    for (const TextureUpload &upload : uploads) {
        uint32_t index = 0;
        // The lookup uses the upload frame, 1, and yields the texture's slot in the cache.
        ASSERT_TRUE(cache.useTexture(upload.hash, 1, index));
        velt::RenderTexture *texture = cache.texture(index);
        ASSERT_NE(texture, nullptr);
        decodeTMEMTile(upload.tmem, upload.tile, upload.width, upload.height, upload.tlut, expected);
        EXPECT_EQ(readTexture(*texture, upload.width, upload.height), expected)
            << int(upload.tile.fmt) << " " << int(upload.tile.siz);
    }

    // A second upload of the same hashes adds nothing.
    run([&](velt::RenderCommandList &list) { added = cache.uploadTextures(list, uploads, 2); });
    EXPECT_EQ(added, 0u);
}

TEST_F(TextureCacheTest, EvictedTexturesAreDeletedOnceTheirFramesComplete) {
    TMEM tmem{};
    TextureCache cache(device.get());
    const std::vector<TextureUpload> uploads = {uploadOf(tmem, 0, 2, 8, 8, 0)};
    run([&](velt::RenderCommandList &list) { cache.uploadTextures(list, uploads, 1); });
    EXPECT_EQ(cache.pendingDeletions(), 1u); // the staging buffer
    // Completing frame 1 frees the staging buffer queued by the frame-1 upload.
    cache.frameCompleted(1);
    EXPECT_EQ(cache.pendingDeletions(), 0u);

    // The texture was last used at frame 1, so at frame 20 it has gone 19 frames unused and is
    // dropped. Its deletion is tied to frame 20, so completing frame 19 leaves it pending.
    EXPECT_EQ(cache.evict(20), (std::vector<uint64_t>{uploads[0].hash}));
    EXPECT_FALSE(cache.hasTexture(uploads[0].hash));
    EXPECT_EQ(cache.pendingDeletions(), 1u);
    cache.frameCompleted(19);
    EXPECT_EQ(cache.pendingDeletions(), 1u);
    cache.frameCompleted(20);
    EXPECT_EQ(cache.pendingDeletions(), 0u);
}

TEST(TextureArraySize, FixedArraysStayWithinTheDeviceLimit) {
    struct Case {
        bool indexing;
        uint32_t limit, expected;
    };
    // With descriptor indexing the size is 65536 whatever the limit. Without it, a limit of 128
    // gives 112 and 16 gives 8, a huge limit is capped at 65536, and a limit of 0 still gives 1.
    for (const Case c : {Case{true, 128, 65536}, Case{false, 128, 112}, Case{false, 1u << 20, 65536},
                         Case{false, 16, 8}, Case{false, 0, 1}}) {
        velt::RenderDeviceCapabilities capabilities;
        capabilities.descriptorIndexing = c.indexing;
        capabilities.maxPerStageSampledImages = c.limit;
        EXPECT_EQ(textureArraySize(capabilities), c.expected) << c.limit;
    }
}

} // namespace
} // namespace Lumira
