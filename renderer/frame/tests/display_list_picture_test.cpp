// A display list built in emulated memory goes the whole way: interpreted on this thread,
// recorded and replayed on lavapipe by the workload thread, read back from its render
// targets, and shown by the VI pass in a window under Xvfb.
#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include "application_fixture.h"

namespace Lumira {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t Image16 = 0x100000;
constexpr uint32_t Image32 = 0x200000;

uint32_t field(uint32_t value, uint32_t shift, uint32_t width) {
    return (value & ((1u << width) - 1)) << shift;
}

// RGBA8 as the render target stores it (R in the low byte).
using Pixel = std::array<uint8_t, 4>;

class DisplayListPictureTest : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        startApplication();
    }

    void add(uint32_t w0, uint32_t w1) {
        std::memcpy(&rdram[listEnd], &w0, 4);
        std::memcpy(&rdram[listEnd + 4], &w1, 4);
        listEnd += 8;
    }
    void colorImage(uint32_t siz, uint32_t width, uint32_t address) {
        add(0xFF000000u | field(siz, 19, 2) | field(width - 1, 0, 12), address);
    }
    void scissor(uint32_t width, uint32_t height) { add(0xED000000u, field(width * 4, 12, 12) | field(height * 4, 0, 12)); }
    void cycleType(uint32_t type) { add(0xE3000000u | field(32 - 20 - 2, 8, 8) | field(1, 0, 8), type << 20); }
    // Inclusive pixel corners, as a game passes them in fill mode.
    void fillRect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        add(0xF6000000u | field(x1 * 4, 12, 12) | field(y1 * 4, 0, 12), field(x0 * 4, 12, 12) | field(y0 * 4, 0, 12));
    }
    void copyRect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        add(0xE4000000u | field(x1 * 4, 12, 12) | field(y1 * 4, 0, 12), field(x0 * 4, 12, 12) | field(y0 * 4, 0, 12));
        add(0xE1000000u, 0);
        add(0xF1000000u, (4096u << 16) | 1024u);
    }

    // The render target of a colour image, read back as RGBA8.
    std::vector<Pixel> readTarget(uint32_t address, uint32_t width, uint32_t siz, uint32_t height) {
        std::lock_guard lock(app->sharedResources->renderMutex);
        RenderTarget *target = app->sharedResources->renderTargets.find({address, width, siz});
        if (target == nullptr || target->format != velt::RenderFormat::R8G8B8A8_UNORM) {
            ADD_FAILURE() << "no RGBA8 render target for 0x" << std::hex << address;
            return {};
        }
        EXPECT_EQ(target->width, width);
        EXPECT_EQ(target->height, height);
        RenderWorker worker(app->device.get(), "Readback", velt::RenderCommandListType::DIRECT);
        auto readback = app->device->createBuffer(velt::RenderBufferDesc::ReadbackBuffer(uint64_t(width) * height * 4));
        {
            RenderWorkerExecution execution(&worker);
            velt::RenderCommandList &list = *worker.commandList;
            const velt::RenderTextureBarrier barrier = {target->texture.get(), velt::RenderTextureLayout::COPY_SOURCE};
            list.barriers(velt::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
            list.copyTextureRegion(velt::RenderTextureCopyLocation::PlacedFootprint(
                                       readback.get(), velt::RenderFormat::R8G8B8A8_UNORM, width, height, 1, width),
                                   velt::RenderTextureCopyLocation::Subresource(target->texture.get()));
        }
        std::vector<Pixel> pixels(size_t(width) * height);
        std::memcpy(pixels.data(), readback->map(), pixels.size() * 4);
        readback->unmap();
        return pixels;
    }

    uint32_t listEnd = ListAddress;
};

// The expected picture, painted independently of the renderer: inclusive pixel corners.
struct Canvas {
    uint32_t width, height;
    std::vector<Pixel> pixels;
    Canvas(uint32_t width, uint32_t height) : width(width), height(height), pixels(size_t(width) * height) {}
    void fill(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Pixel color) {
        for (uint32_t y = y0; y <= y1; y++) {
            for (uint32_t x = x0; x <= x1; x++) {
                pixels[size_t(y) * width + x] = color;
            }
        }
    }
};

void expectPicture(const std::vector<Pixel> &actual, const Canvas &expected) {
    ASSERT_EQ(actual.size(), expected.pixels.size());
    uint32_t wrong = 0;
    for (size_t i = 0; i < actual.size(); i++) {
        if (actual[i] != expected.pixels[i] && wrong++ < 5) {
            ADD_FAILURE() << "pixel (" << i % expected.width << ", " << i / expected.width << "): "
                          << int(actual[i][0]) << " " << int(actual[i][1]) << " " << int(actual[i][2]) << " "
                          << int(actual[i][3]);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(DisplayListPictureTest, FillAndCopyRectanglesReachRenderTargetsAndTheWindow) {
    // 16-bit image: a blue screen, a red fill rectangle and a texture-less copy rectangle.
    colorImage(2, 320, Image16);
    scissor(320, 240);
    cycleType(3);
    add(0xF7000000u, 0x003F003F); // blue, alpha set (RGBA 5551)
    fillRect(0, 0, 319, 239);
    add(0xF7000000u, 0xF801F801); // red
    fillRect(10, 20, 49, 29);
    add(0xE7000000u, 0); // pipe sync
    cycleType(2);
    copyRect(60, 20, 99, 29);
    // 32-bit image.
    colorImage(3, 64, Image32);
    scissor(64, 32);
    cycleType(3);
    add(0xF7000000u, 0x11223344);
    fillRect(0, 0, 63, 31);
    add(0xF7000000u, 0xFF8000FF);
    fillRect(4, 4, 19, 9);
    cycleType(2);
    copyRect(30, 4, 39, 9);
    add(0xE9000000u, 0); // full sync
    add(0xDF000000u, 0);

    // The VI shows the 16-bit image: 320x240 from 0x100000.
    showImage(Image16);
    std::future<Screenshot> screenshot = app->presentQueue->requestScreenshot();
    app->beginTask(TextAddress, DataAddress);
    app->processDisplayLists(ListAddress, 0, true);
    EXPECT_EQ(registers[0] & 0x21, 0x21u); // DP (full sync) and SP (task done)
    app->updateScreen();
    app->waitForIdle();

    Canvas picture16(320, 240);
    picture16.fill(0, 0, 319, 239, {0, 0, 255, 255});
    picture16.fill(10, 20, 49, 29, {255, 0, 0, 255});
    picture16.fill(60, 20, 99, 29, {0, 0, 0, 0});
    expectPicture(readTarget(Image16, 320, 2, 240), picture16);

    Canvas picture32(64, 32);
    picture32.fill(0, 0, 63, 31, {0x11, 0x22, 0x33, 0x44});
    picture32.fill(4, 4, 19, 9, {0xFF, 0x80, 0x00, 0xFF});
    picture32.fill(30, 4, 39, 9, {0, 0, 0, 0});
    expectPicture(readTarget(Image32, 64, 3, 32), picture32);

    // The window shows the 16-bit picture, one window pixel per console pixel (BGRA, opaque).
    ASSERT_EQ(screenshot.wait_for(20s), std::future_status::ready);
    const Screenshot shot = screenshot.get();
    ASSERT_EQ(shot.width, 320u);
    ASSERT_EQ(shot.height, 240u);
    std::vector<Pixel> shown(shot.pixels.size() / 4);
    for (size_t i = 0; i < shown.size(); i++) {
        const uint8_t *bgra = &shot.pixels[i * 4];
        shown[i] = {bgra[2], bgra[1], bgra[0], bgra[3]};
    }
    for (Pixel &pixel : picture16.pixels) {
        pixel[3] = 255;
    }
    expectPicture(shown, picture16);
}

} // namespace
} // namespace Lumira
