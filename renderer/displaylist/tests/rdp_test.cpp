/*
 * Drives the RDP state directly, or through a short display list, and checks the draw calls,
 * framebuffer pairs, attribute change flags and tile fields it records. The fixture starts each
 * test with a 320-wide 16-bit colour image at 0x100000 and a 320 x 240 pixel scissor, so rectangle
 * coordinates below are in quarter pixels. Results are read from the State's current draw call and
 * from the tail of the current workload's draw data.
 */
#include <gtest/gtest.h>

#include "display_list_fixture.h"

namespace Lumira::testing {
namespace {

class RDPTest : public ::testing::Test, public DisplayListTest {
protected:
    RDPTest() {
        state.rdp.setColorImage(0, 2, 320, 0x100000);
        state.rdp.setScissor(0, 0, 0, 320 * 4, 240 * 4);
    }

    RDP &rdp = state.rdp;
    const DrawCall &last() const { return state.drawCall; }
    // The last six vertices, two coordinates each: the two triangles of the latest rectangle.
    std::vector<float> lastTexcoords() const {
        const std::vector<float> &all = output.current.drawData.texcoords;
        return {all.end() - 12, all.end()};
    }
};

TEST_F(RDPTest, FillRectangleEdgesFollowTheCycleType) {
    struct Case {
        CycleType cycle;
        FixedRect command;
        FixedRect drawn;
    };
    // Fill and Copy round the upper-left corner down to a whole pixel (5, 6 become 4, 4) and
    // extend the lower-right corner to its pixel's end (16 + 3 = 19); the other cycles keep the
    // command's edges.
    const Case cases[] = {
        {CycleType::Fill, {4, 4, 16, 16}, {4, 4, 19, 19}},
        {CycleType::Copy, {5, 6, 16, 16}, {4, 4, 19, 19}},
        {CycleType::OneCycle, {4, 4, 16, 16}, {4, 4, 16, 16}},
        {CycleType::TwoCycle, {5, 6, 17, 17}, {5, 6, 17, 17}},
    };
    for (const Case &c : cases) {
        // The cycle type sits at bit 20 of the high other-mode word.
        rdp.setOtherMode(uint32_t(c.cycle) << 20, 0);
        rdp.fillRect(c.command.ulx, c.command.uly, c.command.lrx, c.command.lry);
        EXPECT_EQ(last().rect, c.drawn) << int(c.cycle);
    }
    const uint32_t drawn = output.current.drawData.triangleCount();
    rdp.fillRect(16, 4, 4, 16); // lower-right left of upper-left: nothing at all
    EXPECT_EQ(output.current.drawData.triangleCount(), drawn);
}

TEST_F(RDPTest, TextureRectangleCoordinates) {
    // Copy mode: a step of 4.0 per pixel becomes 1.0.
    rdp.setOtherMode(uint32_t(CycleType::Copy) << 20, 0);
    // Lower-right 28, 12 grows to 31, 15, so the rectangle covers 8 x 4 pixels at one texel each:
    // s runs 0..8 and t runs 0..4.
    rdp.texRect(0, 0, 28, 12, 0, 0, 0, 4096, 1024, false);
    EXPECT_EQ(last().rectDsdx, 1024);
    EXPECT_EQ(last().rect, FixedRect(0, 0, 31, 15));
    EXPECT_EQ(lastTexcoords(), (std::vector<float>{0, 0, 8, 0, 0, 4, 8, 4, 8, 0, 0, 4}));
    EXPECT_EQ(last().tiles, (TileSelection{true, 0, 1}));

    // One cycle, flipped, starting at texel (2, 1), half a texel per pixel.
    rdp.setOtherMode(0, 0);
    // Tile 3; s and t start at 2 and 1 (written times 32) and step 0.5. Over 4 x 8 pixels,
    // flipped, s gains 8 x 0.5 = 4 and t gains 4 x 0.5 = 2, which are also the ranges recorded for
    // tile 3.
    rdp.texRect(0, 0, 16, 32, 3, 2 * 32, 1 * 32, 512, 512, true);
    // Top-right gets (s0, t1): s runs down the rectangle (8 pixels), t across (4).
    EXPECT_EQ(lastTexcoords(), (std::vector<float>{2, 1, 2, 3, 6, 1, 6, 3, 2, 3, 6, 1}));
    EXPECT_EQ(last().texcoordMin[3], (std::array<int32_t, 2>{2, 1}));
    EXPECT_EQ(last().texcoordMax[3], (std::array<int32_t, 2>{6, 3}));

    // A top edge inside a pixel starts t one pixel step later.
    rdp.texRect(0, 2, 16, 32, 0, 0, 0, 1024, 1024, false);
    EXPECT_EQ(lastTexcoords()[1], 1.0f);
}

TEST_F(RDPTest, LowerRightSnapsToANearScissorEdgeOnlyWhenEnabled) {
    rdp.setOtherMode(0, 0);
    // The scissor edge is 1280: 1277, three quarter-pixels short, snaps to it; 1272, eight short,
    // stays.
    rdp.fillRect(0, 0, 320 * 4 - 3, 100);
    EXPECT_EQ(last().rect.lrx, 1280);
    rdp.fillRect(0, 0, 320 * 4 - 8, 100);
    EXPECT_EQ(last().rect.lrx, 1272);
    state.options.rectFixRectLR = false;
    rdp.fillRect(0, 0, 320 * 4 - 3, 100);
    EXPECT_EQ(last().rect.lrx, 1277);
}

TEST_F(RDPTest, RectanglesOutsideTheScissorDrawButGrowNoRegion) {
    rdp.setScissor(0, 0, 0, 40, 40);
    rdp.setOtherMode(0, 0);
    // Wholly outside the 10-pixel scissor: the rectangle is counted as a draw call, but the pair's
    // draw region stays null.
    rdp.fillRect(80, 80, 120, 120);
    state.flushAttributes();
    const FramebufferPair &pair = output.current.fbPairs[0];
    EXPECT_EQ(pair.drawCallCount, 1u);
    EXPECT_TRUE(pair.drawColorRect.isNull());
    EXPECT_EQ(pair.scissorUnionRect, FixedRect(0, 0, 40, 40));
}

TEST_F(RDPTest, ImageChangesOpenFramebufferPairs) {
    rdp.setOtherMode(uint32_t(CycleType::Fill) << 20, 0);
    rdp.fillRect(0, 0, 8, 8);
    rdp.setColorImage(0, 2, 320, 0x100000); // the same image: no new pair
    rdp.fillRect(0, 0, 8, 8);
    rdp.setColorImage(0, 3, 64, 0x200000);
    rdp.fillRect(0, 0, 8, 8);
    state.flushAttributes();
    const Workload &workload = output.current;
    ASSERT_EQ(workload.fbPairCount, 2u);
    EXPECT_EQ(workload.fbPairs[0].drawCallCount, 2u);
    EXPECT_EQ(workload.fbPairs[1].colorAddress, 0x200000u);
    EXPECT_EQ(workload.fbPairs[1].colorPixelSize, 3);
    EXPECT_EQ(workload.fbPairs[1].drawCallCount, 1u);
}

TEST_F(RDPTest, StacksHoldSixteenEntriesAndPopsMarkTheirAttribute) {
    rdp.setFillColor(1);
    // Seventeen pushes stop at depth 16.
    for (int i = 0; i < 17; i++) {
        rdp.pushFillColor();
    }
    EXPECT_EQ(rdp.fillDepth, 16);
    rdp.setFillColor(2);
    // Nothing is flagged after setupDrawCall, so the flag checked below comes from the pop.
    state.setupDrawCall();
    rdp.popFillColor();
    EXPECT_TRUE(state.changes.test(uint32_t(DrawAttribute::FillColor)));
    EXPECT_EQ(rdp.fillColor(), 1u);
    while (rdp.fillDepth > 1) {
        rdp.popFillColor();
    }
    state.setupDrawCall();
    // At depth 1 a pop restores nothing and flags nothing.
    rdp.popFillColor();
    EXPECT_FALSE(state.changes.any());

    rdp.setCombine(0x1234);
    state.setupDrawCall();
    // Repeating the current combine word or other mode flags nothing.
    rdp.setCombine(0x1234);
    rdp.setOtherMode(rdp.otherMode.high, rdp.otherMode.low);
    EXPECT_FALSE(state.changes.any());
}

TEST_F(RDPTest, ScissorOriginsMoveEdgesByTheImageWidth) {
    RectAlignment alignment;
    alignment.leftOrigin = 1024;
    // Origin 1024 shifts the left edge by the image width in quarter pixels, 8 + 1280; with origin
    // 2048 and minX 10 the edge comes out as 10.
    rdp.setScissorAligned(0, 8, 0, 40, 40, alignment);
    EXPECT_EQ(rdp.scissor(), FixedRect(8 + 320 * 4, 0, 40, 40));
    alignment.leftOrigin = 2048;
    alignment.minX = 10;
    rdp.setScissorAligned(0, 8, 0, 40, 40, alignment);
    EXPECT_EQ(rdp.scissor(), FixedRect(10, 0, 40, 40));
}

TEST_F(RDPTest, CommandLengthsAndAddressMasks) {
    // Lengths are counted in 64-bit command words: 0x0F is 4 edge, 8 shade, 8 texture and 2 depth
    // words.
    EXPECT_EQ(RDP::commandLength(0x0F), 22);
    EXPECT_EQ(RDP::commandLength(0x08), 4);
    EXPECT_EQ(RDP::commandLength(0x0E), 20);
    EXPECT_EQ(RDP::commandLength(0x24), 2);
    EXPECT_EQ(RDP::commandLength(0x36), 1);
    // Normally 24 bits survive; with extended addressing 0x87654321 keeps 0x07654321, yet
    // 0x07654321 is still cut to 24 bits.
    EXPECT_EQ(rdp.maskAddress(0x87654321), 0x654321u);
    state.extendedAddressing = true;
    EXPECT_EQ(rdp.maskAddress(0x87654321), 0x07654321u);
    EXPECT_EQ(rdp.maskAddress(0x07654321), 0x654321u);
}

TEST_F(RDPTest, CommandFieldsReachTheState) {
    // Set combine keeps its command byte; set texture image adds one to the width.
    list()
        .add(0xFC123456, 0x789ABCDE)
        .add(0xFD10000F | (3u << 19), 0x00200000)
        .add(0xFA000A80, 0xFF800000)
        .add(0xF5100400 | (7u << 0), 0x07010200)
        .add(gbi::EndDL, 0);
    runTask(ListAddress);
    EXPECT_EQ(rdp.combine(), 0x789ABCDEFC123456ull);
    EXPECT_EQ(rdp.textureImage.width, 16);
    EXPECT_EQ(rdp.textureImage.siz, 3);
    EXPECT_EQ(rdp.textureImage.address, 0x200000u);
    // 0xFF800000 gives channels 1, 128/255, 0, 0; the high word's 0x0A80 gives fraction 0x80 / 256
    // and level 10 / 32.
    EXPECT_EQ(rdp.primColor(), (std::array<float, 4>{1.0f, 128.0f / 255.0f, 0.0f, 0.0f}));
    EXPECT_EQ(rdp.primLodStack[0][0], 128.0f / 256.0f);
    EXPECT_EQ(rdp.primLodStack[0][1], 10.0f / 32.0f);
    const RDP::TileDescriptor &tile = rdp.tiles[7];
    EXPECT_EQ(tile.fmt, 0);
    EXPECT_EQ(tile.siz, 2);
    EXPECT_EQ(tile.line, 2);
    EXPECT_EQ(tile.tmem, 7);
    EXPECT_EQ(tile.cmt, 0);
    EXPECT_EQ(tile.maskt, 4);
    EXPECT_EQ(tile.cms, 2);
}

} // namespace
} // namespace Lumira::testing
