// Game frames recorded by the real display-list interpreter from lists that declare a
// matrix group through the extended commands, matched and blended for the frames drawn in
// between at the display's rate.
#include <gtest/gtest.h>

#include "display_list_fixture.h"
#include "lumira/interp/frame_match.h"
#include "lumira/interp/interpolation_stages.h"

namespace Lumira::testing {
namespace {

using namespace gbi;

constexpr uint32_t ViewportAddress = 0x20000;
constexpr uint32_t ProjectionAddress = 0x20100;
constexpr uint32_t ModelAddress = 0x20200;
constexpr uint32_t VertexAddress = 0x20300;
constexpr uint32_t ObjectGroup = 0x55;
constexpr uint8_t OpCode = 0x12;
constexpr uint32_t Control = 0xE0000000u | GBI_EXTENDED::RendererControlTag;

class InterpolatedFramesTest : public ::testing::Test, public DisplayListTest {
protected:
    // Whole-number elements as the console's fixed-point matrix.
    void writeMatrix(uint32_t address, const std::array<int16_t, 16> &m) {
        // Writes the integer halves of the 16 elements, two per word with the even element in the
        // high half, followed by eight zero words of fraction at +32.
        for (uint32_t i = 0; i < 8; i++) {
            writeWords(address + i * 4, {(uint32_t(uint16_t(m[2 * i])) << 16) | uint16_t(m[2 * i + 1])});
            writeWords(address + 32 + i * 4, {0});
        }
    }

    // One game frame at 20 frames per second whose object stands at x; the object's matrix
    // group blends position, rotation and scale, or nothing.
    const Workload &gameFrame(int16_t x, bool blend) {
        // Row 3 holds the translation: x as given and -200 in z.
        writeMatrix(ModelAddress, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, -200, 1});
        // Blending sets four mode bits of the group; without it the modes are zero.
        const uint32_t modes = blend ? (1 << 3) | (1 << 5) | (1 << 7) | (1 << 9) : 0;
        list()
            .add(colorImage(2, 320), 0x00100000)
            .add(scissor(0, 0), scissorLow(320 * 4, 240 * 4))
            .add(0xDC080008u, ViewportAddress)
            .add(0xDA380000u | (0x6 ^ 1), ProjectionAddress)
            .add(Control, (1u << 28) | OpCode)
            .add((uint32_t(OpCode) << 24) | 9, 20)
            .add((uint32_t(OpCode) << 24) | 12, ObjectGroup)
            .add(0x1 | 0x4 | modes, 0)
            .add(0xDA380000u | (0x2 ^ 1), ModelAddress)
            .add(0x01000000u | (3 << 12) | (3 << 1), VertexAddress)
            .add(0x05000000u | (0 << 16) | (2 << 8) | 4, 0)
            .add(FullSync, 0)
            .add(EndDL, 0);
        runTask(ListAddress);
        // A published workload with a non-empty failure text means the list was rejected.
        EXPECT_TRUE(output.published.back().failure.empty());
        return output.published.back();
    }

    void SetUp() override {
        writeWords(ViewportAddress, {(640u << 16) | 480u, 511u << 17, (640u << 16) | 480u, 511u << 17});
        writeMatrix(ProjectionAddress, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -4, 0});
        for (uint32_t i = 0; i < 3; i++) {
            writeWords(VertexAddress + i * 16, {(uint32_t(i * 10) << 16) | 10, 0, 0, 0xFFFFFFFFu});
        }
    }

    // The object's world transform in a recorded frame.
    static uint32_t objectTransform(const DrawData &d) {
        // Returns the first transform whose group has the object's id; otherwise it records a
        // failure and returns 0.
        for (uint32_t t = 0; t < d.worldTransforms.size(); t++) {
            if (d.matrixGroups[d.worldGroupIndices[t]].id == ObjectGroup) {
                return t;
            }
        }
        ADD_FAILURE() << "no transform of the object's group";
        return 0;
    }

    // The object's x in the frames drawn between the last two game frames.
    std::vector<float> drawnPositions() {
        // The first two published workloads take slots 0 and 1.
        WorkloadSlots slots;
        slots.workloads[0] = &output.published[0];
        slots.workloads[1] = &output.published[1];
        FrameMatch none, first, second;
        const uint32_t slot0 = 0, slot1 = 1;
        // setup then match for each record, the first against an empty record and the second
        // against the first.
        first.setup(slots, &slot0, 1);
        first.match(slots, none);
        second.setup(slots, &slot1, 1);
        second.match(slots, first);
        const uint32_t gameRate = output.published[1].gameRate;
        EXPECT_EQ(gameRate, 20u);
        // At 20 game frames per second, 60 / 20 = 3 frames are drawn per game frame.
        const uint32_t drawnPerGameFrame = 60 / gameRate;
        std::vector<float> positions;
        float previousWeight = 0.0f;
        for (uint32_t k = 1; k <= drawnPerGameFrame; k++) {
            // Weights 1/3, 2/3 and 1; each call also gets the weight of the frame drawn before it.
            const float weight = float(k) / float(drawnPerGameFrame);
            interpolateWorldTransforms({slots, second, &first, weight, previousWeight});
            const DrawData &d = output.published[1].drawData;
            positions.push_back(d.interpolatedWorldTransforms[objectTransform(d)][3][0]);
            previousWeight = weight;
        }
        return positions;
    }
};

// From x = 0 to 30 over three drawn frames: 10, 20 and 30.
TEST_F(InterpolatedFramesTest, InBetweenFramesPlaceTheObjectBetweenGameFrames) {
    gameFrame(0, true);
    gameFrame(30, true);
    const std::vector<float> positions = drawnPositions();
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_NEAR(positions[0], 10.0f, 1e-3f);
    EXPECT_NEAR(positions[1], 20.0f, 1e-3f);
    EXPECT_NEAR(positions[2], 30.0f, 1e-3f);
}

// With modes of zero, every drawn frame shows the current game frame's x of 30.
TEST_F(InterpolatedFramesTest, WithoutBlendingTheGameFrameRepeats) {
    gameFrame(0, false);
    gameFrame(30, false);
    for (const float x : drawnPositions()) {
        EXPECT_EQ(x, 30.0f);
    }
}

} // namespace
} // namespace Lumira::testing
