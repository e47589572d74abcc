#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <xxhash.h>

#include "lumira/tmem/hash.h"
#include "tmem_fixture.h"

namespace Lumira {
namespace {

using Testing::tileOf;

TMEM randomTMEM(uint32_t seed) {
    std::mt19937 random(seed);
    TMEM tmem;
    for (uint8_t &byte : tmem) {
        byte = uint8_t(random());
    }
    return tmem;
}


// The stream the hash is defined over, built by hand.
uint64_t digestOf(const std::vector<uint8_t> &stream) {
    return XXH3_64bits(stream.data(), stream.size());
}

void appendParameters(std::vector<uint8_t> &stream, uint16_t width, uint16_t height, uint32_t tlut,
                      const TileDescriptor &tile) {
    const uint8_t bytes[] = {uint8_t(width),     uint8_t(width >> 8), uint8_t(height),    uint8_t(height >> 8),
                             uint8_t(tlut),      uint8_t(tlut >> 8),  uint8_t(tlut >> 16), uint8_t(tlut >> 24),
                             uint8_t(tile.line), uint8_t(tile.line >> 8), tile.siz,        tile.fmt};
    stream.insert(stream.end(), std::begin(bytes), std::end(bytes));
}

TEST(TMEMHash, StreamOfAPalettedTileWithThreeColours) {
    TMEM tmem = randomTMEM(1);
    // A CI4 tile 4 x 2 texels (line 1 word) using colours 1, 7 and 12 of palette 3.
    const uint8_t rows[2][2] = {{0x17, 0xC1}, {0x7C, 0x11}};
    tmem[0] = rows[0][0];
    tmem[1] = rows[0][1];
    tmem[8 + 4] = rows[1][0];
    tmem[8 + 5] = rows[1][1];
    const TileDescriptor tile = tileOf(2, 0, 1, 0, 3);

    std::vector<uint8_t> v5;
    v5.insert(v5.end(), {rows[0][0], rows[0][1]});
    v5.insert(v5.end(), {rows[1][0], rows[1][1]}); // odd row: the partial word's first half is taken in order
    for (uint32_t colour : {1, 7, 12}) {
        const uint32_t at = 2048 + 3 * 128 + colour * 8;
        v5.insert(v5.end(), tmem.begin() + at, tmem.begin() + at + 8);
    }
    appendParameters(v5, 4, 2, 0x8000, tile);
    EXPECT_EQ(hashTMEM(tmem, tile, 4, 2, 0x8000, 5), digestOf(v5));

    std::vector<uint8_t> v4;
    v4.insert(v4.end(), {rows[0][0], rows[0][1], rows[1][0], rows[1][1]});
    v4.insert(v4.end(), tmem.begin() + 2048 + 384, tmem.begin() + 2048 + 512);
    appendParameters(v4, 4, 2, 0x8000, tile);
    EXPECT_EQ(hashTMEM(tmem, tile, 4, 2, 0x8000, 4), digestOf(v4));
}

TEST(TMEMHash, VersionDifferences) {
    const TMEM tmem = randomTMEM(2);
    // Without a palette and with rows of whole words, versions 2-5 agree.
    const TileDescriptor rgba16 = tileOf(0, 2, 8, 0);
    const uint64_t v2 = hashTMEM(tmem, rgba16, 16, 8, 0, 2);
    for (uint32_t version : {3u, 4u, 5u}) {
        EXPECT_EQ(hashTMEM(tmem, rgba16, 16, 8, 0, version), v2) << version;
    }
    // An 8-bit palettised texture using all 256 colours hashes the whole palette either way.
    TMEM all = tmem;
    for (uint32_t i = 0; i < 256; i++) {
        all[i] = uint8_t(i);
    }
    const TileDescriptor ci8 = tileOf(2, 1, 4, 0);
    EXPECT_EQ(hashTMEM(all, ci8, 32, 8, 0x8000, 4), hashTMEM(all, ci8, 32, 8, 0x8000, 5));
    // From version 3 paletted texels wrap at the palette half, so a tile that runs into it
    // hashes differently; without a palette it does not.
    const TileDescriptor nearPalette = tileOf(2, 1, 4, 250);
    EXPECT_NE(hashTMEM(all, nearPalette, 32, 8, 0x8000, 2), hashTMEM(all, nearPalette, 32, 8, 0x8000, 3));
    EXPECT_EQ(hashTMEM(all, nearPalette, 32, 8, 0, 2), hashTMEM(all, nearPalette, 32, 8, 0, 3));

    // The gaps between rows count in version 1 only.
    const TileDescriptor gapped = tileOf(0, 2, 8, 0); // stride 64 bytes, rows of 32
    TMEM changedGap = tmem;
    changedGap[40] ^= 0xFF;
    EXPECT_NE(hashTMEM(tmem, gapped, 16, 4, 0, 1), hashTMEM(changedGap, gapped, 16, 4, 0, 1));
    EXPECT_EQ(hashTMEM(tmem, gapped, 16, 4, 0, 2), hashTMEM(changedGap, gapped, 16, 4, 0, 2));
}

TEST(TMEMHash, ShapeAndFormatChangeTheHash) {
    const TMEM tmem = randomTMEM(3);
    const TileDescriptor tile = tileOf(0, 2, 4, 0);
    const uint64_t base = hashTMEM(tmem, tile, 16, 4, 0);
    EXPECT_NE(base, hashTMEM(tmem, tileOf(3, 2, 4, 0), 16, 4, 0));
    EXPECT_NE(base, hashTMEM(tmem, tile, 16, 5, 0));
    // A 4-bit texture one texel wide reads one byte per row.
    const TileDescriptor narrow = tileOf(4, 0, 1, 0);
    TMEM changed = tmem;
    changed[1] ^= 0xFF;
    EXPECT_EQ(hashTMEM(tmem, narrow, 1, 1, 0), hashTMEM(changed, narrow, 1, 1, 0));
    changed[0] ^= 0xFF;
    EXPECT_NE(hashTMEM(tmem, narrow, 1, 1, 0), hashTMEM(changed, narrow, 1, 1, 0));
}

TEST(TMEMHash, SpansWrapAtTheTexelArea) {
    const TMEM tmem = randomTMEM(4);
    // 16 bytes before the end, 48 long: 16 bytes then 32 from the start.
    const TileDescriptor tile = tileOf(4, 1, 0, (4096 - 16) / 8);
    std::vector<uint8_t> stream(tmem.end() - 16, tmem.end());
    stream.insert(stream.end(), tmem.begin(), tmem.begin() + 32);
    appendParameters(stream, 48, 1, 0, tile);
    EXPECT_EQ(hashTMEM(tmem, tile, 48, 1, 0, 5), digestOf(stream));
}

TEST(TMEMHash, WouldBeLoadsHashTheirMemoryAndDescription) {
    Testing::FakeRDRAM rdram(0x1000);
    for (uint32_t i = 0; i < 0x1000; i++) {
        rdram.put(i, uint8_t(i * 13));
    }
    const TileDescriptor tile = tileOf(0, 2, 8, 0);
    const TextureImage image{0x100, 0, 2, 32};
    // 16 x 4 texels at (2, 1): rows of 64 bytes from 0x100 + 4 + 64.
    const std::optional<uint64_t> hash =
        hashTextureLoad(rdram.view(), tile, image, 2 << 2, 1 << 2, 17 << 2, 4 << 2, 2, 0, 0x1234, 0x5678);
    ASSERT_TRUE(hash.has_value());
    std::vector<uint8_t> stream(rdram.bytes.begin() + 0x144, rdram.bytes.begin() + 0x144 + 3 * 64 + 3 * 8 + 8);
    stream.insert(stream.end(), {2, 0, 0x34, 0x12, 0x78, 0x56});
    EXPECT_EQ(*hash, digestOf(stream));
    EXPECT_NE(*hash, *hashTextureLoad(rdram.view(), tile, image, 2 << 2, 1 << 2, 17 << 2, 4 << 2, 2, 3, 0x1234, 0x5678));
    EXPECT_FALSE(hashTextureLoad(rdram.view(), tile, image, 17 << 2, 0, 2 << 2, 0, 2, 0, 0, 0));
    EXPECT_FALSE(hashTextureLoad(rdram.view(), tile, image, 0, 0, 31 << 2, 100 << 2, 2, 0, 0, 0));
}

} // namespace
} // namespace Lumira
