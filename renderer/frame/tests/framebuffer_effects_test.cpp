// Framebuffer effects on lavapipe with hand-built F3DEX2 lists: a frame draws a fill and a
// shaded triangle into one colour image, then samples it as a texture while drawing into
// another; and the drawn rows are written back into RDRAM in the console's pixel formats.
#include <gtest/gtest.h>

#include "geometry_scene.h"
#include "lumira/frame/rdram_transfer.h"

namespace Lumira::testing {
namespace {

using gbi::field;

constexpr uint32_t SecondImage = 0xC0000;
// The rectangle of the first image that the second samples, and where it lands.
constexpr uint32_t SourceX = 8, SourceY = 8, Size = 32;
constexpr uint32_t DestX = 100, DestY = 100;
// 16-bit fill colour: red 31, green 10, blue 0, alpha 1.
constexpr uint32_t Fill16 = (31u << 11) | (10u << 6) | 1u;
constexpr uint32_t Fill32 = 0xC0306AFFu;

uint32_t expand5(uint32_t c) {
    return (c << 3) | (c >> 2);
}

class FramebufferEffectsTest : public GeometryDeviceTest {
protected:
    // A projection of 1/128 and a viewport of 128 centred on the screen: a vertex at
    // (x, y) lands on pixel (x + 160, 120 - y).
    void writeFlatView() {
        Mat identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        Mat flat{{{1.0 / 128, 0, 0, 0}, {0, 1.0 / 128, 0, 0}, {0, 0, 1.0 / 128, 0}, {0, 0, 0, 1}}};
        writeMatrix(MatrixAddress, flat);
        writeMatrix(MatrixAddress + 64, identity);
        writeWords(ViewportAddress, {half2(512, 512), half2(511, 0), half2(Width * 2, Height * 2), half2(511, 0)});
    }

    // Fills the whole image, then draws a triangle with a colour per corner over its
    // upper-left part, covering pixels (12, 12), (44, 12), (12, 44).
    void drawFillAndTriangle(ListWriter &w, uint32_t image, uint32_t siz, uint32_t fillWord) {
        writeFlatView();
        const std::array<std::array<int32_t, 2>, 3> corners = {{{12, 12}, {44, 12}, {12, 44}}};
        const uint32_t colors[] = {0xFF2010FFu, 0x20FF40FFu, 0x3020FFFFu};
        for (uint32_t v = 0; v < 3; v++) {
            writeWords(VertexAddress + 16 * v,
                       {half2(corners[v][0] - 160, 120 - corners[v][1]), 0, 0, colors[v]});
        }
        w.add(gbi::colorImage(siz, Width), image)
            .add(gbi::scissor(0, 0), gbi::scissorLow(Width * 4, Height * 4))
            .add(gbi::cycleType(), gbi::cycle(3))
            .add(gbi::FillColor, fillWord)
            .add(gbi::fillRectHigh((Width - 1) << 2, (Height - 1) << 2), gbi::rectLow(0, 0))
            .add(gbi::cycleType(), gbi::cycle(0))
            .add(0xE2000000u | field(32 - 3 - 29, 8, 8) | field(28, 0, 8), 0)
            .add(0xFC000000u | (combineHigh & 0xFFFFFF), combineLow)
            .add(0xD9000000u, 0x200004)
            .add(0xDC080008u, ViewportAddress)
            .add(0xDA380000u | ((0x4 | 0x2) ^ 1), MatrixAddress)
            .add(0xDA380000u | (0x2 ^ 1), MatrixAddress + 64)
            .add(0x01000000u | field(3, 12, 8) | field(3, 1, 7), VertexAddress)
            .add(0x05000000u | field(0, 16, 8) | field(2 * 2, 8, 8) | field(1 * 2, 0, 8), 0);
    }

    // Loads Size x Size texels of the first image from (SourceX, SourceY) as a 16-bit RGBA
    // texture and draws them one texel per pixel into the second image at (DestX, DestY).
    void sampleIntoSecond(ListWriter &w) {
        const uint32_t line = Size * 2 / 8;
        const auto tile = [&](uint32_t index) {
            return std::pair{0xF5000000u | field(0, 21, 3) | field(2, 19, 2) | field(line, 9, 9), field(index, 24, 3)};
        };
        const auto tileRect = [](uint32_t index) {
            return field(index, 24, 3) | field((SourceX + Size - 1) << 2, 12, 12) | field((SourceY + Size - 1) << 2, 0, 12);
        };
        const uint32_t corner = field(SourceX << 2, 12, 12) | field(SourceY << 2, 0, 12);
        // One cycle, texel 0 passed through.
        const uint32_t texelLow = (15u << 28) | (15u << 24) | (7u << 21) | (7u << 18) | (1u << 15) | (7u << 12) |
                                  (1u << 9) | (1u << 6) | (7u << 3) | 1u;
        const uint32_t texelHigh = (15u << 20) | (31u << 15) | (7u << 12) | (7u << 9) | (15u << 5) | 31u;
        w.add(gbi::colorImage(2, Width), SecondImage)
            .add(0xFC000000u | texelHigh, texelLow)
            .add(0xFD000000u | field(0, 21, 3) | field(2, 19, 2) | field(Width - 1, 0, 12), ColorImage)
            .add(tile(7).first, tile(7).second)
            .add(0xF4000000u | corner, tileRect(7))
            .add(tile(0).first, tile(0).second)
            .add(0xF2000000u | corner, tileRect(0))
            .add(gbi::texRectHigh((DestX + Size) << 2, (DestY + Size) << 2), gbi::rectLow(DestX << 2, DestY << 2))
            .add(0xE1000000u, field(SourceX << 5, 16, 16) | field(SourceY << 5, 0, 16))
            .add(0xF1000000u, 0x04000400);
    }

    // Draws the workload, then reads its drawn rows back into RDRAM.
    size_t drawAndWriteBack(const Workload &workload) {
        EXPECT_TRUE(device->draw(workload));
        RDRAMTransfer transfer(device->device.get());
        EXPECT_TRUE(transfer.isReady());
        {
            RenderWorkerExecution execution(device->worker.get());
            transfer.queue(device->worker.get(), workload, device->targets);
        }
        return transfer.write(rdram.data(), RDRAMSize);
    }
};

TEST_F(FramebufferEffectsTest, DrawSamplesWhatAnEarlierPairDrew) {
    ASSERT_TRUE(device->ok);
    ListWriter w = list();
    drawFillAndTriangle(w, ColorImage, 2, Fill16 << 16 | Fill16);
    sampleIntoSecond(w);
    w.add(gbi::FullSync, 0).add(gbi::EndDL, 0);
    runTask(ListAddress);
    ASSERT_EQ(output.published.size(), 1u);
    const Workload &workload = output.published.back();
    // The texture rectangle's pair copies the rectangle of the first image before drawing.
    ASSERT_EQ(workload.fbPairCount, 2u);
    EXPECT_EQ(workload.fbPairs[0].endReason, uint32_t(PairEndReason::SamplesColor));
    ASSERT_EQ(workload.fbPairs[1].operations.size(), 1u);
    const FramebufferTile &tile = workload.fbPairs[1].operations[0].tile;
    EXPECT_EQ(tile.address, ColorImage);
    const std::array<uint32_t, 4> corners = {tile.left, tile.top, tile.right, tile.bottom};
    const std::array<uint32_t, 4> expected = {SourceX, SourceY, SourceX + Size, SourceY + Size};
    EXPECT_EQ(corners, expected);

    ASSERT_TRUE(device->draw(workload));
    const std::vector<uint32_t> first = device->read(ColorImage, Width, Height);
    const std::vector<uint32_t> second = device->read(SecondImage, Width, Height);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const uint32_t fill = expand5(31) | expand5(10) << 8 | 0xFF000000u;
    // RDRAM under the first image is still zero: only the GPU's picture holds the fill.
    EXPECT_EQ(first[(SourceY + Size - 1) * Width + SourceX + Size - 1], fill);
    uint32_t mismatches = 0, fillTexels = 0;
    for (uint32_t y = 0; y < Size; y++) {
        for (uint32_t x = 0; x < Size; x++) {
            const uint32_t got = second[(DestY + y) * Width + DestX + x];
            const uint32_t want = first[(SourceY + y) * Width + SourceX + x];
            fillTexels += want == fill;
            if (got != want && mismatches++ < 4) {
                ADD_FAILURE() << "at (" << x << ", " << y << ") got " << std::hex << got << " want " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // The copy holds both the fill and the triangle.
    EXPECT_GT(fillTexels, 0u);
    EXPECT_LT(fillTexels, Size * Size);
}

TEST_F(FramebufferEffectsTest, SamplingMidSceneKeepsTheDepthImage) {
    ASSERT_TRUE(device->ok);
    // A near red triangle, a load from the image being drawn (which splits the pair), then
    // a far green triangle over it: the red one stays in front.
    writeFlatView();
    const auto triangle = [&](uint32_t at, int32_t z, uint32_t color) {
        const std::array<std::array<int32_t, 2>, 3> corners = {{{10, 10}, {90, 10}, {10, 90}}};
        for (uint32_t v = 0; v < 3; v++) {
            writeWords(at + 16 * v, {half2(corners[v][0] - 160, 120 - corners[v][1]), half2(z, 0), 0, color});
        }
    };
    triangle(VertexAddress, -50, 0xFF0000FFu);
    triangle(VertexAddress + 48, 50, 0x00FF00FFu);
    const uint32_t tile = 0xF5000000u | field(0, 21, 3) | field(2, 19, 2) | field(8, 9, 9);
    ListWriter w = list();
    w.add(gbi::colorImage(2, Width), ColorImage)
        .add(0xFE000000u, SecondImage)
        .add(gbi::scissor(0, 0), gbi::scissorLow(Width * 4, Height * 4))
        .add(gbi::cycleType(), gbi::cycle(0))
        .add(0xE2000000u | field(32 - 3 - 29, 8, 8) | field(28, 0, 8), 0x10 | 0x20)
        .add(0xFC000000u | (combineHigh & 0xFFFFFF), combineLow)
        .add(0xD9000000u, 0x200005)
        .add(0xDC080008u, ViewportAddress)
        .add(0xDA380000u | ((0x4 | 0x2) ^ 1), MatrixAddress)
        .add(0xDA380000u | (0x2 ^ 1), MatrixAddress + 64)
        .add(0x01000000u | field(3, 12, 8) | field(3, 1, 7), VertexAddress)
        .add(0x05000000u | field(0, 16, 8) | field(2 * 2, 8, 8) | field(1 * 2, 0, 8), 0)
        .add(0xFD000000u | field(0, 21, 3) | field(2, 19, 2) | field(Width - 1, 0, 12), ColorImage)
        .add(tile, field(7, 24, 3))
        .add(0xF4000000u | field(16 << 2, 12, 12) | field(16 << 2, 0, 12), field(7, 24, 3) | field(47 << 2, 12, 12) | field(47 << 2, 0, 12))
        .add(0x01000000u | field(3, 12, 8) | field(3, 1, 7), VertexAddress + 48)
        .add(0x05000000u | field(0, 16, 8) | field(2 * 2, 8, 8) | field(1 * 2, 0, 8), 0)
        .add(gbi::FullSync, 0)
        .add(gbi::EndDL, 0);
    runTask(ListAddress);
    ASSERT_EQ(output.published.size(), 1u);
    const Workload &workload = output.published.back();
    ASSERT_EQ(workload.fbPairCount, 2u);
    ASSERT_TRUE(device->draw(workload));
    const std::vector<uint32_t> picture = device->read(ColorImage, Width, Height);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture[30 * Width + 30] & 0xFFFFFF, 0x0000FFu);
}

TEST_F(FramebufferEffectsTest, RenderToRAMWritesTheDrawnWords) {
    ASSERT_TRUE(device->ok);
    struct Case {
        const char *name;
        uint32_t siz;
        uint32_t fillWord;
    };
    for (const Case &c : {Case{"RGBA16", 2, Fill16 << 16 | Fill16}, Case{"RGBA32", 3, Fill32}}) {
        SCOPED_TRACE(c.name);
        output.published.clear();
        std::fill(rdram.begin() + ColorImage, rdram.begin() + ColorImage + Width * Height * 4, 0x5A);
        ListWriter w = list();
        drawFillAndTriangle(w, ColorImage, c.siz, c.fillWord);
        w.add(gbi::FullSync, 0).add(gbi::EndDL, 0);
        runTask(ListAddress);
        ASSERT_EQ(output.published.size(), 1u);
        const uint32_t pixelBytes = c.siz == 3 ? 4 : 2;
        ASSERT_EQ(drawAndWriteBack(output.published.back()), size_t(Width) * Height * pixelBytes);
        const std::vector<uint32_t> picture = device->read(ColorImage, Width, Height, c.siz);
        ASSERT_FALSE(picture.empty());
        uint32_t mismatches = 0, triangle = 0;
        for (uint32_t i = 0; i < Width * Height; i++) {
            const uint32_t a = ColorImage + i * pixelBytes;
            uint32_t got = 0, want = 0;
            const uint32_t p = picture[i];
            const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF, alpha = p >> 24;
            if (c.siz == 3) {
                got = uint32_t(consoleByte(a)) << 24 | consoleByte(a + 1) << 16 | consoleByte(a + 2) << 8 |
                      consoleByte(a + 3);
                want = r << 24 | g << 16 | b << 8 | alpha;
            } else {
                got = uint32_t(consoleByte(a)) << 8 | consoleByte(a + 1);
                const auto level = [](uint32_t v) { return uint32_t(std::lround(v * 31.0 / 255.0)); };
                want = level(r) << 11 | level(g) << 6 | level(b) << 1 | (alpha >= 128 ? 1 : 0);
            }
            const uint32_t fill = c.siz == 3 ? c.fillWord : Fill16;
            triangle += want != fill;
            // Fill pixels must hold the fill word exactly; the triangle's the target's.
            if ((got != want || (i >= Width * 60 && got != fill)) && mismatches++ < 4) {
                ADD_FAILURE() << "pixel " << i << " got " << std::hex << got << " want " << want;
            }
        }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_GT(triangle, 100u);
    }
}

TEST_F(FramebufferEffectsTest, RenderToRAMStopsAtTheEndOfMemory) {
    ASSERT_TRUE(device->ok);
    // The last 16 rows of a 16-bit image whose rows run past the committed memory.
    constexpr uint32_t Image = RDRAMSize - Width * 2 * 16;
    ListWriter w = list();
    drawFillAndTriangle(w, Image, 2, Fill16 << 16 | Fill16);
    w.add(gbi::FullSync, 0).add(gbi::EndDL, 0);
    runTask(ListAddress);
    ASSERT_EQ(output.published.size(), 1u);
    EXPECT_EQ(drawAndWriteBack(output.published.back()), size_t(Width) * 2 * 16);
    const uint32_t last = RDRAMSize - 2;
    EXPECT_EQ(uint32_t(consoleByte(last)) << 8 | consoleByte(last + 1), Fill16);

    // The copy alone: past the end, from beyond it, from halfway into a word, and in a
    // size it cannot write.
    const std::vector<uint32_t> words = {0x11112222u, 0x33334444u, 0x55556666u};
    std::vector<uint8_t> memory(8, 0);
    const auto consoleHalf = [&](uint32_t a) { return uint32_t(memory[a ^ 3]) << 8 | memory[(a + 1) ^ 3]; };
    EXPECT_EQ(writeConsoleWords(words.data(), 3, 3, memory.data(), 8, 4), 4u);
    EXPECT_EQ(writeConsoleWords(words.data(), 4, 2, memory.data(), 8, 8), 0u);
    EXPECT_EQ(writeConsoleWords(words.data(), 3, 2, memory.data(), 8, 2), 6u);
    EXPECT_EQ(consoleHalf(2), 0x1111u);
    EXPECT_EQ(consoleHalf(4), 0x2222u);
    EXPECT_EQ(consoleHalf(6), 0x3333u);
    EXPECT_EQ(writeConsoleWords(words.data(), 3, 1, memory.data(), 8, 0), 0u);
}

} // namespace
} // namespace Lumira::testing
