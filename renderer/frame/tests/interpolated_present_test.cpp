// Game frames at 20 per second shown on a 60 Hz target: the real interpreter records a
// white triangle whose matrix group (or whose vertices) move between two game frames, the
// workload thread matches them and draws the in-between display frames on lavapipe, and
// every image the present thread shows in a window under Xvfb is read back. The
// triangle's centroid in each image is compared with where the blend weight puts it.
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <vector>

#include "application_fixture.h"
#include "lumira/displaylist/gbi.h"

namespace Lumira {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t ViewportAddress = 0x20000;
constexpr uint32_t ProjectionAddress = 0x20100;
constexpr uint32_t ModelAddress = 0x20200;
constexpr uint32_t VertexAddress = 0x20300;
constexpr uint32_t Image = 0x100000;
constexpr uint32_t ObjectGroup = 0x55;
constexpr uint8_t ExtendedOpCode = 0x12;
constexpr int Size = 40; // the triangle's legs, in model units

// Group modes: decompose, blend position, rotation, scale and skew; vertex motion blends.
constexpr uint32_t BlendMatrix = 0x4 | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 9);
constexpr uint32_t BlendVertices = BlendMatrix | (1 << 13);
constexpr uint32_t BlendNothing = 0;

uint32_t field(uint32_t value, uint32_t shift, uint32_t width) {
    return (value & ((1u << width) - 1)) << shift;
}

uint32_t half2(int32_t high, int32_t low) {
    return (uint32_t(high) << 16) | (uint32_t(low) & 0xFFFF);
}

// Where the triangle's centroid lands on the 320x240 screen for an object at x: the
// projection divides by the distance 200 and the viewport maps [-1, 1] onto 160 pixels.
double screenCentroidX(double x) {
    return 160.0 + (x + Size / 3.0) / 200.0 * 160.0;
}

class InterpolatedPresentTest : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        writeWords(ViewportAddress, {half2(640, 480), half2(511, 0), half2(640, 480), half2(511, 0)});
        writeMatrix(ProjectionAddress, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -4, 0});
        showImage(Image);
    }

    void start(UserConfiguration::RefreshRate refreshRate, UserConfiguration::Antialiasing antialiasing) {
        startApplication([&](UserConfiguration &config) {
            config.refreshRate = refreshRate;
            config.refreshRateTarget = 60;
            config.antialiasing = antialiasing;
        });
    }

    void writeWords(uint32_t address, std::initializer_list<uint32_t> words) {
        for (const uint32_t word : words) {
            std::memcpy(&rdram[address], &word, 4);
            address += 4;
        }
    }

    // Whole-number elements as the console's fixed-point matrix.
    void writeMatrix(uint32_t address, const std::array<int16_t, 16> &m) {
        for (uint32_t i = 0; i < 8; i++) {
            writeWords(address + i * 4, {half2(m[2 * i], m[2 * i + 1])});
            writeWords(address + 32 + i * 4, {0});
        }
    }

    void add(uint32_t w0, uint32_t w1) {
        writeWords(listEnd, {w0, w1});
        listEnd += 8;
    }

    // One game frame at 20 per second: a black screen and a white triangle whose matrix
    // stands at matrixX and whose vertices at vertexX, in a group with the given modes.
    void gameFrame(int16_t matrixX, int16_t vertexX, uint32_t groupModes) {
        writeMatrix(ModelAddress, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, matrixX, 0, -200, 1});
        const int16_t corners[3][2] = {{0, 0}, {Size, 0}, {0, Size}};
        for (uint32_t i = 0; i < 3; i++) {
            writeWords(VertexAddress + i * 16,
                       {half2(vertexX + corners[i][0], corners[i][1]), half2(0, 0), 0, 0xFFFFFFFFu});
        }
        listEnd = ListAddress;
        add(0xFF000000u | field(2, 19, 2) | field(319, 0, 12), Image);
        add(0xED000000u, field(320 * 4, 12, 12) | field(240 * 4, 0, 12));
        add(0xE3000000u | field(32 - 20 - 2, 8, 8) | field(1, 0, 8), 3u << 20); // fill
        add(0xF7000000u, 0x00010001);                                          // black, alpha set
        add(0xF6000000u | field(319 * 4, 12, 12) | field(239 * 4, 0, 12), 0);
        add(0xE7000000u, 0);
        add(0xE3000000u | field(32 - 20 - 2, 8, 8) | field(1, 0, 8), 0); // one cycle
        add(0xE2000000u | field(32 - 3 - 29, 8, 8) | field(28, 0, 8), 0);
        // The combiner passes the shade colour.
        add(0xFC000000u | (15u << 20) | (31u << 15) | (7u << 12) | (7u << 9) | (15u << 5) | 31u,
            (15u << 28) | (15u << 24) | (7u << 21) | (7u << 18) | (4u << 15) | (7u << 12) | (4u << 9) | (4u << 6) |
                (7u << 3) | 4u);
        add(0xD9000000u, 0x4); // shade
        add(0xDC080008u, ViewportAddress);
        add(0xDA380000u | (0x6 ^ 1), ProjectionAddress);
        add(0xE0000000u | GBI_EXTENDED::RendererControlTag, (1u << 28) | ExtendedOpCode);
        add((uint32_t(ExtendedOpCode) << 24) | 9, 20); // game rate
        add((uint32_t(ExtendedOpCode) << 24) | 12, ObjectGroup);
        add(0x1 | groupModes, 0);
        add(0xDA380000u | (0x2 ^ 1), ModelAddress);
        add(0x01000000u | field(3, 12, 8) | field(3, 1, 7), VertexAddress);
        add(0x05000000u | field(0, 16, 8) | field(2, 8, 8) | field(4, 0, 8), 0);
        add(0xE9000000u, 0);
        add(0xDF000000u, 0);
        app->beginTask(TextAddress, DataAddress);
        app->processDisplayLists(ListAddress, 0, true);
        app->updateScreen();
        app->waitForIdle();
    }

    // The x of the centroid of the white pixels in each image shown for the last of three
    // game frames, none for an image without them. The first two stand still: the second
    // starts the pacing of display frames, which the third shows in step.
    std::vector<std::optional<double>> shownCentroids(int16_t matrixX0, int16_t vertexX0, int16_t matrixX1,
                                                      int16_t vertexX1, uint32_t groupModes) {
        gameFrame(matrixX0, vertexX0, groupModes);
        gameFrame(matrixX0, vertexX0, groupModes);
        return centroidsShownBy([&] { gameFrame(matrixX1, vertexX1, groupModes); });
    }

    // The centroids of the images shown while `step` runs (four at most; requests left
    // unanswered take the first images shown after).
    std::vector<std::optional<double>> centroidsShownBy(const std::function<void()> &step) {
        std::vector<std::future<Screenshot>> shots;
        for (int i = 0; i < 4; i++) {
            shots.push_back(app->presentQueue->requestScreenshot());
        }
        step();
        std::vector<std::optional<double>> centroids;
        for (std::future<Screenshot> &future : shots) {
            if (future.wait_for(centroids.empty() ? 20s : 0s) != std::future_status::ready) {
                break;
            }
            const Screenshot shot = future.get();
            double sum = 0;
            uint32_t count = 0;
            for (size_t i = 0; i < shot.pixels.size() / 4; i++) {
                if (shot.pixels[i * 4 + 1] > 128) {
                    sum += double(i % shot.width) + 0.5;
                    count++;
                }
            }
            centroids.push_back(count == 0 ? std::nullopt : std::optional(sum / count));
        }
        return centroids;
    }

    uint32_t listEnd = ListAddress;
};

TEST_F(InterpolatedPresentTest, AVideoChangeAloneShowsTheNewestPictureOnce) {
    start(UserConfiguration::RefreshRate::Manual, UserConfiguration::Antialiasing::None);
    gameFrame(-60, 0, BlendMatrix);
    gameFrame(-60, 0, BlendMatrix);
    gameFrame(60, 0, BlendMatrix);
    // The third game frame's in-between images are all shown first: its request is taken up,
    // and the present thread is between requests once its batch is through.
    PresentQueue &present = *app->presentQueue;
    present.waitUntilId(present.requests[present.previousWriteIndex()].presentId);
    present.waitForPresent();
    const std::vector<std::optional<double>> centroids = centroidsShownBy([&] {
        viRegisters[3] = 2; // another interrupt line: a new VI, the same picture
        app->updateScreen();
        app->waitForIdle();
    });
    ASSERT_EQ(centroids.size(), 1u);
    ASSERT_TRUE(centroids[0].has_value());
    EXPECT_NEAR(*centroids[0], screenCentroidX(60), 1.0);
}

struct MotionCase {
    const char *name;
    UserConfiguration::RefreshRate refreshRate;
    uint32_t groupModes;
    bool movesVertices; // else the matrix moves
    UserConfiguration::Antialiasing antialiasing;
    std::vector<double> objectX; // where each shown image places the object
};

constexpr UserConfiguration::RefreshRate Manual = UserConfiguration::RefreshRate::Manual;
constexpr UserConfiguration::Antialiasing None = UserConfiguration::Antialiasing::None;

class InterpolatedPresentCases : public InterpolatedPresentTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(InterpolatedPresentCases, ShownImagesPlaceTheObjectByTheirWeight) {
    const MotionCase &c = GetParam();
    start(c.refreshRate, c.antialiasing);
    const int16_t from = -60, to = 60;
    const std::vector<std::optional<double>> centroids =
        c.movesVertices ? shownCentroids(0, from, 0, to, c.groupModes) : shownCentroids(from, 0, to, 0, c.groupModes);
    // Display frames after the first are dropped when the workload thread falls behind the
    // game frame's schedule; those shown keep their order and their places. The first one
    // is never dropped.
    ASSERT_FALSE(centroids.empty());
    ASSERT_LE(centroids.size(), c.objectX.size());
    size_t next = 0;
    for (size_t i = 0; i < centroids.size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(centroids[i].has_value());
        // Edge pixels move the centroid by up to about a pixel.
        const auto near = [&](double x) { return std::abs(*centroids[i] - screenCentroidX(x)) <= 1.0; };
        while (next < c.objectX.size() && !near(c.objectX[next]) && i > 0) {
            next++;
        }
        ASSERT_LT(next, c.objectX.size()) << "image at x " << *centroids[i] << " is out of place";
        EXPECT_TRUE(near(c.objectX[next])) << *centroids[i] << " against " << screenCentroidX(c.objectX[next]);
        next++;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Motions, InterpolatedPresentCases,
    ::testing::Values(
        // 60 display frames from 20 game frames: a third, two thirds and all of the way.
        MotionCase{"MatrixBlended", Manual, BlendMatrix, false, None, {-20, 20, 60}},
        MotionCase{"VerticesBlended", Manual, BlendVertices, true, None, {-20, 20, 60}},
        // Multisampled targets draw the in-between frames alike.
        MotionCase{"MatrixBlendedMultisampled", Manual, BlendMatrix, false, UserConfiguration::Antialiasing::MSAA4X,
                   {-20, 20, 60}},
        // A group that blends nothing shows the game frame three times.
        MotionCase{"GroupBlendsNothing", Manual, BlendNothing, false, None, {60, 60, 60}},
        // Interpolation off: one image per game frame.
        MotionCase{"InterpolationOff", UserConfiguration::RefreshRate::Original, BlendMatrix, false, None, {60}}),
    [](const ::testing::TestParamInfo<MotionCase> &motion) { return std::string(motion.param.name); });

} // namespace
} // namespace Lumira
