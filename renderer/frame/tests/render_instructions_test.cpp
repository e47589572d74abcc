/*
 * Tests the helpers that turn RDP and VI state into drawing parameters: the colour of a filled
 * rectangle, scissors and rectangle edges given in quarter pixels, the height of a framebuffer
 * pair, and where the VI picture sits in a window. Each test calls these functions directly on
 * hand-built values, with no device or workload involved.
 */
#include <gtest/gtest.h>

#include "lumira/frame/render_instructions.h"
#include "lumira/frame/vi_renderer.h"

namespace Lumira {
namespace {

TEST(RenderInstructionsTest, RectangleColoursByCycleTypeAndPixelSize) {
    DrawCall call;
    call.fillColor = 0xF8010000; // 16-bit: red with alpha in the upper half
    call.otherModeHigh = 3u << 20;
    // A pixel size of 2 reads the upper 16 bits of the fill colour as 5-5-5-1. A size of 3 reads
    // all four bytes as RGBA, so 0x40 gives 64/255.
    EXPECT_EQ(rectangleColor(call, 2), (std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
    call.fillColor = 0x07C00000; // green, alpha clear
    EXPECT_EQ(rectangleColor(call, 2), (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f}));
    call.fillColor = 0x4080C0FF;
    EXPECT_EQ(rectangleColor(call, 3), (std::array<float, 4>{64 / 255.0f, 128 / 255.0f, 192 / 255.0f, 1.0f}));
    // Five bits widen by repeating their top bits: 0b10000 becomes 0b10000100.
    EXPECT_FLOAT_EQ(fillColorOf(0x80000000, 2)[0], 132 / 255.0f);
    // Under cycle type 2 the colour is all zero. Under cycle type 0 there is no colour at all.
    call.otherModeHigh = 2u << 20;
    EXPECT_EQ(rectangleColor(call, 3), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
    call.otherModeHigh = 0;
    EXPECT_FALSE(rectangleColor(call, 3).has_value());
}

TEST(RenderInstructionsTest, ScissorsAndHeightsInPixels) {
    EXPECT_EQ(scissorPixels({0, 0, 1280, 960}, 320, 240), (PixelRect{0, 0, 320, 240}));
    // Quarter pixels 6 become pixel 1, because 1.5 rounds down. The lower right, 2048 pixels,
    // clamps to the 320x240 target.
    EXPECT_EQ(scissorPixels({6, 6, 8192, 8192}, 320, 240), (PixelRect{1, 1, 320, 240}));
    // A left edge past its right edge, 80 against 40, gives an empty rectangle.
    EXPECT_TRUE(scissorPixels({80, 80, 40, 40}, 320, 240).isEmpty());
    // Edges keep their fractions: 19 quarter pixels become 4.75.
    EXPECT_EQ(rectangleEdges({4, 4, 19, 19}), (std::array<float, 4>{1.0f, 1.0f, 4.75f, 4.75f}));

    FramebufferPair pair;
    pair.reset();
    // A freshly reset pair still reports a height of one row.
    EXPECT_EQ(framebufferPairHeight(pair, 2048), 1u);
    pair.scissorUnionRect = {0, 0, 1280, 960};
    EXPECT_EQ(framebufferPairHeight(pair, 2048), 240u);
    // The larger of the two rectangles decides: 1003/4 = 250.75 rounds up to 251, above the
    // scissor's 240. The second argument caps the result.
    pair.drawColorRect = {0, 0, 40, 1003};
    EXPECT_EQ(framebufferPairHeight(pair, 2048), 251u);
    EXPECT_EQ(framebufferPairHeight(pair, 100), 100u);
}

TEST(VIRendererTest, PictureIsFittedAndCentredInTheWindow) {
    VI vi; // a 320x240 picture
    vi.status = 0x2;
    vi.width = 320;
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (37u << 16) | 511u;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    const float one[2] = {1.0f, 1.0f};
    struct Case {
        uint32_t width, height;
        velt::RenderViewport viewport;
        velt::RenderRect scissor;
    };
    // The 4:3 picture fills the window's smaller dimension. It is centred in the other: 1440 of
    // 1920 leaves 240 on each side, and 768 of 1024 leaves 128 above. The scissor's right and
    // bottom are the viewport's far edges.
    const Case cases[] = {
        {1920, 1080, {240, 0, 1440, 1080, 0, 1}, {240, 0, 1680, 1080}},
        {1024, 1024, {0, 128, 1024, 768, 0, 1}, {0, 128, 1024, 896}},
        {320, 240, {0, 0, 320, 240, 0, 1}, {0, 0, 320, 240}},
    };
    for (const Case &c : cases) {
        const auto area = VIRenderer::getViewportAndScissor(c.width, c.height, vi, one, 1, true);
        EXPECT_FLOAT_EQ(area.viewport.x, c.viewport.x) << c.width;
        EXPECT_FLOAT_EQ(area.viewport.y, c.viewport.y) << c.width;
        EXPECT_FLOAT_EQ(area.viewport.width, c.viewport.width) << c.width;
        EXPECT_FLOAT_EQ(area.viewport.height, c.viewport.height) << c.width;
        EXPECT_EQ(area.scissor.left, c.scissor.left);
        EXPECT_EQ(area.scissor.top, c.scissor.top);
        EXPECT_EQ(area.scissor.right, c.scissor.right);
        EXPECT_EQ(area.scissor.bottom, c.scissor.bottom);
    }
    // Without the VI's size a 4:3 picture of 320x240 is assumed, whatever the VI says.
    vi.width = 640;
    const auto area = VIRenderer::getViewportAndScissor(1920, 1080, vi, one, 1, false);
    EXPECT_FLOAT_EQ(area.viewport.x, 240.0f);
    // A vertical scale of zero gives a viewport with no width.
    vi.yScale = 0; // nothing shown
    EXPECT_EQ(VIRenderer::getViewportAndScissor(1920, 1080, vi, one, 1, true).viewport.width, 0.0f);
}

} // namespace
} // namespace Lumira
