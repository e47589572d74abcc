// Which TMEM words hold texels loaded from a framebuffer the renderer drew, and which tile
// copy holds that rectangle at output resolution, so draws can sample the copy instead of
// the low-resolution texels. Loads first discard what they overwrite, then loads from a
// tracked framebuffer add their range. Owned by the framebuffer tracking on the graphics
// thread; no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lumira {

// A rectangle of a framebuffer (whole pixels, right and bottom exclusive) that a load read.
struct FramebufferTile {
    uint32_t address = 0;
    uint8_t siz = 0;
    uint8_t fmt = 0;
    uint16_t padding = 0;
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    uint32_t lineWidth = 0;
    uint32_t ditherPattern = 0;

    bool isValid() const { return left < right && top < bottom; }
    uint64_t hash() const;
    bool operator==(const FramebufferTile &) const = default;
};
static_assert(sizeof(FramebufferTile) == 32);

struct TMEMRange {
    uint32_t tmemStart = 0; // TMEM words, end exclusive; the high half starts at word 256
    uint32_t tmemEnd = 0;
    FramebufferTile tile;
    uint64_t copyId = 0; // 0: none
    bool overlapsDrawn = false;
};

// What covers a tile's TMEM words: a tile copy (copyId 0: none) and how to read it.
struct TMEMTileSource {
    uint64_t copyId = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t lineWidth = 0;
    uint8_t siz = 0;
    uint8_t fmt = 0;
    bool reinterpret = false;
    bool overlapsDrawn = false;
};

class TMEMRanges {
public:
    // Appends the words [word & mask, + count) (a 32-bit RGBA load also the same range in
    // the high half); count is at most 512. The new entries' indices go to newEntries.
    void add(uint32_t framebufferAddress, uint32_t word, uint32_t count, uint32_t mask, bool rgba32,
             bool overlapsDrawn, std::vector<size_t> *newEntries = nullptr);
    // Forgets what a load of count words at word overwrites; mask is 255 or 511.
    void discard(uint32_t word, uint32_t count, uint32_t mask);
    void clearOverlaps();
    TMEMTileSource findTileCopy(uint32_t start, uint32_t end, uint32_t lineWidth, uint8_t siz, uint8_t fmt,
                                bool checkPalette, uint8_t palette) const;

    std::vector<TMEMRange> &entries() { return list; }
    const std::vector<TMEMRange> &entries() const { return list; }

private:
    void discardUnwrapped(uint32_t start, uint32_t end);

    std::vector<TMEMRange> list;
};

} // namespace Lumira
