// Framebuffer pairs against the tracked framebuffers, through hand-built F3DEX2 lists: what
// a closed pair records, loads from drawn framebuffers becoming tile copies, and
// framebuffers the CPU rewrote being forgotten.
#include <gtest/gtest.h>

#include "display_list_fixture.h"

namespace Lumira {
namespace {

using namespace testing;
using gbi::field;

constexpr uint32_t First = 0x80000;
constexpr uint32_t Second = 0xC0000;
constexpr uint32_t Width = 320;

class FramebufferPairsTest : public DisplayListTest, public ::testing::Test {
protected:
    // Fills rows 0-19 of the first image.
    void fillFirst(ListWriter &w) {
        w.add(gbi::colorImage(2, Width), First)
            .add(gbi::scissor(0, 0), gbi::scissorLow(Width * 4, 240 * 4))
            .add(gbi::cycleType(), gbi::cycle(3))
            .add(gbi::FillColor, 0xF801F801u)
            .add(gbi::fillRectHigh((Width - 1) << 2, 19 << 2), gbi::rectLow(0, 0));
    }

    // Loads 16x4 texels of the first image from (4, 2) and draws them into the second;
    // without the load, draws what TMEM holds.
    void sampleFirst(ListWriter &w, bool load = true) {
        const uint32_t tile = 0xF5000000u | field(0, 21, 3) | field(2, 19, 2) | field(4, 9, 9);
        w.add(gbi::colorImage(2, Width), Second)
            .add(gbi::cycleType(), gbi::cycle(1 << 0))
            .add(0xFD000000u | field(0, 21, 3) | field(2, 19, 2) | field(Width - 1, 0, 12), First);
        if (load) {
            w.add(tile, field(7, 24, 3))
                .add(0xF4000000u | field(4 << 2, 12, 12) | field(2 << 2, 0, 12),
                     field(7, 24, 3) | field(19 << 2, 12, 12) | field(5 << 2, 0, 12));
        }
        w.add(tile, 0)
            .add(0xF2000000u | field(4 << 2, 12, 12) | field(2 << 2, 0, 12),
                 field(0, 24, 3) | field(19 << 2, 12, 12) | field(5 << 2, 0, 12))
            .add(gbi::texRectHigh(40 << 2, 40 << 2), gbi::rectLow(24 << 2, 36 << 2))
            .add(0xE1000000u, field(4 << 5, 16, 16) | field(2 << 5, 0, 16))
            .add(0xF1000000u, 0x04000400);
    }

    const Workload &runFrame(bool fill, bool sample, bool load = true) {
        ListWriter w = list();
        if (fill) {
            fillFirst(w);
        }
        if (sample) {
            sampleFirst(w, load);
        }
        w.add(gbi::FullSync, 0).add(gbi::EndDL, 0);
        output.published.clear();
        runTask(ListAddress);
        EXPECT_EQ(output.published.size(), 1u);
        return output.published.back();
    }
};

TEST_F(FramebufferPairsTest, ClosedPairsRecordWhatTheyDrew) {
    const Workload &workload = runFrame(true, false);
    ASSERT_EQ(workload.fbPairCount, 1u);
    EXPECT_EQ(workload.fbPairs[0].endReason, uint32_t(PairEndReason::FrameSubmitted));
    const Framebuffer *fb = state.framebufferManager.find(First);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb->width, Width);
    EXPECT_EQ(fb->drawnBytes, Width * 2 * 20);
    EXPECT_EQ(fb->modifiedKind, 1u);
    // Closing again changes nothing.
    const uint64_t timestamp = fb->timestamp;
    state.closeFramebufferPair(uint32_t(PairEndReason::ColorChanged));
    EXPECT_EQ(state.framebufferManager.find(First)->timestamp, timestamp);
    EXPECT_STREQ(pairEndReasonText(5), "All display lists were processed.");
    EXPECT_STREQ(pairEndReasonText(9), "No valid reason provided.");
}

TEST_F(FramebufferPairsTest, LoadsFromDrawnFramebuffersBecomeTileCopies) {
    // In the same frame: the load closes the pair drawing the image it reads.
    const Workload &same = runFrame(true, true);
    ASSERT_EQ(same.fbPairCount, 2u);
    EXPECT_EQ(same.fbPairs[0].endReason, uint32_t(PairEndReason::SamplesColor));
    ASSERT_EQ(same.fbPairs[1].operations.size(), 1u);
    const FramebufferOperation &copy = same.fbPairs[1].operations[0];
    EXPECT_EQ(copy.address, First);
    EXPECT_EQ((std::array{copy.tile.left, copy.tile.top, copy.tile.right, copy.tile.bottom}),
              (std::array{4u, 2u, 20u, 6u}));
    ASSERT_EQ(same.drawData.textureTiles.size(), 1u);
    EXPECT_EQ(same.drawData.textureTiles[0].copyId, copy.copyId);
    // The next frame reuses the workload's records.
    const uint64_t copyId = copy.copyId;

    // In a later frame, from what the earlier frame drew; the copy id is reused.
    const Workload &later = runFrame(false, true);
    ASSERT_EQ(later.fbPairCount, 1u);
    ASSERT_EQ(later.fbPairs[0].operations.size(), 1u);
    EXPECT_EQ(later.fbPairs[0].operations[0].copyId, copyId);
    // TMEM left as the last frame loaded it names no copy: its id is handed out anew.
    const Workload &unloaded = runFrame(false, true, false);
    ASSERT_EQ(unloaded.drawData.textureTiles.size(), 1u);
    EXPECT_EQ(unloaded.drawData.textureTiles[0].copyId, 0u);

    // Once the CPU writes into the framebuffer, loads read RDRAM again.
    rdram[First + 100] ^= 0xFF;
    const Workload &rewritten = runFrame(false, true);
    ASSERT_EQ(rewritten.fbPairCount, 1u);
    EXPECT_TRUE(rewritten.fbPairs[0].operations.empty());
    EXPECT_EQ(rewritten.drawData.textureTiles[0].copyId, 0u);
    EXPECT_EQ(state.framebufferManager.find(First), nullptr);
}

} // namespace
} // namespace Lumira
