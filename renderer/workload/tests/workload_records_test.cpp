/*
 * Unit tests pin down four workload records through worked values. FixedRect cases cover the null
 * and empty states, merging into an empty rect, disjoint intersection, edge queries with and
 * without their flag, inclusive containment and scaling. VI cases check framebuffer addresses for
 * each status value against origin, width and current line, and then output size and gamma.
 * VIHistory checks that a frame rate appears only after three equal durations. The Workload case
 * checks that an empty framebuffer pair is reused and which flags its draws set.
 */
#include <gtest/gtest.h>

#include "lumira/workload/fixed_rect.h"
#include "lumira/workload/vi.h"
#include "lumira/workload/workload.h"

namespace Lumira {
namespace {

TEST(FixedRectTest, EmptyNullIntersectionAndEdges) {
    FixedRect empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    // Merging into a default rect yields the merged rect itself; nothing of the empty starting
    // value is kept.
    empty.merge({8, 8, 40, 40});
    EXPECT_EQ(empty, FixedRect(8, 8, 40, 40));

    const FixedRect disjoint = FixedRect(0, 0, 40, 40).intersection({80, 80, 120, 120});
    // Intersecting disjoint rects does not give the default rect: it gives (80, 80, 40, 40), which
    // is null but not equal to FixedRect(). Only intersecting with that null rect gives
    // FixedRect().
    EXPECT_EQ(disjoint, FixedRect(80, 80, 40, 40));
    EXPECT_TRUE(disjoint.isNull());
    EXPECT_EQ(FixedRect(0, 0, 40, 40).intersection(disjoint), FixedRect());
    // Null and empty differ: (4, 4, 4, 8) is empty but not null.
    EXPECT_FALSE(FixedRect(4, 4, 4, 8).isNull());
    EXPECT_TRUE(FixedRect(4, 4, 4, 8).isEmpty());

    const FixedRect r(-1, 0, 5, 5);
    // On the same rect, the flag picks one of two results per edge: -1 or 0 for left, and 1 or 2
    // for right.
    EXPECT_EQ(r.left(false), -1);
    EXPECT_EQ(r.left(true), 0);
    EXPECT_EQ(r.right(true), 2);
    EXPECT_EQ(r.right(false), 1);
    EXPECT_TRUE(r.contains(5, 5));
    EXPECT_FALSE(r.contains(6, 5));
    EXPECT_EQ(FixedRect(1, 1, 5, 5).scaled(2.0f, 2.0f), FixedRect(0, 0, 16, 16));
}

TEST(VITest, FramebufferAddressAndOutputSize) {
    struct Case {
        uint32_t status, origin, width, currentLine;
        uint32_t address;
    };
    // Expected addresses step back from the origin by whole lines. 0x280 is 640 bytes, or 320
    // pixels of 2 bytes. 0x500 is 1280 bytes, which is two such lines or one line of 4-byte
    // pixels.
    const Case cases[] = {
        {0x2, 0x100280, 320, 0, 0x100000},     // 16-bit: one line back
        {0x42, 0x100280, 320, 1, 0xFFD80},     // interlaced odd field: two lines back
        {0x3, 0x100500, 320, 0, 0x100000},     // 32-bit lines are twice as long
        {0x1, 0x100280, 320, 0, 0x100280},     // reserved type: the origin itself
        {0x2, 0x200, 320, 0, 0x200},           // an origin inside the first line stays
    };
    for (const Case &c : cases) {
        VI vi;
        vi.status = c.status;
        vi.origin = c.origin;
        vi.width = c.width;
        vi.currentLine = c.currentLine;
        EXPECT_EQ(vi.framebufferAddress(), c.address) << std::hex << c.status << " " << c.origin;
    }

    VI vi;
    vi.status = 0x2;
    vi.width = 320;
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (37u << 16) | 511u;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    // Here the packed start and end halves differ by 640 horizontally and by 474 vertically; in
    // the next setup the vertical difference is 480.
    EXPECT_EQ(vi.outputSize(), (VI::Size{320, 240}));
    vi.vStart = (35u << 16) | 515u; // exactly 240 lines round to 244
    EXPECT_EQ(vi.outputSize(), (VI::Size{320, 244}));
    vi.yScale = 0;
    // A zero yScale gives zero in both dimensions, not just in height.
    EXPECT_EQ(vi.outputSize(), (VI::Size{0, 0}));
    EXPECT_EQ(vi.gamma(), 1.0f);
    vi.status |= 0x8;
    EXPECT_FLOAT_EQ(vi.gamma(), 1.0f / 2.2f);
}

TEST(VIHistoryTest, FrameRateNeedsThreeEqualDurations) {
    VIHistory history;
    EXPECT_EQ(history.frameRate(), 0u);
    const auto rateAfter = [&](std::initializer_list<uint32_t> durations) {
        for (uint32_t duration : durations) {
            history.pushFrameDuration(duration);
        }
        return history.frameRate();
    };
    // Each call pushes onto the same history, so the last three durations decide. 2,2,2 gives 30
    // and 1,1,1 gives 60, while any mix gives 0.
    EXPECT_EQ(rateAfter({2, 2, 2}), 30u);
    EXPECT_EQ(rateAfter({3}), 0u);
    EXPECT_EQ(rateAfter({2, 2}), 0u); // 3, 2, 2
    EXPECT_EQ(rateAfter({2}), 30u);
    EXPECT_EQ(rateAfter({1, 1, 1}), 60u);
    VI vi;
    vi.width = 320;
    history.push(vi, 320);
    EXPECT_EQ(history.current().vi.width, 320u);
}

TEST(WorkloadTest, PairsAreReusedWhileEmptyAndTrackWhatTheirDrawsDid) {
    Workload workload;
    workload.reset();
    EXPECT_EQ(workload.currentFramebufferPairIndex(), 0u);
    // The first call returns true. The second call, with another address, returns false, keeps the
    // count at 1 and overwrites the still-empty pair's colorAddress.
    EXPECT_TRUE(workload.addFramebufferPair(0x100000, 0, 2, 320, 0));
    EXPECT_FALSE(workload.addFramebufferPair(0x200000, 0, 2, 320, 0));
    EXPECT_EQ(workload.fbPairCount, 1u);
    FramebufferPair &pair = workload.currentFramebufferPair();
    EXPECT_EQ(pair.colorAddress, 0x200000u);

    pair.addProjection(0, ProjectionType::Rectangle);
    DrawCall fill;
    fill.otherModeHigh = 3u << 20;
    pair.addDrawCall(fill);
    EXPECT_TRUE(pair.fillRectanglesOnly);
    // A triangle projection whose draw sets a bit in the low mode word clears fillRectanglesOnly
    // and sets depthRead but not depthWrite.
    pair.addProjection(0, ProjectionType::Triangle);
    DrawCall depthTested;
    depthTested.otherModeLow = 1u << 4;
    pair.addDrawCall(depthTested);
    EXPECT_FALSE(pair.fillRectanglesOnly);
    EXPECT_TRUE(pair.depthRead);
    EXPECT_FALSE(pair.depthWrite);
    // Once the pair holds draws, adding again starts a new pair and returns true.
    EXPECT_TRUE(workload.addFramebufferPair(0x300000, 0, 2, 320, 0));

    EXPECT_TRUE(DrawAttributeChanges(2).test(33));
    EXPECT_TRUE(isUnitTextureStep(0x0400, 0xFC00));
    EXPECT_FALSE(isUnitTextureStep(0x0400, 0x0200));
    EXPECT_STREQ(drawAttributeName(15), "FillColor");
    EXPECT_STREQ(drawAttributeName(3), "Unknown");
}

} // namespace
} // namespace Lumira
