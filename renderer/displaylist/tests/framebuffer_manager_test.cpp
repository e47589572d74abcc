// Framebuffer bookkeeping: which rectangle of a framebuffer a load reads, copy ids, and the
// RDRAM hashes that tell whether the CPU rewrote a framebuffer.
#include <gtest/gtest.h>

#include <vector>

#include "lumira/workload/framebuffer_manager.h"
#include "lumira/workload/workload.h"

namespace Lumira {
namespace {

// A 320x240 framebuffer with 2-byte pixels starts here in every test below.
constexpr uint32_t Address = 0x1000;
constexpr uint32_t RowBytes = 640; // 320 16-bit pixels

TEST(FramebufferManagerTest, LoadsMapOntoFramebufferRectangles) {
    FramebufferManager manager;
    manager.get(Address, 2, 320, 240);
    const Framebuffer &fb = *manager.find(Address);
    struct Case {
        const char *name;
        uint32_t start, end, lineWidth, rows;
        bool valid;
        uint32_t left, top, right, bottom;
    };
    // 8 rows of 640 bytes plus 16 bytes, which is pixel (8, 8).
    const uint32_t at88 = Address + 8 * RowBytes + 16;
    const Case cases[] = {
        {"tile load of 32x32 at (8, 8)", at88, at88 + 31 * RowBytes + 64, 32, 32, true, 8, 8, 40, 40},
        {"start two rows early moves down whole rows", Address - 2 * RowBytes + 16, Address + 64, 16, 1, true, 8, 0, 24, 1},
        {"half a pixel in", at88 + 1, at88 + 64, 32, 1, false, 0, 0, 0, 0},
        {"one-row block runs to the row's end", at88, at88 + 64, 0, 0, true, 8, 8, 320, 9},
        {"multi-row block off a row start", at88, at88 + 3 * RowBytes, 0, 0, false, 0, 0, 0, 0},
        {"multi-row block from a row start", Address + 4 * RowBytes, Address + 7 * RowBytes, 0, 0, true, 0, 4, 320, 7},
        {"line past the width is cut", Address + 600, Address + 664, 64, 1, true, 300, 0, 320, 1},
        {"rows past the height are cut", Address + 238 * RowBytes, Address + 240 * RowBytes, 32, 8, true, 0, 238, 32, 240},
        {"after the framebuffer", Address + 240 * RowBytes, Address + 241 * RowBytes, 32, 1, false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FramebufferTile> tile = manager.makeFramebufferTile(fb, c.start, c.end, c.lineWidth, c.rows);
        ASSERT_EQ(tile.has_value(), c.valid);
        if (tile) {
            EXPECT_EQ(tile->address, Address);
            EXPECT_EQ((std::array{tile->left, tile->top, tile->right, tile->bottom}),
                      (std::array{c.left, c.top, c.right, c.bottom}));
            // Block loads carry no width of their own, so the tile's lineWidth is expected to be
            // its rectangle width.
            EXPECT_EQ(tile->lineWidth, c.lineWidth != 0 ? c.lineWidth : c.right - c.left);
        }
    }
}

TEST(FramebufferManagerTest, CopyIdsAreUniquePerFrameAndReusedAcrossFrames) {
    FramebufferManager manager;
    // Within a frame each request takes a new id. After startFrame the earlier ids can be handed
    // out again.
    EXPECT_EQ(manager.findTileCopyId(64, 32), 1u);
    EXPECT_EQ(manager.findTileCopyId(64, 32), 2u);
    manager.startFrame();
    // A request that fits an id's size takes it before a smaller one.
    manager.tileCopyIds[1].width = 16;
    EXPECT_EQ(manager.findTileCopyId(60, 30), 2u);
    EXPECT_EQ(manager.findTileCopyId(60, 30), 1u);
    // Frames of three copies of ever larger sizes never need more than three ids.
    for (uint32_t frame = 0; frame < 100; frame++) {
        manager.startFrame();
        for (uint32_t i = 0; i < 3; i++) {
            manager.findTileCopyId(32 + frame * 8, 16 + i);
        }
    }
    EXPECT_EQ(manager.tileCopyIds.size(), 3u);
}

TEST(FramebufferManagerTest, TracksSizesRecencyAndOverlaps) {
    FramebufferManager manager;
    Framebuffer &first = manager.get(Address, 2, 320, 100);
    first.timestamp = manager.nextWriteTimestamp();
    first.initializedRows = 50;
    // The same address and width keeps the larger height, 100, and the 50 filled rows.
    EXPECT_EQ(manager.get(Address, 2, 320, 60).height, 100u);
    EXPECT_EQ(manager.find(Address)->initializedRows, 50u);
    // A new width starts the height over and forgets the filled rows.
    Framebuffer &resized = manager.get(Address, 2, 160, 60);
    EXPECT_TRUE(resized.widthChanged);
    EXPECT_EQ(resized.height, 60u);
    EXPECT_EQ(resized.initializedRows, 0u);
    // The new width of 160 pixels at 2 bytes for 60 rows is 19200 bytes, which is 320 * 60.
    EXPECT_EQ(resized.addressEnd, Address + 320 * 60);

    Framebuffer &inside = manager.get(Address + 320, 2, 160, 10);
    inside.timestamp = manager.nextWriteTimestamp();
    // Address + 400 lies in both framebuffers, and the newer timestamp wins. Address itself lies
    // only in the first. Address + 320 * 60 is the first's addressEnd, so nothing contains it.
    EXPECT_EQ(manager.findMostRecentContaining(Address + 400, Address + 404), manager.find(Address + 320));
    EXPECT_EQ(manager.findMostRecentContaining(Address, Address + 4), manager.find(Address));
    EXPECT_EQ(manager.findMostRecentContaining(Address + 320 * 60, Address + 320 * 61), nullptr);
    // Framebuffers overlapping the range are flagged, but not the framebuffer passed in.
    manager.flagOverlapping(inside, Address + 320, Address + 640);
    EXPECT_TRUE(manager.find(Address)->overlapped);
    EXPECT_FALSE(manager.find(Address + 320)->overlapped);
}

TEST(FramebufferManagerTest, RAMHashesSeeCPUWritesAndStayInMemory) {
    std::vector<uint8_t> memory(0x4000, 0);
    const RDRAMView rdram{memory.data(), uint32_t(memory.size())};
    FramebufferManager manager;
    Framebuffer &fb = manager.get(0x1000, 2, 320, 10);
    // 6400 bytes from 0x1000 end at 0x2900. The same count from 0x3800 would reach 0x5100, past
    // the 0x4000 bytes of memory.
    fb.drawnBytes = 320 * 2 * 10;
    // Runs past the end of memory: hashed up to the end only.
    Framebuffer &tail = manager.get(0x3800, 2, 320, 10);
    tail.drawnBytes = 320 * 2 * 10;
    // hashRAM records the hashes, and each checkRAMChanges compares against them. Only a changed
    // byte inside a drawn range lists that framebuffer's address. Discarding drops only the listed
    // one.
    manager.hashRAM(rdram);
    std::vector<uint32_t> changed;
    manager.checkRAMChanges(rdram, changed, false);
    EXPECT_TRUE(changed.empty());
    memory[0x1000 + 100] = 7;
    manager.checkRAMChanges(rdram, changed, false);
    EXPECT_EQ(changed, std::vector<uint32_t>{0x1000});
    manager.discardFramebuffers(changed);
    EXPECT_EQ(manager.find(0x1000), nullptr);
    EXPECT_NE(manager.find(0x3800), nullptr);
}

TEST(FramebufferManagerTest, PairsResolveToTheRowsAndWidthsTheyDrew) {
    // Rectangles in quarter pixels, edges inclusive as the draws merge them.
    struct Case {
        const char *name;
        FixedRect color, depth;
        bool depthWrite;
        uint32_t height, colorWidth, depthWidth;
        int32_t colorTop, colorBottom, depthTop, depthBottom;
    };
    const Case cases[] = {
        {"first row only, up to x = 100", {0, 0, 400, 4}, {}, false, 1, 100, 0, 0, 1, 0, 0},
        {"two rows", {0, 0, 400, 8}, {}, false, 2, 320, 0, 0, 2, 0, 0},
        {"depth drawn", {0, 40, 1280, 400}, {0, 80, 1280, 200}, true, 100, 320, 320, 10, 100, 20, 50},
        {"depth used, nothing drawn into it", {0, 40, 1280, 400}, {}, true, 100, 320, 0, 10, 100, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FramebufferManager manager;
        FramebufferPair pair;
        pair.colorAddress = Address;
        pair.colorPixelSize = 2;
        pair.colorWidth = 320;
        pair.depthAddress = 0x40000;
        pair.depthWrite = c.depthWrite;
        pair.drawColorRect = c.color;
        pair.drawDepthRect = c.depth;
        const std::optional<ResolvedFramebufferPair> r = resolveFramebufferPair(pair, manager);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->colorHeight, c.height);
        EXPECT_EQ(r->colorWidth, c.colorWidth);
        EXPECT_EQ(r->depthWidth, c.depthWidth);
        EXPECT_EQ((std::array{r->colorTop, r->colorBottom, r->depthTop, r->depthBottom}),
                  (std::array{c.colorTop, c.colorBottom, c.depthTop, c.depthBottom}));
        EXPECT_EQ(r->colorFramebuffer, manager.find(Address));
        // A depth framebuffer is looked up only when the pair writes depth.
        ASSERT_EQ(r->depthFramebuffer != nullptr, c.depthWrite);
        if (c.depthWrite) {
            // Looked up at the colour image's size, and marked as depth.
            EXPECT_EQ(r->depthFramebuffer->width, 320u);
            EXPECT_EQ(r->depthFramebuffer->height, c.height);
            EXPECT_EQ(r->depthFramebuffer->kind, DepthFramebufferKind);
        }
    }
    FramebufferManager manager;
    FramebufferPair empty;
    empty.colorWidth = 320;
    // A pair that only has a width resolves to nothing and leaves the manager without
    // framebuffers.
    EXPECT_FALSE(resolveFramebufferPair(empty, manager).has_value());
    EXPECT_TRUE(manager.framebuffers.empty());
}

} // namespace
} // namespace Lumira
