/*
 * Checks decodeReplacementImage, decodePng and decodeDds on files built by the image fixtures.
 * Every PNG colour type must come out as RGBA8 with a single mip. DDS files keep their pixel or
 * block data unchanged and report one offset, size and row pitch for each mip. Truncated or forged
 * files must fail and fill in the error string. The pattern helper gives deterministic bytes that
 * rarely repeat, so data placed at the wrong spot shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include "image_fixture.h"
#include "lumira/textures/replacement_image.h"

namespace Lumira {
namespace {

using test::makeDds;
using test::makePng;

// Byte i is (seed + 37 * i + i / 8) modulo 256. For seed 1: i=0 gives 1, i=1 gives 38, and i=8
// gives 1 + 296 + 1 = 298, stored as 42.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) {
        bytes[i] = uint8_t(seed + i * 37 + (i >> 3));
    }
    return bytes;
}

TEST(ReplacementImagePng, DecodesEveryColourTypeIntoRgba8) {
    const std::vector<uint8_t> rgba = pattern(5 * 3 * 4, 1);
    // Colour type 6 is RGBA in the PNG standard, so the pixels pass through unchanged; 5 pixels of
    // 4 bytes give the row pitch of 20.
    const auto direct = decodeReplacementImage(makePng(5, 3, 6, rgba));
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->format, uint32_t(DxgiFormat::R8G8B8A8Unorm));
    EXPECT_EQ(direct->width, 5u);
    EXPECT_EQ(direct->height, 3u);
    EXPECT_EQ(direct->data, rgba);
    ASSERT_EQ(direct->mips.size(), 1u);
    EXPECT_EQ(direct->mips[0].rowPitch, 20u);

    // RGB gains opaque alpha; a palette expands through PLTE and tRNS.
    const std::vector<uint8_t> rgb = pattern(2 * 2 * 3, 9);
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        expected.insert(expected.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    }
    // Colour type 2 is RGB; each pixel gains an alpha of 255.
    const auto opaque = decodePng(makePng(2, 2, 2, rgb));
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->data, expected);

    const std::vector<uint8_t> palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    // Colour type 3 is indexed. Indices 2, 0 and 1 pick the palette triples 70,80,90, then
    // 10,20,30, then 40,50,60. The one tRNS value, 128, is the alpha of index 0 only; the other
    // entries stay at 255.
    const auto indexed = decodePng(makePng(3, 1, 3, {2, 0, 1}, palette, {128}));
    ASSERT_TRUE(indexed);
    EXPECT_EQ(indexed->data, (std::vector<uint8_t>{70, 80, 90, 255, 10, 20, 30, 128, 40, 50, 60, 255}));
}

TEST(ReplacementImagePng, ForgedFilesFailWithAMessage) {
    const std::vector<uint8_t> good = makePng(8, 8, 6, pattern(8 * 8 * 4, 3));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    // A length of 8 keeps only the signature, 20 cuts inside IHDR, 40 cuts just past it, and the
    // last two cut near the end of the file.
    for (size_t length : {size_t(8), size_t(20), size_t(40), good.size() - 20, good.size() - 13}) {
        cases.emplace_back("truncated to " + std::to_string(length),
                           std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(length)));
    }
    std::vector<uint8_t> badCrc = good;
    badCrc[29] ^= 1; // last byte of the IHDR CRC
    cases.emplace_back("IHDR CRC", badCrc);
    // The header claims a huge image but there are no pixels behind it, so the decoder must refuse
    // it.
    cases.emplace_back("claims 16384x16384 in a few bytes", makePng(16384, 16384, 6, {}));
    // The pixel data here is complete, so only the width limit can cause the failure.
    cases.emplace_back("too wide", makePng(MaxReplacementDimension + 1, 1, 6, pattern((MaxReplacementDimension + 1) * 4, 1)));
    cases.emplace_back("not an image", std::vector<uint8_t>{'G', 'I', 'F', '8'});
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(decodeReplacementImage(bytes, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ReplacementImageDds, LaysOutEveryMipOfTheChain) {
    struct Case {
        const char* name;
        std::string fourCC;
        uint32_t dxgi;
        uint32_t width, height, mips;
        std::vector<uint64_t> mipSizes;
        std::vector<uint32_t> rowPitches;
        uint32_t expectedFormat;
    };
    // Sizes for the worked cases. RGBA 4x2 has 16-byte rows and 32 bytes, then 2x1 takes 8 and 1x1
    // takes 4. DXT1 8x8 is 2x2 blocks of 8 bytes, so 32 bytes with a 16-byte pitch; smaller mips
    // still take one 8-byte block. DXT5 6x3 rounds up to 2x1 blocks of 16 bytes. For the DX10
    // cases the header's format number is expected back unchanged.
    const Case cases[] = {
        {"RGBA masks", "", 0, 4, 2, 3, {32, 8, 4}, {16, 8, 4}, uint32_t(DxgiFormat::R8G8B8A8Unorm)},
        {"DXT1", "DXT1", 0, 8, 8, 4, {32, 8, 8, 8}, {16, 8, 8, 8}, uint32_t(DxgiFormat::BC1Unorm)},
        {"DXT5 uneven", "DXT5", 0, 6, 3, 1, {32}, {32}, uint32_t(DxgiFormat::BC3Unorm)},
        {"DX10 BC7", "DX10", 98, 16, 4, 5, {64, 32, 16, 16, 16}, {64, 32, 16, 16, 16}, 98},
        {"DX10 R8", "DX10", 61, 3, 3, 2, {9, 1}, {3, 1}, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The payload is exactly the whole chain, so every byte of data belongs to some mip.
        uint64_t total = 0;
        for (uint64_t size : c.mipSizes) {
            total += size;
        }
        const std::vector<uint8_t> data = pattern(total, 5);
        // Bytes past the chain are not part of the image.
        std::vector<uint8_t> file = makeDds(c.width, c.height, c.mips, c.fourCC, data, c.dxgi);
        file.push_back(0xAA);
        const auto image = decodeReplacementImage(file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format, c.expectedFormat);
        EXPECT_EQ(image->data, data);
        ASSERT_EQ(image->mips.size(), c.mipSizes.size());
        uint64_t offset = 0;
        for (size_t i = 0; i < c.mipSizes.size(); i++) {
            EXPECT_EQ(image->mips[i].offset, offset);
            EXPECT_EQ(image->mips[i].size, c.mipSizes[i]);
            EXPECT_EQ(image->mips[i].rowPitch, c.rowPitches[i]);
            // Mip widths halve at each level and never drop below 1.
            EXPECT_EQ(image->mips[i].width, std::max(1u, c.width >> i));
            offset += c.mipSizes[i];
        }
    }
}

TEST(ReplacementImageDds, ForgedHeadersFailWithAMessage) {
    // 32 + 8 + 8 + 8 bytes is the full DXT1 chain of an 8x8 image with four mips.
    const std::vector<uint8_t> chain = pattern(32 + 8 + 8 + 8, 1);
    const std::vector<uint8_t> good = makeDds(8, 8, 4, "DXT1", chain);
    ASSERT_TRUE(decodeDds(good));

    // Each case gets a copy of the good file with one little-endian 32-bit field overwritten.
    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; i++) {
            bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
        }
        return bytes;
    };
    // Offsets are DDS header field positions after the 4-byte magic: size at 0, height at 8, width
    // at 12, mip count at 24, fourCC at 80 and caps2 at 108.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"last mip cut", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"mip count beyond the chain", patched(4 + 24, 5)},
        {"mip count huge", patched(4 + 24, 0xFFFFFFFF)},
        {"zero width", patched(4 + 12, 0)},
        {"huge height", patched(4 + 8, 0x80000000)},
        {"huge dimensions within the limit", patched(4 + 8, MaxReplacementDimension)},
        {"header size", patched(4, 100)},
        {"unknown fourCC", patched(4 + 80, 0x31545844 + 1)},
        {"cube map", patched(4 + 108, 0x200)},
        {"DX10 cut", makeDds(4, 4, 1, "DX10", {}, 71)},
        {"DX10 array", [] {
             std::vector<uint8_t> bytes = makeDds(4, 4, 1, "DX10", std::vector<uint8_t>(8), 71);
             // The DX10 header starts at byte 128, after the magic and the 124-byte header; offset
             // 12 in it is the array size.
             bytes[128 + 12] = 6;
             return bytes;
         }()},
        {"DX10 unknown format", makeDds(4, 4, 1, "DX10", std::vector<uint8_t>(64), 2)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(decodeDds(bytes, &error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace Lumira
