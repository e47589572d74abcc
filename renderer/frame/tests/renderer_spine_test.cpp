/*
 * Drives the renderer context end to end against a real SDL window with Vulkan. The fixture gives
 * each process its own data folder, a 160x120 window and an 8 MiB RDRAM buffer, and each test
 * builds a context over them. Tests drive the context with runFrame, a dummy workload followed by
 * a screen update, and then inspect the Application behind it. The checks cover frames passing
 * through the workload and present queues, UI hooks painting into screenshots, settings and
 * texture-pack changes reaching shared state, and shutdown stopping the named threads. They also
 * cover the window helpers, the developer keys, and a failed setup leaving a context whose calls
 * have no effect.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lumira/frame/lumira_context.h"
#include "pack_mods.h"
#include "sorvane/events.hpp"

namespace tivraui::renderer {
namespace {

using namespace std::chrono_literals;

// Names of this process's threads.
std::multiset<std::string> threadNames() {
    std::multiset<std::string> names;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

class RendererSpineTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test runs in its own process, in parallel with the others: one folder each.
        dataHome = std::filesystem::path(testing::TempDir()) / ("lumira_spine_data_" + std::to_string(getpid()));
        // XDG_DATA_HOME is set before SDL and the context start, so anything that looks up the
        // user data folder through it lands in dataHome, which TearDown deletes.
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        // A fatal ASSERT here makes gtest skip the test body, but TearDown still runs, which is
        // why it checks window for null.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("lumira", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 160, 120,
                                  SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        // The vector is not resized after this, so the data pointer that createContext hands out
        // stays valid for the whole test.
        rdram.resize(8 * 1024 * 1024);
    }

    void TearDown() override {
        // Puts back the default graphics config in case a test changed it, as the failed-setup
        // test does with api_option 3.
        sorvane::renderer::set_graphics_config({});
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
        std::filesystem::remove_all(dataHome);
    }

    std::unique_ptr<sorvane::renderer::RendererContext> createContext(Lumira::UIRenderHooks hooks = {}) {
        // The developer-keys test calls create_render_context itself with true in the fourth
        // argument, and then expects usesWindowMessageFilter to report true.
        return create_render_context(rdram.data(), {window, 0}, 2, false, std::move(hooks));
    }

    // One game frame: a dummy workload and the screen update that shows it.
    static void runFrame(sorvane::renderer::RendererContext &context) {
        // The tests rely on each call pair advancing the workload and present ids by one, so eight
        // frames give id 8.
        context.send_dummy_workload(0x100000);
        context.update_screen();
    }

    std::filesystem::path dataHome;
    SDL_Window *window = nullptr;
    std::vector<uint8_t> rdram;
};

TEST_F(RendererSpineTest, FramesFlowThroughBothQueuesAndThePictureCarriesTheUI) {
    // These are atomics because the hooks may run on the renderer's threads while the test thread
    // reads the counts.
    std::atomic<int> initCalls = 0, drawCalls = 0, deinitCalls = 0;
    Lumira::UIRenderHooks hooks;
    hooks.init = [&](velt::RenderInterface *renderInterface, velt::RenderDevice *device) {
        EXPECT_NE(renderInterface, nullptr);
        EXPECT_NE(device, nullptr);
        initCalls++;
    };
    // The UI paints the top-left quarter orange.
    hooks.draw = [&](velt::RenderCommandList *list, velt::RenderFramebuffer *framebuffer) {
        // For the 160x120 framebuffer the rectangle is (0,0) to (80,60), exclusive, so pixel
        // (79,59) is orange and (80,60) is not.
        const velt::RenderRect rect = {0, 0, int32_t(framebuffer->getWidth() / 2), int32_t(framebuffer->getHeight() / 2)};
        // The colour is float RGBA (1, 128/255, 0, 1), which reads back as BGRA bytes 00 80 FF FF.
        list->clearColor(0, {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}, &rect, 1);
        drawCalls++;
    };
    hooks.deinit = [&] { deinitCalls++; };

    auto context = createContext(hooks);
    ASSERT_TRUE(context->valid());
    EXPECT_EQ(context->get_setup_result(), 0u);
    EXPECT_EQ(context->get_chosen_api(), 2u); // automatic choice falls back to Vulkan
    EXPECT_EQ(initCalls, 1);
    EXPECT_EQ(context->get_resolution_scale(), 1.0f); // 120 lines fit once

    // The cast assumes the returned context is a LumiraContext; application() exposes the queues
    // and shared resources that the checks read.
    Lumira::Application &app = *static_cast<LumiraContext &>(*context).application();
    for (int frame = 0; frame < 8; frame++) {
        runFrame(*context);
    }
    // Waiting for idle first lets both queues finish all eight frames, so the ids below are final
    // and not still climbing.
    app.waitForIdle();
    EXPECT_EQ(app.workloadQueue->processedId(), 8u);
    EXPECT_EQ(app.presentQueue->presentedId(), 8u);
    EXPECT_GE(drawCalls, 1);

    // The request is made before the next frame, so that frame's present is the one expected to
    // fulfil the future; the 20 s wait bounds a hang.
    std::future<Lumira::Screenshot> screenshot = app.presentQueue->requestScreenshot();
    runFrame(*context);
    ASSERT_EQ(screenshot.wait_for(20s), std::future_status::ready);
    const Lumira::Screenshot shot = screenshot.get();
    ASSERT_EQ(shot.width, 160u);
    ASSERT_EQ(shot.height, 120u);
    auto pixel = [&](uint32_t x, uint32_t y) {
        // Pixels are row-major with 4 bytes each and no row padding, so pixel (10,10) starts at
        // byte (10*160+10)*4 = 6440.
        const uint8_t *p = &shot.pixels[(size_t(y) * shot.width + x) * 4];
        return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(10, 10), (std::array<uint8_t, 4>{0x00, 0x80, 0xFF, 0xFF})); // BGRA orange
    EXPECT_EQ(pixel(79, 59), (std::array<uint8_t, 4>{0x00, 0x80, 0xFF, 0xFF}));
    EXPECT_EQ(pixel(80, 60), (std::array<uint8_t, 4>{0x00, 0x00, 0x00, 0xFF})); // the black picture
    EXPECT_EQ(pixel(159, 119), (std::array<uint8_t, 4>{0x00, 0x00, 0x00, 0xFF}));

    // The queues took the settings and the swap chain's size.
    {
        // configMutex is held for the reads because the queue threads write these shared settings
        // and sizes.
        std::lock_guard lock(app.sharedResources->configMutex);
        EXPECT_TRUE(app.sharedResources->userConfigApplied);
        EXPECT_FALSE(app.sharedResources->userConfigChanged);
        EXPECT_EQ(app.sharedResources->swapChainWidth, 160u);
        EXPECT_EQ(app.sharedResources->swapChainHeight, 120u);
    }
    EXPECT_TRUE(app.workloadQueue->isIdleWorkActive());

    // A resized window resizes the swap chain before the next picture.
    SDL_SetWindowSize(window, 200, 150);
    // One frame after the resize, plus waitForIdle, lets the swap chain take on 200x150 before the
    // screenshot is requested.
    runFrame(*context);
    app.waitForIdle();
    screenshot = app.presentQueue->requestScreenshot();
    runFrame(*context);
    ASSERT_EQ(screenshot.wait_for(20s), std::future_status::ready);
    const Lumira::Screenshot resized = screenshot.get();
    EXPECT_EQ(resized.width, 200u);
    EXPECT_EQ(resized.height, 150u);
    {
        std::lock_guard lock(app.sharedResources->configMutex);
        EXPECT_EQ(app.sharedResources->swapChainWidth, 200u);
        EXPECT_EQ(app.sharedResources->swapChainHeight, 150u);
    }

    context->shutdown();
    EXPECT_EQ(deinitCalls, 1);
    // After shutdown the slots do nothing.
    runFrame(*context);
    // Destroying the context after shutdown must not run deinit a second time.
    context.reset();
    EXPECT_EQ(deinitCalls, 1);
}

TEST_F(RendererSpineTest, SettingsChangesReachTheQueues) {
    auto context = createContext();
    ASSERT_TRUE(context->valid());
    Lumira::Application &app = *static_cast<LumiraContext &>(*context).application();
    runFrame(*context);
    app.waitForIdle();

    sorvane::renderer::GraphicsConfig before = sorvane::renderer::get_graphics_config();
    // Identical old and new configs report no change.
    EXPECT_FALSE(context->update_config(before, before));

    sorvane::renderer::GraphicsConfig after = before;
    // Per the checks below, hr_option 2 sets the Expand aspect ratio and marks the settings
    // changed without asking for a render-target reset.
    after.hr_option = 2;
    EXPECT_TRUE(context->update_config(before, after));
    {
        std::lock_guard lock(app.sharedResources->configMutex);
        EXPECT_TRUE(app.sharedResources->userConfigChanged);
        EXPECT_FALSE(app.sharedResources->renderTargetsNeedReset); // aspect extension only
        EXPECT_EQ(app.sharedResources->userConfig.extAspectRatio, Lumira::UserConfiguration::AspectRatio::Expand);
    }

    // res_option 1 does ask for a render-target reset, and the reported resolution scale becomes
    // 2.
    after.res_option = 1;
    EXPECT_TRUE(context->update_config(before, after));
    {
        std::lock_guard lock(app.sharedResources->configMutex);
        EXPECT_TRUE(app.sharedResources->renderTargetsNeedReset);
    }
    EXPECT_EQ(context->get_resolution_scale(), 2.0f);

    // The next frame applies the pending settings, which sets userConfigApplied and clears the
    // reset flag.
    runFrame(*context);
    app.waitForIdle();
    {
        std::lock_guard lock(app.sharedResources->configMutex);
        EXPECT_TRUE(app.sharedResources->userConfigApplied);
        EXPECT_FALSE(app.sharedResources->renderTargetsNeedReset);
    }

    // Texture-pack actions from other threads are applied before the next display list.
    Lumira::testing::PackMods mods;
    const tivra::mods::ModManifest &pack = mods.add("pack", {{"lumira.json", {'{', '}'}}});
    // The pack is enabled on another thread and joined, so the action is only queued; the check
    // below shows the context has not applied it yet.
    std::thread([&] { enable_texture_pack(mods.registry, pack); }).join();
    auto &lumira = static_cast<LumiraContext &>(*context);
    EXPECT_TRUE(lumira.texture_pack_layers().empty());
    std::vector<Lumira::PackLoadStage> stages;
    // The callback is installed before send_dl so every load stage of the pack is recorded.
    lumira.texturePackProgress = [&](const Lumira::PackLoadProgress &progress) { stages.push_back(progress.stage); };
    // The task is zeroed apart from its graphics type; the test relies on send_dl applying queued
    // pack actions before it handles the list.
    sorvane::SpTaskAction task{};
    task.task.type = sorvane::task_type_graphics;
    context->send_dl(task);
    EXPECT_EQ(lumira.texture_pack_layers(), std::vector<std::string>{"pack"});
    // The mod's folder was loaded into the texture cache.
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), Lumira::PackLoadStage::Opening);
    EXPECT_EQ(stages.back(), Lumira::PackLoadStage::Done);
    disable_texture_pack("pack");
    context->send_dl(task);
    EXPECT_TRUE(lumira.texture_pack_layers().empty());
}

TEST_F(RendererSpineTest, ShutdownWithFramesInFlightStopsBothThreadsFirst) {
    // Three rounds show that a context created after a shutdown starts its three threads again and
    // that none are left over from the previous round.
    for (int round = 0; round < 3; round++) {
        auto context = createContext();
        ASSERT_TRUE(context->valid());
        Lumira::Application &app = *static_cast<LumiraContext &>(*context).application();
        runFrame(*context);
        app.waitForIdle();
        // The idle thread names itself on its own schedule.
        std::multiset<std::string> running = threadNames();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The loop polls for up to 10 s because the idle thread may set its name after waitForIdle
        // returns.
        while (running.count("Lumira Idle") == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
            running = threadNames();
        }
        EXPECT_EQ(running.count("Lumira Workload"), 1u);
        EXPECT_EQ(running.count("Lumira Idle"), 1u);
        EXPECT_EQ(running.count("Lumira Present"), 1u);
        // Six frames are queued without waiting, so shutdown happens with work still in flight.
        for (int frame = 0; frame < 6; frame++) {
            runFrame(*context);
        }
        context->shutdown();
        // Names are read straight after shutdown with no wait, so all three threads must already
        // have ended.
        const std::multiset<std::string> stopped = threadNames();
        EXPECT_EQ(stopped.count("Lumira Workload") + stopped.count("Lumira Idle") + stopped.count("Lumira Present"), 0u);
    }
}

TEST_F(RendererSpineTest, WindowAdoptionFullScreenAndMoves) {
    Lumira::ApplicationWindow appWindow;
    appWindow.setup(window, nullptr, 0);
    EXPECT_TRUE(appWindow.detectWindowMoved()); // the first call always reports a move
    EXPECT_FALSE(appWindow.detectWindowMoved());
    // The refresh rate result is not checked; the call only has to run on the adopted window.
    appWindow.detectRefreshRate();
    EXPECT_FALSE(appWindow.isFullScreen());
    appWindow.setFullScreen(true);
    EXPECT_TRUE(appWindow.isFullScreen());
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so the check after
    // switching back covers both full-screen kinds.
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    // A repeated request for full screen must be harmless before switching back.
    appWindow.setFullScreen(true);
    appWindow.setFullScreen(false);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(RendererSpineTest, DeveloperFunctionKeysAreTakenFromTheEventStream) {
    auto context = create_render_context(rdram.data(), {window, 0}, 2, true);
    ASSERT_TRUE(context->valid());
    Lumira::Application &app = *static_cast<LumiraContext &>(*context).application();
    EXPECT_TRUE(app.usesWindowMessageFilter());

    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_F3;
    // An F3 key-down is consumed and toggles presentFromRDRAM; a second press turns it off again.
    EXPECT_TRUE(app.sdlEventFilter(&event));
    EXPECT_TRUE(app.presentQueue->presentFromRDRAM);
    EXPECT_TRUE(app.sdlEventFilter(&event));
    EXPECT_FALSE(app.presentQueue->presentFromRDRAM);

    event.key.keysym.scancode = SDL_SCANCODE_F5;
    // F5 is not consumed, and neither is an F3 key-up, so only the F3 key-down is taken from the
    // stream.
    EXPECT_FALSE(app.sdlEventFilter(&event));
    event.type = SDL_KEYUP;
    event.key.keysym.scancode = SDL_SCANCODE_F3;
    EXPECT_FALSE(app.sdlEventFilter(&event));
    context->shutdown();
}

TEST_F(RendererSpineTest, FailedSetupLeavesAnInertContext) {
    sorvane::renderer::GraphicsConfig metal;
    // api_option 3 is the API named in the message checked below; setup then fails with result 2,
    // while the chosen API still reports 3.
    metal.api_option = 3;
    sorvane::renderer::set_graphics_config(metal);

    // stderr is captured around creation so the printed reason can be checked.
    testing::internal::CaptureStderr();
    auto context = createContext();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Metal is not supported on this platform."), std::string::npos) << printed;
    EXPECT_FALSE(context->valid());
    EXPECT_EQ(context->get_setup_result(), 2u);
    EXPECT_EQ(context->get_chosen_api(), 3u);

    sorvane::renderer::GraphicsConfig changed = metal;
    changed.res_option = 1;
    // On a context whose setup failed, update_config reports no change, and the calls after it
    // must return without effect; framerate 0 and scale 1 are what it reports.
    EXPECT_FALSE(context->update_config(metal, changed));
    context->update_presentation_mode();
    runFrame(*context);
    sorvane::SpTaskAction task{};
    task.task.type = sorvane::task_type_graphics;
    context->send_dl(task);
    EXPECT_EQ(context->get_display_framerate(), 0u);
    EXPECT_EQ(context->get_resolution_scale(), 1.0f);
    context->shutdown();
}

} // namespace
} // namespace tivraui::renderer
