/*
 * Records which TMEM word spans hold framebuffer copies, so that a later tile read can be matched
 * back to a copy. add appends one span, or two for 32-bit RGBA, whose second sits 256 words higher
 * in the upper half. discard trims or splits every span a load overwrites and drops the tile
 * description of any span it only partly covers. findTileCopy walks the list for a span that
 * covers the whole read, and collects the overlapsDrawn flags of the spans it passes;
 * clearOverlaps resets those flags.
 */
#include "lumira/tmem/ranges.h"

#include <algorithm>

#include <xxhash.h>

namespace Lumira {

namespace {

// Spans are half-open, so touching spans such as [0, 8) and [8, 16) do not intersect.
bool intersects(const TMEMRange &entry, uint32_t start, uint32_t end) {
    return entry.tmemStart < end && entry.tmemEnd > start;
}

// A 16-bit colour image read back as depth, or the reverse, keeps its bits.
bool needsReinterpret(const FramebufferTile &tile, uint8_t siz, uint8_t fmt) {
    // With both sides 16-bit, equal formats need no reinterpretation, and neither do formats 0 and
    // 5 in either order. At other sizes, an 8-bit stored copy or any change of format needs it.
    if (siz == 2 && tile.siz == 2) {
        const bool colorDepthPair = (fmt == 0 && tile.fmt == 5) || (fmt == 5 && tile.fmt == 0);
        return fmt != tile.fmt && !colorDepthPair;
    }
    return tile.siz == 1 || fmt != tile.fmt;
}

} // namespace

uint64_t FramebufferTile::hash() const {
    // The padding is zeroed in a copy, so two tiles with equal fields hash the same whatever their
    // padding bytes hold.
    FramebufferTile copy = *this;
    copy.padding = 0;
    return XXH3_64bits(&copy, sizeof(copy));
}

void TMEMRanges::add(uint32_t framebufferAddress, uint32_t word, uint32_t count, uint32_t mask, bool rgba32,
                     bool overlapsDrawn, std::vector<size_t> *newEntries) {
    // Capped at 512 words, the whole of TMEM in 8-byte words; the end is start + count without the
    // mask, so it can pass mask + 1.
    count = std::min<uint32_t>(count, 512);
    const uint32_t start = word & mask;
    TMEMRange entry;
    entry.tile.address = framebufferAddress;
    entry.overlapsDrawn = overlapsDrawn;
    if (newEntries != nullptr) {
        newEntries->clear();
    }
    // Example: word 10, count 4, rgba32 gives spans [10, 14) and [266, 270), and newEntries
    // receives both indices.
    for (uint32_t offset : {0u, 256u}) {
        if (offset != 0 && !rgba32) {
            break;
        }
        entry.tmemStart = start + offset;
        entry.tmemEnd = start + count + offset;
        list.push_back(entry);
        if (newEntries != nullptr) {
            newEntries->push_back(list.size() - 1);
        }
    }
}

// A span that runs past mask + 1 is cut in two. With mask 511, word 500 and count 20 it becomes
// [500, 512) and [0, 8); the min keeps the wrapped part from reaching back past start.
void TMEMRanges::discard(uint32_t word, uint32_t count, uint32_t mask) {
    const uint32_t size = mask + 1;
    const uint32_t start = word & mask;
    const uint32_t end = start + count;
    if (end > size) {
        discardUnwrapped(start, size);
        discardUnwrapped(0, std::min(end - size, start));
        return;
    }
    discardUnwrapped(start, end);
}

void TMEMRanges::discardUnwrapped(uint32_t start, uint32_t end) {
    if (start >= end) {
        return;
    }
    // Split-off tails are gathered here and appended after the loop, since growing list inside the
    // range-for would invalidate its iterators.
    std::vector<TMEMRange> appended;
    for (TMEMRange &entry : list) {
        if (!intersects(entry, start, end)) {
            continue;
        }
        if (entry.tmemStart >= start && entry.tmemEnd <= end) {
            entry.tmemEnd = entry.tmemStart; // removed below
            continue;
        }
        // A span that is only partly overwritten keeps what is left of it, but its tile
        // description is reset to a default FramebufferTile.
        entry.tile = FramebufferTile();
        if (entry.tmemStart > start) {
            entry.tmemStart = end;
        } else if (entry.tmemEnd < end) {
            entry.tmemEnd = start;
        } else {
            if (entry.tmemEnd != end) {
                TMEMRange tail = entry;
                tail.tmemStart = end;
                appended.push_back(tail);
            }
            entry.tmemEnd = start;
        }
    }
    list.insert(list.end(), appended.begin(), appended.end());
    // Every span left empty, whether fully covered or cut down to nothing, is erased here.
    std::erase_if(list, [](const TMEMRange &entry) { return entry.tmemStart >= entry.tmemEnd; });
}

void TMEMRanges::clearOverlaps() {
    for (TMEMRange &entry : list) {
        entry.overlapsDrawn = false;
    }
}

TMEMTileSource TMEMRanges::findTileCopy(uint32_t start, uint32_t end, uint32_t lineWidth, uint8_t siz, uint8_t fmt,
                                        bool checkPalette, uint8_t palette) const {
    const bool rgba32 = fmt == 0 && siz == 3;
    TMEMTileSource result;
    // Entries are tried in list order and the first one that covers [start, end) decides the
    // result. overlapsDrawn collects only the entries visited before that return.
    for (const TMEMRange &entry : list) {
        result.overlapsDrawn |= entry.overlapsDrawn && intersects(entry, start, end);
        if (!entry.tile.isValid() || entry.tmemStart > start || end > entry.tmemEnd) {
            continue;
        }
        const FramebufferTile &tile = entry.tile;
        bool reinterpret = needsReinterpret(tile, siz, fmt);
        uint32_t width = tile.right - tile.left;
        if (lineWidth != tile.lineWidth || siz != tile.siz) {
            // A size change is accepted only when the line widths scale by the same power of two.
            // Example: a stored 8-bit copy with lineWidth 64, read as 16-bit with lineWidth 128,
            // doubles its width.
            if (tile.lineWidth < lineWidth && tile.siz < siz && lineWidth == tile.lineWidth << (siz - tile.siz)) {
                width <<= siz - tile.siz;
            } else if (siz < tile.siz && lineWidth < tile.lineWidth &&
                       tile.lineWidth == lineWidth << (tile.siz - siz)) {
                width >>= tile.siz - siz;
            } else {
                return result;
            }
            reinterpret = true;
        }
        if (rgba32) {
            // A 32-bit RGBA read also needs the matching upper-half span of the same copy, exactly
            // 256 words higher at both ends.
            const bool upperHalf = std::any_of(list.begin(), list.end(), [&](const TMEMRange &other) {
                return other.copyId == entry.copyId && other.tmemStart == entry.tmemStart + 256 &&
                       other.tmemEnd == entry.tmemEnd + 256;
            });
            if (!upperHalf) {
                return result;
            }
        }
        result.copyId = entry.copyId;
        result.width = width;
        result.height = tile.bottom - tile.top;
        result.lineWidth = tile.lineWidth;
        result.siz = tile.siz;
        result.fmt = tile.fmt;
        result.reinterpret = reinterpret;
        return result;
    }
    if (checkPalette && !result.overlapsDrawn) {
        // The whole upper half is checked by default. A 32-bit RGBA read checks the span 256 words
        // up, and a 4-bit read checks only its 16-word palette, so palette 3 gives [304, 320).
        uint32_t paletteStart = 256, paletteEnd = 512;
        if (rgba32) {
            paletteStart = start + 256;
            paletteEnd = end + 256;
        } else if (siz == 0) {
            paletteStart = palette * 16u + 256;
            paletteEnd = paletteStart + 16;
        }
        result.overlapsDrawn = std::any_of(list.begin(), list.end(), [&](const TMEMRange &entry) {
            return entry.overlapsDrawn && intersects(entry, paletteStart, paletteEnd);
        });
    }
    return result;
}

} // namespace Lumira
