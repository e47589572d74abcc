// Framebuffer pairs against the tracked framebuffers: closing a pair records what it drew,
// loads from drawn framebuffers become tile copies, and framebuffers the CPU rewrote are
// forgotten before the next list reads them.
#include <algorithm>

#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

// Records that a pair drew rowWidth pixels of each row of the framebuffer.
void markDrawn(FramebufferManager &manager, Framebuffer &fb, uint32_t rowWidth, uint8_t kind, uint64_t timestamp,
               uint32_t modifiedKind, const FixedRect &region) {
    // The drawn row width over the framebuffer's full height, in 64 bits, then clamped to fit the
    // 32-bit counters.
    const uint64_t bytes = uint64_t(Framebuffer::rowBytes(rowWidth, fb.siz)) * fb.height;
    const uint32_t clamped = uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
    // drawnBytes only grows.
    fb.drawnBytes = std::max(fb.drawnBytes, clamped);
    // Saturating subtraction: 100 changed bytes minus 60 drawn leaves 40; 30 minus 50 gives 0.
    fb.changedBytes = fb.changedBytes > clamped ? fb.changedBytes - clamped : 0;
    fb.kind = kind;
    fb.timestamp = timestamp;
    fb.modifiedKind = modifiedKind;
    fb.modifiedRegion.merge(region);
    // The end is clamped so flagOverlapping gets a 32-bit end even near the top of the address
    // space.
    const uint64_t end = std::min<uint64_t>(uint64_t(fb.addressStart) + bytes, UINT32_MAX);
    manager.flagOverlapping(fb, fb.addressStart, uint32_t(end));
}

// The bytes of an image a pair has drawn so far.
bool drawnRangeOverlaps(uint32_t address, uint32_t width, uint8_t siz, const FixedRect &drawn, uint32_t start,
                        uint32_t end) {
    if (drawn.isEmpty()) {
        return false;
    }
    // Covers every row from the image start down to the drawn rect's bottom; a negative bottom
    // gives 0 rows. The overlap test is half-open on both ranges.
    const uint64_t bytes = uint64_t(Framebuffer::rowBytes(width, siz)) * uint32_t(std::max(drawn.bottom(true), 0));
    return start < address + bytes && address < end;
}

} // namespace

void State::closeFramebufferPair(uint32_t reason) {
    // Flushes first so the last draw lands in the pair being closed. The change flags then make
    // the next draw open a new pair, even when no pair is open.
    flushAttributes();
    rdp.colorImageChanged = true;
    rdp.depthImageChanged = true;
    Workload &current = workload();
    if (current.fbPairCount == 0) {
        return;
    }
    const uint32_t index = current.fbPairCount - 1;
    FramebufferPair &pair = current.fbPairs[index];
    // A closed pair keeps its first end reason, so closing it again changes nothing else.
    if (pair.endReason != 0) {
        return;
    }
    pair.endReason = reason;
    current.closedPairCount = current.fbPairCount;
    // A pair with no color width is closed, but no framebuffer is marked.
    if (pair.colorWidth == 0) {
        return;
    }
    const std::optional<ResolvedFramebufferPair> resolved = resolveFramebufferPair(pair, framebufferManager);
    if (!resolved) {
        return;
    }
    Framebuffer &color = *resolved->colorFramebuffer;
    // The flags are read and then cleared, so each width, size or overlap change is charged to one
    // pair only.
    pair.colorChanged = color.widthChanged || color.sizChanged || color.overlapped;
    color.clearChangeFlags();
    color.addRgbDitherCounts(pair.rgbDitherCounts);
    Framebuffer *depth = resolved->depthFramebuffer;
    if (depth != nullptr) {
        pair.depthChanged = depth->widthChanged || depth->sizChanged || depth->overlapped;
        depth->clearChangeFlags();
        color.hasDepth = true;
        if (index > 0) {
            FramebufferPair &previous = current.fbPairs[index - 1];
            if (previous.fillRectanglesOnly && previous.colorPixelSize == 2 && previous.colorAddress == pair.depthAddress) {
                previous.flags |= 1;
            }
        }
    }
    pair.framebufferDependency = pair.colorChanged || pair.depthChanged;
    // Color and depth share one write timestamp.
    const uint64_t timestamp = framebufferManager.nextWriteTimestamp();
    markDrawn(framebufferManager, color, resolved->colorWidth, pair.colorFormat, timestamp, 1, pair.drawColorRect);
    // Depth counts as drawn only when the pair wrote it and a depth width was resolved.
    if (depth != nullptr && pair.depthWrite && resolved->depthWidth != 0) {
        markDrawn(framebufferManager, *depth, resolved->depthWidth, DepthFramebufferKind, timestamp, 2,
                  pair.drawDepthRect);
    }
    if (pair.framebufferDependency) {
        rdp.tmemRanges.clearOverlaps();
    }
}

void State::trackTextureLoad(LoadKind kind, const LoadFootprint &footprint) {
    const uint32_t start = footprint.rdramStart, end = footprint.rdramEnd;
    // TLUT loads and empty or inverted ranges are not tracked.
    if (kind == LoadKind::TLUT || end <= start) {
        return;
    }
    Workload &current = workload();
    if (current.fbPairCount > 0) {
        const FramebufferPair &pair = current.currentFramebufferPair();
        // An open pair whose drawn bytes the load reads is closed first. Depth is checked only
        // when the pair reads or writes it, using the color width and 2-byte pixels.
        if (pair.endReason == 0) {
            if (drawnRangeOverlaps(pair.colorAddress, pair.colorWidth, pair.colorPixelSize, pair.drawColorRect, start,
                                   end)) {
                closeFramebufferPair(uint32_t(PairEndReason::SamplesColor));
            } else if ((pair.depthRead || pair.depthWrite) &&
                       drawnRangeOverlaps(pair.depthAddress, pair.colorWidth, 2, pair.drawDepthRect, start, end)) {
                closeFramebufferPair(uint32_t(PairEndReason::SamplesDepth));
            }
        }
    }
    const Framebuffer *fb = framebufferManager.findMostRecentContaining(start, end);
    // Loads from RAM that no tracked framebuffer has drawn stay plain loads.
    if (fb == nullptr || fb->drawnBytes == 0) {
        return;
    }
    const std::optional<FramebufferTile> tile =
        framebufferManager.makeFramebufferTile(*fb, start, end, footprint.lineTexels, footprint.rows);
    if (!tile) {
        return;
    }
    // The copy id is looked up by the tile's width and height.
    const uint64_t copyId = framebufferManager.findTileCopyId(tile->right - tile->left, tile->bottom - tile->top);
    pendingOperations.push_back({FramebufferOperationKind::TileCopy, fb->addressStart, fb->width, copyId, *tile});
    std::vector<size_t> added;
    // Only the entries this call adds get the tile and copy id; the indices come back through
    // added.
    rdp.tmemRanges.add(fb->addressStart, footprint.tmemWord, footprint.tmemWords, footprint.tmemMask,
                       footprint.rgba32, true, &added);
    for (size_t entry : added) {
        rdp.tmemRanges.entries()[entry].tile = *tile;
        rdp.tmemRanges.entries()[entry].copyId = copyId;
    }
    // The copy must come after what was drawn so far and before the next draw: the next
    // draw starts a pair, which takes the copy.
    closeFramebufferPair(uint32_t(PairEndReason::SamplesColor));
}

void State::movePendingOperations(FramebufferPair &pair) {
    // Appended in the order queued, then cleared, so each operation goes to exactly one pair.
    pair.operations.insert(pair.operations.end(), pendingOperations.begin(), pendingOperations.end());
    pendingOperations.clear();
}

void State::checkFramebuffersInRAM() {
    // Runs once after each finishFramebufferTracking, which sets the flag.
    if (!checkRAMBeforeList) {
        return;
    }
    checkRAMBeforeList = false;
    // Framebuffers whose RAM differs from the end-of-frame hash are collected and then discarded.
    framebufferManager.checkRAMChanges({rdram, rdramSize}, changedFramebuffers, false);
    framebufferManager.discardFramebuffers(changedFramebuffers);
}

void State::finishFramebufferTracking() {
    // RAM is hashed before startFrame, so the next check compares against this frame's end.
    framebufferManager.hashRAM({rdram, rdramSize});
    framebufferManager.startFrame();
    framebufferManager.resetTracking();
    pendingOperations.clear();
    // Copy ids are handed out again next frame: TMEM words must not keep naming them.
    rdp.tmemRanges.entries().clear();
    checkRAMBeforeList = true;
}

} // namespace Lumira
