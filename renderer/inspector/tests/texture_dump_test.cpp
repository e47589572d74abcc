// TMEM texels decoded as the console lays them out, and the debugger's PNG and raw dumps
// written into a temporary folder and read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "lumira/inspector/texture_dump.h"

namespace Lumira {
namespace {

using Tmem = std::array<uint8_t, 4096>;

std::array<uint32_t, 4> bytesOf(const float4 &color) {
    std::array<uint32_t, 4> bytes;
    for (size_t i = 0; i < 4; i++) {
        bytes[i] = uint32_t(color[i] * 255.0f + 0.5f);
    }
    return bytes;
}

void put16(Tmem &tmem, uint32_t address, uint16_t word) {
    tmem[address] = uint8_t(word >> 8);
    tmem[address + 1] = uint8_t(word);
}

struct TexelCase {
    const char *name;
    uint32_t x, y, size, format, base, line, tlut, palette;
    // Bytes the case places in TMEM, as (address, value) pairs.
    std::vector<std::pair<uint32_t, uint8_t>> bytes;
    std::array<uint32_t, 4> expected;
};

TEST(TmemTexel, FormatsSizesAndPalettesReadTheirBytes) {
    const std::vector<TexelCase> cases = {
        // 0x5 at the high nibble: I4 widens by 17; the odd texel takes the low nibble.
        {"I4 even", 0, 0, 0, 4, 0, 8, 0, 0, {{0, 0x5A}}, {85, 85, 85, 85}},
        {"I4 odd", 1, 0, 0, 4, 0, 8, 0, 0, {{0, 0x5A}}, {170, 170, 170, 170}},
        {"CI4 without TLUT adds the palette", 1, 0, 0, 2, 0, 8, 0, 3, {{0, 0x07}}, {55, 55, 55, 55}},
        // IA4 nibble 0xB: intensity 5 -> 5*32 + 5*4 + 2 = 182, alpha bit set.
        {"IA4", 0, 0, 0, 3, 0, 8, 0, 0, {{0, 0xB0}}, {182, 182, 182, 255}},
        {"IA8", 0, 0, 1, 3, 0, 8, 0, 0, {{0, 0x9C}}, {0x99, 0x99, 0x99, 0xCC}},
        {"I8 at a base", 2, 0, 1, 4, 0x100, 8, 0, 0, {{0x102, 0x40}}, {0x40, 0x40, 0x40, 0x40}},
        // RGBA16 0xF801: red 31 -> 255, green and blue 0, alpha bit set.
        {"RGBA16", 1, 0, 2, 0, 0, 8, 0, 0, {{2, 0xF8}, {3, 0x01}}, {255, 0, 0, 255}},
        {"IA16", 0, 0, 2, 3, 0, 8, 0, 0, {{0, 0x80}, {1, 0x40}}, {0x80, 0x80, 0x80, 0x40}},
        {"I16", 0, 0, 2, 4, 0, 8, 0, 0, {{0, 0x12}, {1, 0x34}}, {0x12, 0x34, 0x12, 0x34}},
        // RGBA32: red and green in the low half, blue and alpha at the same place + 2048.
        {"RGBA32 halves", 1, 0, 3, 0, 0, 16, 0, 0, {{2, 0x11}, {3, 0x22}, {0x802, 0x33}, {0x803, 0x44}},
         {0x11, 0x22, 0x33, 0x44}},
        {"IA32 even texel takes the second pair", 0, 0, 3, 3, 0, 16, 0, 0, {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
         {3, 4, 3, 4}},
        {"IA32 odd texel takes the first pair", 1, 0, 3, 3, 0, 16, 0, 0, {{4, 1}, {5, 2}, {6, 3}, {7, 4}},
         {1, 2, 1, 2}},
        // Odd rows swap the 32-bit halves of each 64-bit word: row 1 texel 0 reads byte 8 ^ 4.
        {"odd row swaps halves", 0, 1, 1, 4, 0, 8, 0, 0, {{8, 0x10}, {12, 0x20}}, {0x20, 0x20, 0x20, 0x20}},
        {"even row unchanged", 0, 2, 1, 4, 0, 8, 0, 0, {{16, 0x30}, {20, 0x40}}, {0x30, 0x30, 0x30, 0x30}},
        {"line 0 reads row 0's place", 0, 3, 1, 4, 0, 0, 0, 0, {{0, 0x50}, {4, 0x60}}, {0x60, 0x60, 0x60, 0x60}},
        {"format 1 is opaque black", 0, 0, 2, 1, 0, 8, 0, 0, {{0, 0xFF}, {1, 0xFF}}, {0, 0, 0, 255}},
        {"unknown TLUT mode is opaque black", 0, 0, 1, 2, 0, 8, 0x4000, 0, {{0, 0x01}}, {0, 0, 0, 255}},
    };
    for (const TexelCase &c : cases) {
        Tmem tmem{};
        for (const auto &[address, value] : c.bytes) {
            tmem[address] = value;
        }
        EXPECT_EQ(bytesOf(decodeTMEMTexel(c.x, c.y, c.size, c.format, c.base, c.line, c.tlut, c.palette, tmem)),
                  c.expected)
            << c.name;
    }
}

TEST(TmemTexel, PalettesComeFromTheHighHalf) {
    Tmem tmem{};
    // CI4, RGBA16 palette 2, nibble 5: the entry at 2048 + 2 * 128 + 5 * 8 = 2344.
    tmem[0] = 0x50;
    put16(tmem, 2344, 0x07C1); // green 31
    EXPECT_EQ(bytesOf(decodeTMEMTexel(0, 0, 0, 2, 0, 8, 0x8000, 2, tmem)), (std::array<uint32_t, 4>{0, 255, 0, 255}));
    // CI8, IA16, index 255: the entry at 4088.
    tmem[0] = 0xFF;
    put16(tmem, 4088, 0x7F20);
    EXPECT_EQ(bytesOf(decodeTMEMTexel(0, 0, 1, 2, 0, 8, 0xC000, 0, tmem)),
              (std::array<uint32_t, 4>{0x7F, 0x7F, 0x7F, 0x20}));
    // With a TLUT the texel address wraps within the low half.
    tmem[0x10] = 0x01;
    put16(tmem, 2048 + 8, 0xFFFF);
    EXPECT_EQ(bytesOf(decodeTMEMTexel(0, 0, 1, 2, 0x810, 8, 0x8000, 0, tmem)),
              (std::array<uint32_t, 4>{255, 255, 255, 255}));
}

class TextureDumpFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::path(::testing::TempDir()) / ("lumira_dumps_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

TEST_F(TextureDumpFiles, PngHoldsTheDecodedTexelsRowByRow) {
    // A 4x2 RGBA16 tile at TMEM word 2 with a line of one word.
    Tmem tmem{};
    const uint16_t words[2][4] = {{0xF801, 0x07C1, 0x003F, 0xFFFE}, {0x0001, 0x8421, 0x4211, 0xC631}};
    for (uint32_t y = 0; y < 2; y++) {
        for (uint32_t x = 0; x < 4; x++) {
            // Odd rows are stored with their 32-bit halves swapped.
            const uint32_t offset = (x * 2) ^ (y == 1 ? 4 : 0);
            put16(tmem, 16 + y * 8 + offset, words[y][x]);
        }
    }
    const std::filesystem::path path = folder / "tile.png";
    ASSERT_TRUE(writeTilePng(path, {.size = 2, .format = 0, .tmemAddress = 2, .line = 1}, 4, 2, tmem));

    int width = 0, height = 0, channels = 0;
    stbi_uc *decoded = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(width, 4);
    ASSERT_EQ(height, 2);
    for (uint32_t y = 0; y < 2; y++) {
        for (uint32_t x = 0; x < 4; x++) {
            const uint16_t w = words[y][x];
            auto widen = [](uint32_t c) { return c * 8 + c / 4; };
            const std::array<uint32_t, 4> expected = {widen(w >> 11), widen((w >> 6) & 31), widen((w >> 1) & 31),
                                                      (w & 1) != 0 ? 255u : 0u};
            const stbi_uc *pixel = decoded + (y * 4 + x) * 4;
            EXPECT_EQ((std::array<uint32_t, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}), expected)
                << "texel " << x << ", " << y;
        }
    }
    stbi_image_free(decoded);
}

TEST_F(TextureDumpFiles, RawDumpIsTheKeptBytesAndUnwritablePathsFail) {
    Tmem tmem;
    for (size_t i = 0; i < tmem.size(); i++) {
        tmem[i] = uint8_t(i * 31 + 7);
    }
    const std::filesystem::path path = folder / "tmem.bin";
    ASSERT_TRUE(writeRawFile(path, tmem));
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> read((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(read, std::vector<uint8_t>(tmem.begin(), tmem.end()));

    EXPECT_FALSE(writeRawFile(folder / "missing" / "tmem.bin", tmem));
    EXPECT_FALSE(writeTilePng(folder / "missing" / "tile.png", {}, 2, 2, tmem));
}

} // namespace
} // namespace Lumira
