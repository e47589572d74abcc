/*
 * Tests for TMEMRanges: ranges are added, then cut by discards, and lookups must find framebuffer
 * tile copies only while their TMEM bytes are intact. Expectations are compared as start/end spans
 * in entry order.
 */
#include <gtest/gtest.h>

#include "lumira/tmem/ranges.h"

namespace Lumira {
namespace {

// The address is fixed; only the size, format and line width vary per test, and a tile built here
// counts as valid.
FramebufferTile tileOf(uint8_t siz, uint8_t fmt, uint32_t width, uint32_t height, uint32_t lineWidth) {
    FramebufferTile tile;
    tile.address = 0x100000;
    tile.siz = siz;
    tile.fmt = fmt;
    tile.right = width;
    tile.bottom = height;
    tile.lineWidth = lineWidth;
    return tile;
}

struct Span {
    uint32_t start, end;
    bool operator==(const Span &) const = default;
};

std::vector<Span> spans(const TMEMRanges &ranges) {
    std::vector<Span> out;
    for (const TMEMRange &entry : ranges.entries()) {
        out.push_back({entry.tmemStart, entry.tmemEnd});
    }
    return out;
}

// Discarding [150, 250) from [100, 400) keeps the head in place and appends the tail after the
// untouched [20, 30). Every entry's tile must then be invalid.
TEST(TMEMRanges, DiscardCutsAndSplits) {
    TMEMRanges ranges;
    std::vector<size_t> added;
    ranges.add(0x100000, 100, 300, 511, false, false, &added);
    ranges.add(0x100000, 20, 10, 511, false, false);
    ranges.entries()[added[0]].tile = tileOf(2, 0, 32, 32, 32);
    ranges.discard(150, 100, 511);
    EXPECT_EQ(spans(ranges), (std::vector<Span>{{100, 150}, {20, 30}, {250, 400}}));
    for (const TMEMRange &entry : ranges.entries()) {
        EXPECT_FALSE(entry.tile.isValid());
    }

    TMEMRanges wrapped;
    wrapped.add(0, 500, 12, 511, false, false);
    wrapped.add(0, 0, 8, 511, false, false);
    wrapped.add(0, 8, 8, 511, false, false);
    // 500 + 20 passes 511, so the discard wraps to cover [0, 8) as well, leaving only the third
    // range.
    wrapped.discard(500, 20, 511);
    EXPECT_EQ(spans(wrapped), (std::vector<Span>{{8, 16}}));
}

TEST(TMEMRanges, LookupFindsCoveringCopies) {
    TMEMRanges ranges;
    std::vector<size_t> added;
    ranges.add(0x100000, 0, 64, 255, true, false, &added);
    // This add yields two entries, and both get the same tile and copy id.
    ASSERT_EQ(added.size(), 2u);
    for (size_t index : added) {
        ranges.entries()[index].tile = tileOf(3, 0, 16, 8, 16);
        ranges.entries()[index].copyId = 9;
    }
    EXPECT_EQ(ranges.findTileCopy(0, 64, 16, 3, 0, false, 0).copyId, 9u);
    // Cutting 4 bytes at 264 damages the entry at 256, so the same lookup no longer finds copy 9.
    ranges.discard(256 + 8, 4, 511);
    EXPECT_EQ(ranges.findTileCopy(0, 64, 16, 3, 0, false, 0).copyId, 0u);

    TMEMRanges sixteen;
    sixteen.add(0x100000, 0, 32, 511, false, false, &added);
    sixteen.entries()[added[0]].tile = tileOf(2, 0, 32, 4, 32);
    sixteen.entries()[added[0]].copyId = 3;
    const TMEMTileSource asDepth = sixteen.findTileCopy(0, 32, 32, 2, 5, false, 0);
    EXPECT_EQ(asDepth.copyId, 3u);
    EXPECT_FALSE(asDepth.reinterpret);
    // Read as 8-bit texels: twice the texels per line, reinterpreted.
    const TMEMTileSource asBytes = sixteen.findTileCopy(0, 32, 64, 3, 0, false, 0);
    // Doubling the texels per line matches no copy, so the lookup gives id 0.
    EXPECT_EQ(asBytes.copyId, 0u);
    const TMEMTileSource as8 = sixteen.findTileCopy(0, 32, 16, 1, 2, false, 0);
    EXPECT_EQ(as8.copyId, 3u);
    EXPECT_TRUE(as8.reinterpret);
    EXPECT_EQ(as8.width, 16u);
}

TEST(TMEMRanges, PaletteOverlapsDrawnRows) {
    TMEMRanges ranges;
    ranges.add(0x100000, 304, 16, 511, false, true);
    const TMEMTileSource source = ranges.findTileCopy(0, 32, 16, 0, 2, true, 3);
    EXPECT_EQ(source.copyId, 0u);
    EXPECT_TRUE(source.overlapsDrawn);
    EXPECT_FALSE(ranges.findTileCopy(0, 32, 16, 0, 2, true, 4).overlapsDrawn);
    // The overlap flag stays set until clearOverlaps, even for the lookup that reported it.
    ranges.clearOverlaps();
    EXPECT_FALSE(ranges.findTileCopy(0, 32, 16, 0, 2, true, 3).overlapsDrawn);
}

} // namespace
} // namespace Lumira
