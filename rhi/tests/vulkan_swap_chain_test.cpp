/*
 * Tests the Vulkan swap chain against a real SDL window. The fixture creates a 160×120 resizable
 * Vulkan window, a device with a direct queue, one command list, a fence and two semaphores.
 * presentFrame runs one acquire, clear and present cycle with them. The first test checks the
 * state before the first resize, presents three frames, resizes to 200×150 and saves a read-back
 * frame as a BMP that it then checks. The second test checks how switching vsync interacts with
 * needsResize, and the third checks that a swap chain with no window refuses every call.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "velt/vulkan/vulkan_device.h"
#include "velt/vulkan/vulkan_swap_chain.h"

namespace velt {
namespace {

class VulkanSwapChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL video is initialised before createVulkanInterface is called, so the interface can be
        // created with window-surface support; swap chains need this order.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The first test expects 160×120 after the first resize, so these sizes and the later
        // 200×150 must agree with its checks. SDL_WINDOW_VULKAN lets a Vulkan surface be made for
        // the window.
        window = SDL_CreateWindow("velt", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 160, 120,
                                  SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderInterface = createVulkanInterface();
        ASSERT_NE(renderInterface, nullptr);
        device = renderInterface->createDevice("");
        ASSERT_NE(device, nullptr);
        queue = device->createCommandQueue(RenderCommandListType::DIRECT);
        commandList = queue->createCommandList();
        fence = device->createCommandFence();
        // acquireTexture signals acquired when a swap-chain image is ready. The submission in
        // presentFrame waits on acquired and signals drawn, which present then waits on.
        acquired = device->createCommandSemaphore();
        drawn = device->createCommandSemaphore();
    }

    // Objects are released in reverse order of creation, so everything made from the device goes
    // before the device, and the interface goes last.
    void TearDown() override {
        drawn.reset();
        acquired.reset();
        fence.reset();
        commandList.reset();
        queue.reset();
        device.reset();
        renderInterface.reset();
        // window can be null if SDL_CreateWindow failed, because TearDown still runs after a
        // failed ASSERT in SetUp.
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
    }

    // Clears the next swap-chain texture to the colour and presents it; with a read-back
    // buffer, the frame is also copied there.
    void presentFrame(RenderSwapChain &swapChain, RenderColor color, RenderBuffer *readback = nullptr) {
        // acquireTexture writes the index of the image to draw into here, and the same index is
        // handed to present.
        uint32_t index = 0;
        ASSERT_TRUE(swapChain.acquireTexture(acquired.get(), &index));
        RenderTexture *texture = swapChain.getTexture(index);
        ASSERT_NE(texture, nullptr);
        // A framebuffer is made for each frame because the acquired image can differ each time. It
        // is destroyed on return, after the fence wait, so the GPU is done with it.
        const RenderTexture *attachments[] = {texture};
        RenderFramebufferDesc framebufferDesc;
        framebufferDesc.colorAttachments = attachments;
        framebufferDesc.colorAttachmentsCount = 1;
        auto framebuffer = device->createFramebuffer(framebufferDesc);
        ASSERT_NE(framebuffer, nullptr);

        commandList->begin();
        // One barrier struct is reused: the texture goes to COLOR_WRITE for the clear, optionally
        // to COPY_SOURCE for the read-back, then to PRESENT before the list ends.
        RenderTextureBarrier barrier = {texture, RenderTextureLayout::COLOR_WRITE};
        commandList->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        commandList->setFramebuffer(framebuffer.get());
        commandList->clearColor(0, color);
        if (readback != nullptr) {
            barrier.layout = RenderTextureLayout::COPY_SOURCE;
            commandList->barriers(RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
            const uint32_t width = swapChain.getWidth();
            // The row pitch equals the width in texels, so rows are packed tightly. At 200×150
            // each row is 800 bytes and the whole copy is 120000 bytes, which is exactly the
            // read-back buffer size.
            commandList->copyTextureRegion(
                RenderTextureCopyLocation::PlacedFootprint(readback, RenderFormat::B8G8R8A8_UNORM, width,
                                                           swapChain.getHeight(), 1, width),
                RenderTextureCopyLocation::Subresource(texture));
        }
        barrier.layout = RenderTextureLayout::PRESENT;
        commandList->barriers(RenderBarrierStage::NONE, nullptr, 0, &barrier, 1);
        commandList->end();

        const RenderCommandList *lists[] = {commandList.get()};
        RenderCommandSemaphore *waits[] = {acquired.get()};
        RenderCommandSemaphore *signals[] = {drawn.get()};
        // Waiting on acquired keeps the clear from starting before the image is available. The
        // fence is signalled when the list completes.
        queue->executeCommandLists(lists, 1, waits, 1, signals, 1, fence.get());
        EXPECT_TRUE(swapChain.present(index, signals, 1));
        // Blocking on the fence here lets the next call reuse the command list and both
        // semaphores, and makes the read-back bytes ready to map.
        queue->waitForCommandFence(fence.get());
    }

    SDL_Window *window = nullptr;
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<RenderCommandQueue> queue;
    std::unique_ptr<RenderCommandList> commandList;
    std::unique_ptr<RenderCommandFence> fence;
    std::unique_ptr<RenderCommandSemaphore> acquired;
    std::unique_ptr<RenderCommandSemaphore> drawn;
};

TEST_F(VulkanSwapChainTest, PresentsResizesAndSavesAScreenshot) {
    RenderSwapChainDesc desc;
    desc.window = {window};
    desc.format = RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = 2;
    auto swapChain = queue->createSwapChain(desc);
    ASSERT_NE(swapChain, nullptr);
    // Before the first resize the swap chain has no textures and asks to be resized. resize then
    // builds them at the window's current 160×120.
    EXPECT_TRUE(swapChain->isEmpty());
    EXPECT_TRUE(swapChain->needsResize());
    ASSERT_TRUE(swapChain->resize());
    EXPECT_FALSE(swapChain->isEmpty());
    EXPECT_FALSE(swapChain->needsResize());
    EXPECT_EQ(swapChain->getWidth(), 160u);
    EXPECT_EQ(swapChain->getHeight(), 120u);
    // Only a lower bound is checked, because the swap chain may end up with more images than the
    // two requested.
    EXPECT_GE(swapChain->getTextureCount(), 2u);
    EXPECT_TRUE(swapChain->isVsyncEnabled());
    EXPECT_EQ(swapChain->getRefreshRate(), 0u);
    EXPECT_EQ(swapChain->getWindow().window, window);

    for (int frame = 0; frame < 3; frame++) {
        // The red channel goes 0, 0.2 and 0.4 over the three frames, and blue stays at 1.
        presentFrame(*swapChain, {0.2f * float(frame), 0.0f, 1.0f, 1.0f});
    }

    // Changing the window size alone makes needsResize true, and resize rebuilds the images at
    // 200×150.
    SDL_SetWindowSize(window, 200, 150);
    ASSERT_TRUE(swapChain->needsResize());
    ASSERT_TRUE(swapChain->resize());
    ASSERT_EQ(swapChain->getWidth(), 200u);
    ASSERT_EQ(swapChain->getHeight(), 150u);

    const uint32_t width = 200, height = 150;
    auto readback = device->createBuffer(RenderBufferDesc::ReadbackBuffer(uint64_t(width) * height * 4));
    // The colour (1, 128/255, 0, 1) is stored in B8G8R8A8 as the bytes 00 80 FF FF. On a
    // little-endian host these read as 0xFF8000 in the low 24 bits, which is exactly what ARGB8888
    // means, so the bytes are copied without swizzling.
    presentFrame(*swapChain, {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}, readback.get());

    // The screenshot goes to a BMP file, which is read back and checked.
    SDL_Surface *shot = SDL_CreateRGBSurfaceWithFormat(0, int(width), int(height), 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(shot, nullptr);
    // The single memcpy assumes the surface pitch is width × 4, so that it matches the tightly
    // packed read-back rows.
    std::memcpy(shot->pixels, readback->map(), size_t(width) * height * 4);
    readback->unmap();
    // The process id in the name keeps test processes that run at the same time from writing the
    // same file.
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / ("velt_swap_chain_" + std::to_string(getpid()) + ".bmp");
    ASSERT_EQ(SDL_SaveBMP(shot, path.string().c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(shot);
    SDL_Surface *loaded = SDL_LoadBMP(path.string().c_str());
    ASSERT_NE(loaded, nullptr) << SDL_GetError();
    EXPECT_EQ(loaded->w, int(width));
    EXPECT_EQ(loaded->h, int(height));
    // The loaded image is converted back to ARGB8888 so each texel can be read as a uint32_t. The
    // mask drops alpha, so only R=0xFF, G=0x80 and B=0x00 are compared.
    SDL_Surface *converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_NE(converted, nullptr);
    // Every seventh row and column is sampled, which covers the whole image without checking every
    // texel.
    for (int y = 0; y < converted->h; y += 7) {
        const auto *row = reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(converted->pixels) +
                                                             y * converted->pitch);
        for (int x = 0; x < converted->w; x += 7) {
            ASSERT_EQ(row[x] & 0xFFFFFF, 0xFF8000u) << x << "," << y;
        }
    }
    SDL_FreeSurface(converted);
    SDL_FreeSurface(loaded);
    std::filesystem::remove(path);
}

TEST_F(VulkanSwapChainTest, VsyncChangesAskForAResize) {
    RenderSwapChainDesc desc;
    desc.window = {window};
    auto swapChain = queue->createSwapChain(desc);
    ASSERT_TRUE(swapChain->resize());
    // Support for immediate presentation is read from the concrete Vulkan type, because the
    // expected results depend on it.
    const bool immediate = static_cast<VulkanSwapChain *>(swapChain.get())->immediatePresentModeSupported;
    // Turning vsync off asks for a resize only when immediate mode exists. Without it, vsync stays
    // on after the resize, and turning vsync back on again depends on the same support.
    swapChain->setVsyncEnabled(false);
    EXPECT_EQ(swapChain->needsResize(), immediate);
    ASSERT_TRUE(swapChain->resize());
    EXPECT_EQ(swapChain->isVsyncEnabled(), !immediate);
    swapChain->setVsyncEnabled(true);
    EXPECT_EQ(swapChain->needsResize(), immediate);
}

// Without a window the swap chain is empty and never asks to be resized. resize, acquire and
// present return false, and getTexture returns null.
TEST_F(VulkanSwapChainTest, SwapChainWithoutWindowRefusesEverything) {
    RenderSwapChainDesc desc;
    auto swapChain = queue->createSwapChain(desc);
    ASSERT_NE(swapChain, nullptr);
    EXPECT_TRUE(swapChain->isEmpty());
    EXPECT_FALSE(swapChain->needsResize());
    EXPECT_FALSE(swapChain->resize());
    uint32_t index = 0;
    EXPECT_FALSE(swapChain->acquireTexture(acquired.get(), &index));
    EXPECT_FALSE(swapChain->present(0, nullptr, 0));
    EXPECT_EQ(swapChain->getTexture(0), nullptr);
    EXPECT_EQ(swapChain->getRefreshRate(), 0u);
}

} // namespace
} // namespace velt
