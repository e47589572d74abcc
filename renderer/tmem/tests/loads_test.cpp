/*
 * Drives applyLoad and loadFootprint over FakeRDRAM images. The tests cover row order with odd-row
 * swaps, the block line step, 32-bit RGBA splitting, repeated palette entries, skipped rows that
 * are overwritten anyway, empty and out-of-range loads, and the footprints used for tracking.
 */
#include <gtest/gtest.h>

#include "lumira/tmem/loads.h"
#include "tmem_fixture.h"

namespace Lumira {
namespace {

using Testing::FakeRDRAM;
using Testing::tileOf;

// The coordinates are set both on the tile and on the operation, and the image takes its format
// from the tile.
LoadOperation load(LoadKind kind, uint32_t address, uint8_t siz, uint16_t width, TileDescriptor tile, uint16_t uls,
                   uint16_t ult, uint16_t lrs, uint16_t lrt) {
    LoadOperation op;
    op.kind = kind;
    op.textureImage = {address, tile.fmt, siz, width};
    tile.uls = uls;
    tile.ult = ult;
    tile.lrs = lrs;
    tile.lrt = lrt;
    op.tile = tile;
    op.uls = uls;
    op.ult = ult;
    op.lrs = lrs;
    op.lrt = lrt;
    return op;
}


FakeRDRAM countingRDRAM() {
    FakeRDRAM rdram(0x10000);
    for (uint32_t i = 0; i < 0x10000; i++) {
        // Since 7 is odd, i * 7 + 1 differs for any 256 consecutive addresses, so a wrong byte
        // shows which address it came from.
        rdram.put(i, uint8_t(i * 7 + 1));
    }
    return rdram;
}

TEST(TMEMLoads, TileRowsLandInConsoleOrderWithOddRowsSwapped) {
    const FakeRDRAM rdram = countingRDRAM();
    TMEM tmem{};
    // 8 x 2 texels of 16 bits from an image 8 texels wide; line 2 words.
    applyLoad(load(LoadKind::Tile, 0x100, 2, 8, tileOf(0, 2, 2, 0), 0, 0, 7 << 2, 1 << 2), rdram.view(), tmem);
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(tmem[i], uint8_t((0x100 + i) * 7 + 1)) << i;
        EXPECT_EQ(tmem[16 + (i ^ 4)], uint8_t((0x110 + i) * 7 + 1)) << i;
    }
    EXPECT_EQ(tmem[32], 0);
}

TEST(TMEMLoads, BlockLineStepSwapsAndAdvancesWords) {
    const FakeRDRAM rdram = countingRDRAM();
    // With dxt 0 the words fill TMEM contiguously. With dxt 2048 every word crosses a line, so
    // each next word moves one extra word on and flips the swap: word 1 is at 16 swapped and word
    // 2 at 32 unswapped.
    for (uint16_t dxt : {0, 2048}) {
        TMEM tmem{};
        // 16 texels of 16 bits: four words; line 1 word.
        applyLoad(load(LoadKind::Block, 0x200, 2, 16, tileOf(0, 2, 1, 0), 0, 0, 15, dxt), rdram.view(), tmem);
        uint32_t t = 0;
        for (uint32_t word = 0; word < 4; word++) {
            const bool swapped = dxt == 2048 && (word & 1);
            for (uint32_t i = 0; i < 8; i++) {
                EXPECT_EQ(tmem[(t + i) ^ (swapped ? 4 : 0)], uint8_t((0x200 + word * 8 + i) * 7 + 1))
                    << "dxt " << dxt << " word " << word;
            }
            t += dxt == 2048 ? 16 : 8;
        }
    }
}

TEST(TMEMLoads, RGBA32SplitsTexelsAcrossHalves) {
    FakeRDRAM rdram(64);
    const uint8_t texels[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    for (uint32_t i = 0; i < 8; i++) {
        rdram.put(i, texels[i]);
    }
    TMEM tmem{};
    // Tile word 4 is byte 32. Two 32-bit texels put 4 bytes in each half, so byte 36 must stay 0.
    applyLoad(load(LoadKind::Tile, 0, 3, 2, tileOf(0, 3, 1, 4), 0, 0, 1 << 2, 0), rdram.view(), tmem);
    const uint8_t low[4] = {0x11, 0x22, 0x55, 0x66};
    const uint8_t high[4] = {0x33, 0x44, 0x77, 0x88};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(tmem[32 + i], low[i]);
        EXPECT_EQ(tmem[0x800 + 32 + i], high[i]);
    }
    EXPECT_EQ(tmem[36], 0);
}

TEST(TMEMLoads, PaletteEntriesRepeatFourTimes) {
    FakeRDRAM rdram(256);
    for (uint32_t i = 0; i < 16; i++) {
        rdram.put16(0x40 + 2 * i, uint16_t(0x1000 * (i & 0xF) + 0x0100 + i));
    }
    TMEM tmem{};
    applyLoad(load(LoadKind::TLUT, 0x40, 2, 16, tileOf(0, 0, 0, 256), 0, 0, 15 << 2, 0), rdram.view(), tmem);
    // Each entry is written high byte first, four times over its 8 bytes. 16 entries fill bytes
    // 2048 to 2175, so byte 2176 stays 0.
    for (uint32_t i = 0; i < 16; i++) {
        const uint16_t entry = uint16_t(0x1000 * i + 0x0100 + i);
        for (uint32_t k = 0; k < 4; k++) {
            EXPECT_EQ(tmem[2048 + i * 8 + 2 * k], entry >> 8);
            EXPECT_EQ(tmem[2048 + i * 8 + 2 * k + 1], entry & 0xFF);
        }
    }
    EXPECT_EQ(tmem[2176], 0);
}

// A plain copy that writes every row, for the rules that skip rows nobody can see.
TMEM everyRowCopy(const FakeRDRAM &rdram, uint32_t address, uint32_t rowBytesInImage, uint32_t words, uint32_t rows,
                  uint32_t line, uint32_t tmemWord) {
    TMEM tmem{};
    for (uint32_t row = 0; row < rows; row++) {
        // This reference skips no rows: it wraps at 0xFFF and swaps odd rows just as applyLoad
        // does.
        const uint32_t x = (row & 1) ? 4 : 0;
        for (uint32_t w = 0; w < words; w++) {
            const uint32_t t = (tmemWord * 8 + row * line * 8 + w * 8) & 0xFFF;
            for (uint32_t i = 0; i < 8; i++) {
                tmem[(t + i) ^ x] = rdram.view().consoleByte(address + row * rowBytesInImage + w * 8 + i);
            }
        }
    }
    return tmem;
}

TEST(TMEMLoads, RowsThatLaterRowsOverwriteNeedNotBeCopied) {
    const FakeRDRAM rdram = countingRDRAM();
    struct Case {
        uint16_t line;
        uint16_t rows;
    };
    // Line 0: every row lands on the same words. Line 4 with 200 rows: TMEM holds 128.
    for (const Case c : {Case{0, 1}, Case{0, 3}, Case{0, 64}, Case{4, 200}, Case{4, 129}}) {
        TMEM tmem{};
        applyLoad(load(LoadKind::Tile, 0, 2, 16, tileOf(0, 2, c.line, 0), 0, 0, 15 << 2, uint16_t((c.rows - 1) << 2)),
                  rdram.view(), tmem);
        EXPECT_EQ(tmem, everyRowCopy(rdram, 0, 32, 4, c.rows, c.line, 0)) << c.line << " " << c.rows;
    }
}

TEST(TMEMLoads, EmptyAndOutOfMemoryLoads) {
    FakeRDRAM rdram(64);
    for (uint32_t i = 0; i < 64; i++) {
        rdram.put(i, 0xAB);
    }
    TMEM tmem{};
    // Lower-right t above upper-left t: no rows.
    applyLoad(load(LoadKind::Tile, 0, 2, 8, tileOf(0, 2, 2, 0), 0, 8, 7 << 2, 0), rdram.view(), tmem);
    EXPECT_EQ(tmem, TMEM{});
    // Reaches past the committed 64 bytes: the bytes beyond read as zero.
    applyLoad(load(LoadKind::Block, 48, 2, 16, tileOf(0, 2, 0, 0), 0, 0, 15, 0), rdram.view(), tmem);
    for (uint32_t i = 0; i < 32; i++) {
        EXPECT_EQ(tmem[i], i < 16 ? 0xAB : 0) << i;
    }
    // An image near the top of the address space wraps nothing into TMEM.
    applyLoad(load(LoadKind::Block, 0xFFFFFFF8u, 2, 16, tileOf(0, 2, 0, 0), 0, 0, 15, 0), rdram.view(), tmem);
    EXPECT_EQ(tmem[0], 0);
    // A block lrs of 2048 or more is rejected, as is lrs below uls, while a zero-width TLUT load
    // is allowed.
    EXPECT_FALSE(isValidLoad(LoadKind::Block, 0, 2048));
    EXPECT_FALSE(isValidLoad(LoadKind::Tile, 8, 4));
    EXPECT_TRUE(isValidLoad(LoadKind::TLUT, 0, 0));
}

TEST(TMEMLoads, FootprintsForTracking) {
    struct Case {
        LoadOperation op;
        uint32_t start, end, words, mask, lineTexels, rows;
    };
    const Case cases[] = {
        // 16 x 4 texels of 16 bits from a 32-texel-wide image at (4, 2); line 4.
        {load(LoadKind::Tile, 0x1000, 2, 32, tileOf(0, 2, 4, 8), 4 << 2, 2 << 2, 19 << 2, 5 << 2), 0x1000 + 8 + 128,
         0x1000 + 8 + 128 + 3 * 64 + 32, (3 * 32 + 32) / 8, 511, 16, 4},
        {load(LoadKind::Block, 0x2000, 2, 1, tileOf(0, 2, 0, 0), 0, 0, 63, 0), 0x2000, 0x2000 + 128, 16, 511, 0, 0},
        {load(LoadKind::TLUT, 0x3000, 2, 1, tileOf(0, 0, 0, 256), 0, 0, 255 << 2, 0), 0x3000, 0x3000 + 512, 256, 511,
         0, 0},
        {load(LoadKind::Tile, 0x4000, 3, 8, tileOf(0, 3, 2, 0), 0, 0, 7 << 2, 1 << 2), 0x4000, 0x4000 + 32 + 16 + 8 * 2,
         (16 + 4 * 4) / 8, 255, 8, 2},
    };
    for (const Case &c : cases) {
        const LoadFootprint f = loadFootprint(c.op);
        EXPECT_EQ(f.rdramStart, c.start);
        EXPECT_EQ(f.rdramEnd, c.end);
        EXPECT_EQ(f.tmemWords, c.words);
        EXPECT_EQ(f.tmemMask, c.mask);
        EXPECT_EQ(f.lineTexels, c.lineTexels);
        EXPECT_EQ(f.rows, c.rows);
    }
}

} // namespace
} // namespace Lumira
