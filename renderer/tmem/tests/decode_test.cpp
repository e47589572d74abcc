/*
 * Checks decodeTMEMTile three ways. One test compares it with a byte-level reference decoder over
 * every generated tile case in random TMEM. Another checks texels worked out by hand, and a third
 * loads random images from FakeRDRAM through applyLoad and compares the decoded texels with the
 * source image.
 */
#include <gtest/gtest.h>

#include <random>

#include "lumira/tmem/decode.h"
#include "lumira/tmem/loads.h"
#include "tile_cases.h"
#include "tmem_fixture.h"

namespace Lumira {
namespace {

uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // Red goes in the lowest byte and alpha in the highest.
    return r | g << 8 | b << 16 | a << 24;
}

// 5 bits to 8 by repeating the top bits.
uint32_t expand5(uint32_t c) {
    // 31 becomes 255 and 16 becomes 132 (128 | 4).
    return (c << 3) | (c >> 2);
}

// One texel straight from the format's bit layout, a byte at a time.
uint32_t referenceTexel(const TMEM &tmem, const TileDescriptor &tile, uint32_t x, uint32_t y, uint32_t tlut) {
    const bool rgba32 = tile.fmt == 0 && tile.siz == 3;
    // Paletted and 32-bit RGBA texels are read from the lower 2 KB only. A 32-bit RGBA texel takes
    // 16 bits in each half.
    const uint32_t mask = (rgba32 || tlut != 0) ? 0x7FF : 0xFFF;
    const uint32_t bitsPerTexel = rgba32 ? 16 : (4u << tile.siz);
    const uint32_t offset = y * tile.line * 8 + x * bitsPerTexel / 8;
    const auto byteAt = [&](uint32_t o, uint32_t orBits) {
        // Odd rows swap the 4-byte halves of each 8-byte word, as loads store them. orBits 0x800
        // reads the same place in the upper half.
        const uint32_t swizzled = (y & 1) ? (o ^ 4) : o;
        return uint32_t(tmem[(((tile.tmem * 8 + swizzled) & mask) | orBits) & 0xFFF]);
    };
    const uint32_t b0 = byteAt(offset, 0), b1 = byteAt(offset + 1, 0);
    // Even x takes the high nibble and odd x the low one.
    const uint32_t nibble = (x & 1) ? (b0 & 0xF) : (b0 >> 4);
    const auto rgba16 = [](uint32_t v) {
        // The 16-bit layout is 5 bits each of red, green and blue, then 1 alpha bit.
        return rgba(expand5(v >> 11), expand5((v >> 6) & 31), expand5((v >> 1) & 31), (v & 1) * 255);
    };
    if (tlut != 0) {
        // Each palette entry takes 8 bytes, and only its first two are read. A 4-bit palette is 16
        // entries, or 128 bytes, so palette 3 with nibble 7 reads 0x800 + 384 + 56; an 8-bit index
        // uses b0 directly.
        const uint32_t p = tile.siz == 0 ? 0x800 + tile.palette * 128 + nibble * 8 : 0x800 + b0 * 8;
        const uint32_t e = tmem[p] << 8 | tmem[p + 1];
        // tlut 0x8000 reads entries as RGBA16 and 0xC000 as intensity in the high byte with alpha
        // in the low byte; any other nonzero value gives opaque black.
        if (tlut == 0x8000) {
            return rgba16(e);
        }
        return tlut == 0xC000 ? rgba(e >> 8, e >> 8, e >> 8, e & 0xFF) : rgba(0, 0, 0, 255);
    }
    const uint32_t fmt = tile.fmt;
    if (fmt == 1 || fmt > 4) {
        return rgba(0, 0, 0, 255);
    }
    switch (tile.siz) {
    case 0:
        if (fmt == 2) {
            const uint32_t c = tile.palette << 4 | nibble;
            return rgba(c, c, c, c);
        }
        if (fmt == 3) {
            // The top 3 bits are intensity, scaled with rounding: 7 gives 255 and 3 gives 109. The
            // low bit is alpha.
            const uint32_t i = ((nibble >> 1) * 255 + 3) / 7;
            return rgba(i, i, i, (nibble & 1) * 255);
        }
        return rgba(nibble * 17, nibble * 17, nibble * 17, nibble * 17);
    case 1:
        if (fmt == 3) {
            // Intensity is in the high nibble and alpha in the low nibble, each times 17 so that
            // 15 becomes 255.
            return rgba((b0 >> 4) * 17, (b0 >> 4) * 17, (b0 >> 4) * 17, (b0 & 0xF) * 17);
        }
        return rgba(b0, b0, b0, b0);
    case 2:
        if (fmt == 0) {
            return rgba16(b0 << 8 | b1);
        }
        // Format 3 is intensity then alpha. Other 16-bit formats repeat both bytes across the
        // channels.
        return fmt == 3 ? rgba(b0, b0, b0, b1) : rgba(b0, b1, b0, b1);
    default:
        if (rgba32) {
            return rgba(b0, b1, byteAt(offset, 0x800), byteAt(offset + 1, 0x800));
        }
        // Outside 32-bit RGBA, the 32-bit texel at byte offset 4x gives an odd x its first two
        // bytes and an even x its next two.
        if (x & 1) {
            return rgba(b0, b1, b0, b1);
        }
        return rgba(byteAt(offset + 2, 0), byteAt(offset + 3, 0), byteAt(offset + 2, 0), byteAt(offset + 3, 0));
    }
}

TEST(TMEMDecode, EveryFormatSizeAndPaletteMatchesTheBitLayout) {
    // A fixed seed keeps the random TMEM, and so any failure, reproducible.
    std::mt19937 random(22);
    TMEM tmem;
    for (uint8_t &byte : tmem) {
        byte = uint8_t(random());
    }
    std::vector<uint32_t> decoded;
    Testing::forEachTileCase([&](const Testing::TileCase &c) {
        decodeTMEMTile(tmem, c.tile, c.width, c.height, c.tlut, decoded);
        EXPECT_EQ(decoded.size(), c.width * c.height);
        for (uint32_t y = 0; y < c.height; y++) {
            for (uint32_t x = 0; x < c.width; x++) {
                if (decoded[y * c.width + x] != referenceTexel(tmem, c.tile, x, y, c.tlut)) {
                    ADD_FAILURE() << c.describe() << " at " << x << "," << y;
                    // Returning false ends the checks of a case after its first wrong texel, so
                    // one fault does not flood the output.
                    return false;
                }
            }
        }
        return true;
    });
}

TEST(TMEMDecode, KnownTexels) {
    struct Case {
        uint8_t fmt, siz;
        uint8_t b0, b1;
        uint32_t expected;
    };
    // For example, 0xF8 0x00 as RGBA16 is full red with the alpha bit clear, IA4 0xE is intensity
    // 7 with alpha 0, IA8 0x5A gives 0x55 and 0xAA, and format 1 gives opaque black.
    const Case cases[] = {
        {0, 2, 0xFF, 0xFF, rgba(255, 255, 255, 255)}, {0, 2, 0xF8, 0x00, rgba(255, 0, 0, 0)},
        {0, 2, 0x00, 0x01, rgba(0, 0, 0, 255)},       {3, 0, 0xF0, 0, rgba(255, 255, 255, 255)},
        {3, 0, 0xE0, 0, rgba(255, 255, 255, 0)},      {3, 1, 0x5A, 0, rgba(0x55, 0x55, 0x55, 0xAA)},
        {3, 2, 0x80, 0x40, rgba(0x80, 0x80, 0x80, 0x40)}, {1, 2, 0x12, 0x34, rgba(0, 0, 0, 255)},
    };
    std::vector<uint32_t> decoded;
    for (const Case &c : cases) {
        TMEM tmem{};
        tmem[0] = c.b0;
        tmem[1] = c.b1;
        TileDescriptor tile;
        tile.fmt = c.fmt;
        tile.siz = c.siz;
        decodeTMEMTile(tmem, tile, 1, 1, 0, decoded);
        EXPECT_EQ(decoded[0], c.expected) << int(c.fmt) << " " << int(c.siz) << " " << int(c.b0);
    }
    TileDescriptor tile;
    // A width of 0 must give an empty result even with a nonzero height.
    decodeTMEMTile(TMEM{}, tile, 0, 4, 0, decoded);
    EXPECT_TRUE(decoded.empty());
}

// An image in emulated memory, loaded as a game would load it, decodes back to its texels.
TEST(TMEMDecode, LoadedImagesDecodeToTheirTexels) {
    std::mt19937 random(7);
    struct Case {
        LoadKind kind;
        uint8_t fmt, siz;
        uint32_t width, height;
        uint32_t tlut;
    };
    const Case cases[] = {
        {LoadKind::Tile, 0, 2, 32, 16, 0}, {LoadKind::Block, 0, 2, 16, 8, 0}, {LoadKind::Tile, 0, 3, 16, 8, 0},
        {LoadKind::Block, 0, 3, 16, 16, 0}, {LoadKind::Tile, 3, 1, 24, 10, 0}, {LoadKind::Tile, 4, 0, 32, 9, 0},
        {LoadKind::Block, 2, 0, 32, 8, 0x8000}, {LoadKind::Tile, 2, 1, 16, 8, 0xC000},
    };
    for (const Case &c : cases) {
        Testing::FakeRDRAM rdram(0x4000);
        const uint32_t bits = 4u << c.siz;
        const uint32_t imageBytes = c.width * c.height * bits / 8;
        for (uint32_t i = 0; i < imageBytes; i++) {
            rdram.put(0x100 + i, uint8_t(random()));
        }
        // A 256-entry palette at 0x2000.
        for (uint32_t i = 0; i < 256; i++) {
            rdram.put16(0x2000 + 2 * i, uint16_t(random()));
        }
        // Example: a 16-texel 32-bit RGBA row is 8 words, but each half holds only 4 of them, so
        // its line is 4.
        const uint32_t rowWords = c.width * bits / 64;
        TileDescriptor tile;
        tile.fmt = c.fmt;
        tile.siz = c.siz;
        tile.line = uint16_t(c.fmt == 0 && c.siz == 3 ? rowWords / 2 : rowWords);
        tile.palette = 0;
        TMEM tmem{};
        LoadOperation op;
        op.kind = c.kind;
        op.tile = tile;
        if (c.kind == LoadKind::Tile) {
            op.textureImage = {0x100, c.fmt, c.siz, uint16_t(c.width)};
            op.tile.lrs = uint16_t((c.width - 1) << 2);
            op.tile.lrt = uint16_t((c.height - 1) << 2);
        } else {
            // A block load reads the image as one row of 16-bit texels, as games do.
            const uint32_t texels16 = imageBytes / 2;
            op.textureImage = {0x100, c.fmt, 2, 1};
            op.tile.siz = 2;
            op.tile.fmt = c.fmt;
            op.tile.lrs = uint16_t(texels16 - 1);
            // dxt is 2048 divided by the row's words, rounded up. At 4 words a row it is 512, so
            // the accumulator reaches 2048 once every row.
            op.tile.lrt = uint16_t((2048 + rowWords - 1) / rowWords);
            op.tile.line = 0;
            if (c.fmt == 0 && c.siz == 3) {
                // 32-bit block loads keep their size so the halves split.
                op.textureImage.siz = 3;
                op.tile.siz = 3;
                // lrs counts 32-bit texels here. loadShape halves the span to words, so 16 x 16
                // texels gives 128 words, or 1024 bytes.
                op.tile.lrs = uint16_t(c.width * c.height - 1);
            }
        }
        applyLoad(op, rdram.view(), tmem);
        if (c.tlut != 0) {
            LoadOperation palette;
            palette.kind = LoadKind::TLUT;
            palette.textureImage = {0x2000, 0, 2, 256};
            // Word 256 is byte 2048, the start of the upper half; lrs 255 << 2 covers all 256
            // entries.
            palette.tile.tmem = 256;
            palette.tile.lrs = 255 << 2;
            applyLoad(palette, rdram.view(), tmem);
        }
        std::vector<uint32_t> decoded;
        // The original tile is decoded, not op.tile, because a block load changes its size and
        // line.
        decodeTMEMTile(tmem, tile, c.width, c.height, c.tlut, decoded);
        for (uint32_t y = 0; y < c.height; y++) {
            for (uint32_t x = 0; x < c.width; x++) {
                const uint32_t bitOffset = (y * c.width + x) * bits;
                const auto imageByte = [&](uint32_t i) { return rdram.view().consoleByte(0x100 + bitOffset / 8 + i); };
                uint32_t expected;
                const uint32_t v = bits == 4 ? (imageByte(0) >> (x & 1 ? 0 : 4)) & 0xF : imageByte(0);
                if (c.tlut != 0) {
                    // 4-bit indices move by 16 per palette. The palette is 0 here.
                    const uint32_t index = v + (bits == 4 ? tile.palette * 16u : 0u);
                    const uint32_t e = rdram.view().consoleByte(0x2000 + 2 * index) << 8 |
                                       rdram.view().consoleByte(0x2000 + 2 * index + 1);
                    expected = c.tlut == 0x8000 ? decodeRGBA16(uint16_t(e)) : decodeIA16(uint16_t(e));
                } else if (c.fmt == 0 && c.siz == 2) {
                    expected = decodeRGBA16(uint16_t(imageByte(0) << 8 | imageByte(1)));
                } else if (c.fmt == 0 && c.siz == 3) {
                    expected = rgba(imageByte(0), imageByte(1), imageByte(2), imageByte(3));
                } else if (c.fmt == 3) {
                    expected = rgba((v >> 4) * 17, (v >> 4) * 17, (v >> 4) * 17, (v & 0xF) * 17);
                } else {
                    expected = rgba(v * 17, v * 17, v * 17, v * 17);
                }
                ASSERT_EQ(decoded[y * c.width + x], expected)
                    << "fmt " << int(c.fmt) << " siz " << int(c.siz) << " at " << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace Lumira
