#include <gtest/gtest.h>

#include "display_list_fixture.h"

namespace Lumira {
namespace {

using namespace testing;

class RawTriangleTest : public DisplayListTest, public ::testing::Test {
protected:
    static constexpr uint32_t ListAt = 0x50000;

    // Edges: YH 10.75, YM 15, YL 20; the major edge starts at x 10 with slope 1/2 from
    // y 10, the middle vertex at x 30.
    ListWriter triangle(uint32_t command) {
        return list(ListAt)
            .add(0x3F000000u | gbi::field(2, 19, 2) | gbi::field(319, 0, 12), 0x100000) // colour image
            .add(command << 24 | gbi::field(3, 16, 3) | gbi::field(80, 0, 16), 60u << 16 | 43u)
            .add(30u << 16, 0)
            .add(10u << 16, 0x8000)
            .add(0, 0);
    }

    const DrawData &drawData() { return output.current.drawData; }
};

TEST_F(RawTriangleTest, EdgesBecomeThreeVertices) {
    const uint32_t end = triangle(0x08).next();
    interpreter->processRDPLists(ListAt, end);
    ASSERT_EQ(drawData().positions.size(), 12u);
    const float expected[12] = {10.375f, 10.75f, 0, 1, 15, 20, 0, 1, 30, 15, 0, 1};
    for (uint32_t i = 0; i < 12; i++) {
        EXPECT_FLOAT_EQ(drawData().positions[i], expected[i]) << i;
        EXPECT_EQ(drawData().colors[i], 0.0f);
    }
    EXPECT_EQ(state.drawCall.triangleCount, 1u);
    EXPECT_EQ(state.drawCall.tiles, (TileSelection{true, 3, 1}));
}

TEST_F(RawTriangleTest, ShadeTextureAndDepthBlocksAreTakenAtTheVertices) {
    ListWriter writer = triangle(0x0F);
    // Shade: R 100 (+2 per x, +1 per edge step), A 255; everything else 0.
    writer.add(100u << 16, 255u) // R | G integers, B | A integers
        .add(2u << 16, 0)       // DrDx | DgDx, DbDx | DaDx integers
        .add(0, 0)              // fractions of R | G, B | A
        .add(0, 0)              // fractions of the x gradients
        .add(1u << 16, 0)       // DrDe | DgDe, DbDe | DaDe integers
        .add(0, 0)              // y gradients (not read)
        .add(0, 0)              // fractions of the edge gradients
        .add(0, 0);
    // Texture: S 32, T 64 plus a half in the fraction, no gradients.
    writer.add(32u << 16 | 64u, 0).add(0, 0).add(0x8000u, 0).add(0, 0).add(0, 0).add(0, 0).add(0, 0).add(0, 0);
    // Depth: Z one half, no gradients.
    const uint32_t end = writer.add(0x40000000u, 0).add(0, 0).next();
    interpreter->processRDPLists(ListAt, end);
    ASSERT_EQ(drawData().colors.size(), 12u);
    const float red[3] = {100.75f, 110.0f, 140.0f}; // M: 100 + 5 + 2 x (30 - 12.5)
    for (uint32_t v = 0; v < 3; v++) {
        EXPECT_FLOAT_EQ(drawData().colors[4 * v], red[v] / 255.0f) << v;
        EXPECT_FLOAT_EQ(drawData().colors[4 * v + 3], 1.0f);
        EXPECT_FLOAT_EQ(drawData().texcoords[2 * v], 2.0f);
        EXPECT_FLOAT_EQ(drawData().texcoords[2 * v + 1], 64.5f / 16.0f);
        EXPECT_FLOAT_EQ(drawData().positions[4 * v + 2], 0.5f);
        EXPECT_FLOAT_EQ(drawData().positions[4 * v + 3], 1.0f);
    }
}

} // namespace
} // namespace Lumira
