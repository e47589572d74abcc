// Which RDRAM ranges hold framebuffers the renderer drew, which was drawn last, and whether
// the CPU changed their bytes since. The display-list State keeps one: pairs register what
// they drew when they close, texture loads from a drawn framebuffer become tile copies
// (copy ids handed out here), and before each list the RAM check drops framebuffers the
// game overwrote. Plain bookkeeping, no GPU handles; one thread, no lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "lumira/tmem/loads.h"
#include "lumira/tmem/ranges.h"
#include "lumira/workload/fixed_rect.h"

namespace Lumira {

// Format value of a framebuffer last drawn as a depth image.
constexpr uint8_t DepthFramebufferKind = 5;

struct Framebuffer {
    uint32_t addressStart = 0;
    uint32_t addressEnd = 0; // exclusive
    uint8_t siz = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxHeight = 0;
    uint32_t initializedRows = 0;
    FixedRect modifiedRegion;
    uint8_t kind = 0;
    uint32_t modifiedKind = 0;
    uint64_t timestamp = 0;
    uint32_t changedBytes = 0;
    uint32_t drawnBytes = 0;
    uint64_t ramHash = 0;
    uint32_t rgbDitherCounts[4] = {};
    bool widthChanged = false;
    bool sizChanged = false;
    bool overlapped = false;
    bool hasDepth = false;

    static uint32_t rowBytes(uint32_t width, uint8_t siz) { return (width << siz) >> 1; }
    uint32_t rowBytes() const { return rowBytes(width, siz); }
    bool contains(uint32_t start, uint32_t end) const { return start < addressEnd && addressStart < end; }
    uint32_t dominantDitherPattern() const;
    void clearChangeFlags() { widthChanged = sizChanged = overlapped = false; }
    void addRgbDitherCounts(const uint32_t counts[4]);
    void clearModifiedRegion();
};

// A copy id and the size it was last asked for, in console pixels.
struct TileCopyId {
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t frameTag = 0;
};

class FramebufferManager {
public:
    // The framebuffer at address, made when missing, with its size for this frame.
    Framebuffer &get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height);
    Framebuffer *find(uint32_t address);
    // The most recently drawn framebuffer holding any byte of [start, end).
    Framebuffer *findMostRecentContaining(uint32_t start, uint32_t end);
    void flagOverlapping(const Framebuffer &framebuffer, uint32_t start, uint32_t end);
    uint64_t nextWriteTimestamp() { return ++writeTimestamp; }
    // The rectangle of the framebuffer that a load of [start, end) reads; none when the
    // load does not start on a pixel, covers no pixel, or is a multi-row block that does not
    // start a row. lineWidth and rows: the load's texels per row and rows, 0 for none.
    std::optional<FramebufferTile> makeFramebufferTile(const Framebuffer &framebuffer, uint32_t start, uint32_t end,
                                                       uint32_t lineWidth, uint32_t rows) const;
    // A copy id for a tile copy of width x height, never handed out twice in a frame. Ids
    // unused this frame are reused, the ones already big enough first, so the set of ids
    // never grows past the most copies one frame made.
    uint64_t findTileCopyId(uint32_t width, uint32_t height);
    // The framebuffers whose bytes in RDRAM no longer hash as stored; with storeHashes the
    // new hashes are kept.
    void checkRAMChanges(const RDRAMView &rdram, std::vector<uint32_t> &changed, bool storeHashes);
    // Stores the hash of what each drawn framebuffer holds in RDRAM now.
    void hashRAM(const RDRAMView &rdram);
    void discardFramebuffers(const std::vector<uint32_t> &addresses);
    void startFrame() { frameTag++; }
    void resetTracking();

    std::unordered_map<uint32_t, Framebuffer> framebuffers;
    std::map<uint64_t, TileCopyId> tileCopyIds;
    uint64_t frameTag = 0;
    uint64_t writeTimestamp = 0;
};

struct FramebufferPair;

// What a pair's draws reach: rows and widths of its colour and depth images, the
// framebuffer records standing for them, and the rows its rectangles cover.
struct ResolvedFramebufferPair {
    uint32_t colorHeight = 0;
    uint32_t colorWidth = 0;
    uint32_t depthWidth = 0; // 0: depth is not written back
    Framebuffer *colorFramebuffer = nullptr;
    Framebuffer *depthFramebuffer = nullptr;
    int32_t colorTop = 0;
    int32_t colorBottom = 0;
    int32_t depthTop = 0;
    int32_t depthBottom = 0;
};

// Resolves a pair against the manager's framebuffers (made or resized by `get`); none
// when the pair drew nothing into its colour image.
std::optional<ResolvedFramebufferPair> resolveFramebufferPair(const FramebufferPair &pair,
                                                              FramebufferManager &manager);

// XXH3 of RDRAM [address, address + size), cut at the committed memory.
uint64_t hashRDRAM(const RDRAMView &rdram, uint32_t address, uint32_t size);

} // namespace Lumira
