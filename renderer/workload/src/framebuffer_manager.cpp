/*
 * Tracks framebuffers in RDRAM, keyed by start address. get creates or resizes the entry for each
 * draw target, and resolveFramebufferPair calls it for a pair's color and depth images. Lookups
 * find the newest framebuffer overlapping a byte range, and makeFramebufferTile maps a load's byte
 * range onto a texel rectangle of that framebuffer. Hashes over each framebuffer's drawnBytes,
 * stored by hashRAM, let checkRAMChanges report framebuffers whose memory changed since.
 * findTileCopyId recycles copy ids whose frameTag differs from the current one.
 */
#include "lumira/workload/framebuffer_manager.h"

#include <xxhash.h>

#include <algorithm>

#include "lumira/workload/framebuffer_operation.h"
#include "lumira/workload/workload.h"

namespace Lumira {

// Returns the index (0-3) of the most counted dither mode. On a tie the lower index wins, and
// all-zero counts give 0.
uint32_t Framebuffer::dominantDitherPattern() const {
    uint32_t best = 0;
    for (uint32_t i = 1; i < 4; i++) {
        if (rgbDitherCounts[i] > rgbDitherCounts[best]) {
            best = i;
        }
    }
    return best;
}

void Framebuffer::addRgbDitherCounts(const uint32_t counts[4]) {
    for (uint32_t i = 0; i < 4; i++) {
        rgbDitherCounts[i] += counts[i];
    }
}

void Framebuffer::clearModifiedRegion() {
    modifiedKind = 0;
    modifiedRegion.reset();
}

// The entry is default-constructed on first use. A change of width or pixel size restarts the
// height and initialized rows, because the old row layout no longer applies; otherwise the height
// only grows to the tallest seen. The end address is computed in 64 bits and clamped to
// UINT32_MAX, so a framebuffer near the top of the address space cannot wrap around.
Framebuffer &FramebufferManager::get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height) {
    Framebuffer &fb = framebuffers[address];
    fb.widthChanged = fb.width != width;
    fb.sizChanged = fb.siz != siz;
    if (fb.widthChanged || fb.sizChanged) {
        fb.maxHeight = height;
        fb.initializedRows = 0;
    } else {
        fb.maxHeight = std::max(fb.maxHeight, height);
    }
    fb.height = fb.maxHeight;
    fb.siz = siz;
    fb.width = width;
    fb.addressStart = address;
    const uint64_t end = uint64_t(address) + uint64_t(fb.rowBytes()) * fb.height;
    fb.addressEnd = uint32_t(std::min<uint64_t>(end, UINT32_MAX));
    return fb;
}

Framebuffer *FramebufferManager::find(uint32_t address) {
    const auto it = framebuffers.find(address);
    return it == framebuffers.end() ? nullptr : &it->second;
}

// Of the framebuffers whose range test passes, returns the one with the largest timestamp. Because
// the comparison is >=, a later map entry (higher address) wins a tie. Returns null when none
// match.
Framebuffer *FramebufferManager::findMostRecentContaining(uint32_t start, uint32_t end) {
    Framebuffer *found = nullptr;
    for (auto &[address, fb] : framebuffers) {
        if (fb.contains(start, end) && (found == nullptr || fb.timestamp >= found->timestamp)) {
            found = &fb;
        }
    }
    return found;
}

void FramebufferManager::flagOverlapping(const Framebuffer &framebuffer, uint32_t start, uint32_t end) {
    for (auto &[address, fb] : framebuffers) {
        if (&fb != &framebuffer && fb.contains(start, end)) {
            fb.overlapped = true;
        }
    }
}

std::optional<FramebufferTile> FramebufferManager::makeFramebufferTile(const Framebuffer &fb, uint32_t start,
                                                                       uint32_t end, uint32_t lineWidth,
                                                                       uint32_t rows) const {
    const uint32_t rb = fb.rowBytes();
    // Bytes per pixel from siz: 1 gives 1, 2 gives 2 and 3 gives 4, while siz 0 gives 0 and is
    // rejected just below.
    const uint32_t pb = (1u << fb.siz) >> 1;
    const uint32_t fs = fb.addressStart;
    if (rb == 0 || pb == 0 || fb.height == 0) {
        return std::nullopt;
    }
    // Whole rows forward until the load's first byte lies inside the framebuffer.
    uint64_t a = start;
    if (a < fs) {
        // Rounds the gap up to whole rows. For example, with fs 0x1000, start 0xF00 and rb 640,
        // the 256-byte gap becomes 640 and a = 0x1180.
        a += uint64_t(fs - a + rb - 1) / rb * rb;
    }
    if (a >= fb.addressEnd || a >= end) {
        return std::nullopt;
    }
    const uint32_t off = uint32_t(a - fs);
    // A load that starts partway into a pixel cannot be expressed as a texel rectangle.
    if (off % pb != 0) {
        return std::nullopt;
    }
    const uint32_t endOff = std::min(fb.addressEnd, end) - fs;
    const uint32_t rowsToEnd = (endOff + rb - 1) / rb;
    const uint32_t col = off % rb;
    const uint32_t top = off / rb;
    const uint32_t texelsPerPixel = fb.siz == 0 ? 2 : 1;
    const uint32_t left = col / pb * texelsPerPixel;
    // With no line width given, the tile runs to the end of the row. For example, with rb 640, pb
    // 2 and col 100, left is 50 and right is 50 + 270 = 320.
    uint32_t right = lineWidth != 0 ? left + lineWidth : (col / pb + (rb - col) / pb) * texelsPerPixel;
    uint32_t bottom;
    if (rows != 0) {
        bottom = top + rows;
    } else {
        // Counts the whole rows the load spans, at least one. A load that starts mid-row and
        // covers more than one row is not a rectangle, so it is rejected.
        const uint32_t covered = std::max<uint32_t>(1, uint32_t((end - a) / rb));
        if (col != 0 && covered > 1) {
            return std::nullopt;
        }
        bottom = top + covered;
    }
    right = std::min(right, fb.width);
    // The tile is clipped to the framebuffer's width and height, and to the last row the range
    // actually reaches.
    bottom = std::min({bottom, fb.height, rowsToEnd});
    if (top >= bottom || left >= right) {
        return std::nullopt;
    }
    FramebufferTile tile;
    tile.address = fb.addressStart;
    tile.siz = fb.siz;
    tile.fmt = fb.kind;
    tile.left = left;
    tile.top = top;
    tile.right = right;
    tile.bottom = bottom;
    tile.lineWidth = lineWidth != 0 ? lineWidth : right - left;
    tile.ditherPattern = fb.dominantDitherPattern();
    return tile;
}

// Both sizes are rounded up to multiples of 32 (0 becomes 32, 33 becomes 64). Only ids not tagged
// with the current frameTag can be reused. In id order, the first one already large enough wins;
// otherwise the first reusable id is taken and resized. If every id is in use this frame, a new id
// one past the largest is added. The chosen entry is retagged so it cannot be handed out again
// this frame.
uint64_t FramebufferManager::findTileCopyId(uint32_t width, uint32_t height) {
    const auto roundUp = [](uint32_t x) { return x == 0 ? 32 : ((x - 1) & ~31u) + 32; };
    const uint32_t w = roundUp(width), h = roundUp(height);
    auto chosen = tileCopyIds.end();
    for (auto it = tileCopyIds.begin(); it != tileCopyIds.end(); ++it) {
        const TileCopyId &entry = it->second;
        if (entry.frameTag == frameTag) {
            continue;
        }
        if (roundUp(entry.width) >= w && roundUp(entry.height) >= h) {
            chosen = it;
            break;
        }
        if (chosen == tileCopyIds.end()) {
            chosen = it;
        }
    }
    if (chosen == tileCopyIds.end()) {
        const uint64_t id = tileCopyIds.empty() ? 1 : tileCopyIds.rbegin()->first + 1;
        chosen = tileCopyIds.emplace(id, TileCopyId()).first;
    }
    chosen->second = {width, height, frameTag};
    return chosen->first;
}

// Returns nothing for an empty draw rectangle. The color height is the drawn rectangle's bottom
// edge, so a framebuffer grows only to the rows actually drawn. The depth framebuffer takes the
// color width and height with siz 2, and is marked as depth on every call.
std::optional<ResolvedFramebufferPair> resolveFramebufferPair(const FramebufferPair &pair,
                                                              FramebufferManager &manager) {
    if (pair.drawColorRect.isEmpty()) {
        return std::nullopt;
    }
    // One row or less: only as far as the rectangle's right edge.
    const auto widthOf = [&](const FixedRect &rect) {
        const int32_t width = pair.colorWidth;
        // For example, with colorWidth 320: a rectangle with bottom 1 and right 100 gives 100,
        // while bottom 2 gives 320. A negative right edge clamps to 0.
        return uint32_t(rect.bottom(true) <= 1 ? std::max(std::min(width, rect.right(true)), 0) : width);
    };
    ResolvedFramebufferPair out;
    out.colorHeight = uint32_t(std::max(pair.drawColorRect.bottom(true), 0));
    out.colorWidth = widthOf(pair.drawColorRect);
    out.colorFramebuffer = &manager.get(pair.colorAddress, pair.colorPixelSize, pair.colorWidth, out.colorHeight);
    if (pair.depthRead || pair.depthWrite) {
        if (!pair.drawDepthRect.isEmpty()) {
            out.depthWidth = widthOf(pair.drawDepthRect);
        }
        out.depthFramebuffer = &manager.get(pair.depthAddress, 2, pair.colorWidth, out.colorHeight);
        out.depthFramebuffer->kind = DepthFramebufferKind;
    }
    out.colorTop = pair.drawColorRect.top(false);
    out.colorBottom = pair.drawColorRect.bottom(true);
    if (out.depthWidth != 0) {
        out.depthTop = pair.drawDepthRect.top(false);
        out.depthBottom = pair.drawDepthRect.bottom(true);
    }
    return out;
}

// A start past RDRAM hashes an empty buffer, so its hash stays equal across calls. Otherwise the
// size is clipped to the end of RDRAM.
uint64_t hashRDRAM(const RDRAMView &rdram, uint32_t address, uint32_t size) {
    if (address >= rdram.size) {
        return XXH3_64bits(nullptr, 0);
    }
    return XXH3_64bits(rdram.data + address, std::min(size, rdram.size - address));
}

// With storeHashes false, the stored hash is kept, so later calls report the same framebuffer
// again until it is stored.
void FramebufferManager::checkRAMChanges(const RDRAMView &rdram, std::vector<uint32_t> &changed, bool storeHashes) {
    changed.clear();
    for (auto &[address, fb] : framebuffers) {
        if (fb.drawnBytes == 0) {
            continue;
        }
        const uint64_t hash = hashRDRAM(rdram, fb.addressStart, fb.drawnBytes);
        if (hash != fb.ramHash) {
            changed.push_back(address);
            if (storeHashes) {
                fb.ramHash = hash;
            }
        }
    }
}

void FramebufferManager::hashRAM(const RDRAMView &rdram) {
    for (auto &[address, fb] : framebuffers) {
        if (fb.maxHeight != 0 && fb.drawnBytes != 0) {
            fb.ramHash = hashRDRAM(rdram, fb.addressStart, fb.drawnBytes);
        }
    }
}

void FramebufferManager::discardFramebuffers(const std::vector<uint32_t> &addresses) {
    for (uint32_t address : addresses) {
        framebuffers.erase(address);
    }
}

// Once maxHeight is 0, the next get sets the height from the new frame's draws alone, because it
// takes the maximum with maxHeight.
void FramebufferManager::resetTracking() {
    for (auto &[address, fb] : framebuffers) {
        fb.maxHeight = 0;
        std::fill(std::begin(fb.rgbDitherCounts), std::end(fb.rgbDitherCounts), 0u);
    }
}

// Any code outside the listed reasons falls through to the default text.
const char *pairEndReasonText(uint32_t reason) {
    switch (PairEndReason(reason)) {
    case PairEndReason::SamplesColor:
        return "The next framebuffer pair samples from this color image.";
    case PairEndReason::SamplesDepth:
        return "The next framebuffer pair samples from this depth image.";
    case PairEndReason::ColorChanged:
        return "The color image was changed.";
    case PairEndReason::DepthChanged:
        return "The depth image was changed.";
    case PairEndReason::FrameSubmitted:
        return "All display lists were processed.";
    default:
        return "No valid reason provided.";
    }
}

} // namespace Lumira
