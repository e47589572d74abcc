// The inspector over a running renderer: a display list drawn on lavapipe and shown in a
// window under Xvfb, F1 through the window's event filter, the UI's windows read back from
// the swap chain.
#include <gtest/gtest.h>

#include <SDL.h>
#include <xxhash.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <vector>

#include "lumira/frame/application.h"
#include "lumira/inspector/state_inspector.h"

namespace Lumira {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t TextAddress = 0x1000;
constexpr uint32_t DataAddress = 0x3000;
constexpr uint32_t ListAddress = 0x10000;
constexpr uint32_t Image16 = 0x100000;
constexpr uint32_t Width = 320, Height = 240;

const GBIInfo TestMicrocode{"F3DEX2 test build", GBIId::F3DEX2, {}, 0};

uint32_t field(uint32_t value, uint32_t shift, uint32_t width) {
    return (value & ((1u << width) - 1)) << shift;
}

class InspectorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataHome = std::filesystem::path(::testing::TempDir()) / ("lumira_inspector_" + std::to_string(getpid()));
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("lumira", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, Width, Height,
                                  SDL_WINDOW_VULKAN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        rdram.resize(Application::DefaultRDRAMSize);
        for (uint32_t i = 0; i < 0x800; i++) {
            rdram[TextAddress + i] = uint8_t(i * 7 + 3);
            rdram[DataAddress + i] = uint8_t(i * 13 + 1);
        }
        database.text.push_back({0x800, XXH3_64bits(&rdram[TextAddress], 0x800), {&TestMicrocode}});
        database.data.push_back({0x800, XXH3_64bits(&rdram[DataAddress], 0x800), {&TestMicrocode}});

        Application::Core core;
        core.window = window;
        core.rdram = rdram.data();
        core.gbiDatabase = &database;
        core.setRegisterBlocks(registers.data(), viRegisters.data());
        core.checkInterrupts = [] {};
        ApplicationConfiguration config;
        config.useConfigurationFile = false;
        app = std::make_unique<Application>(core, config);
        app->userConfig.internalColorFormat = UserConfiguration::InternalColorFormat::Standard;
        app->userConfig.developerMode = true;
        ASSERT_EQ(app->setup(0), Application::SetupResult::Success);
        installStateInspector();
        buildBlueScreen();
    }

    void TearDown() override {
        app.reset();
        setDeveloperInspectorFactory(nullptr);
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
        std::filesystem::remove_all(dataHome);
    }

    void add(uint32_t w0, uint32_t w1) {
        std::memcpy(&rdram[listEnd], &w0, 4);
        std::memcpy(&rdram[listEnd + 4], &w1, 4);
        listEnd += 8;
    }

    // A 16-bit 320x240 image filled blue, shown by the VI.
    void buildBlueScreen() {
        add(0xFF000000u | field(2, 19, 2) | field(Width - 1, 0, 12), Image16);
        add(0xED000000u, field(Width * 4, 12, 12) | field(Height * 4, 0, 12));
        add(0xE3000000u | field(32 - 20 - 2, 8, 8) | field(1, 0, 8), 3u << 20);
        add(0xF7000000u, 0x003F003F);
        add(0xF6000000u | field((Width - 1) * 4, 12, 12) | field((Height - 1) * 4, 0, 12), 0);
        add(0xE9000000u, 0);
        add(0xDF000000u, 0);
        viRegisters = {0x2, Image16 + 640, 320, 0, 0, 0, 0, 0, 0, (108u << 16) | 748u, (37u << 16) | 511u, 0, 0x200, 0x400};
    }

    bool pressF1() {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = SDL_SCANCODE_F1;
        return app->sdlEventFilter(&event);
    }

    // Runs the game's frame twice (the second present shows the UI frame the first built)
    // and reads the window back as RGB.
    std::vector<std::array<uint8_t, 3>> showFrame() {
        std::future<Screenshot> screenshot;
        for (int i = 0; i < 2; i++) {
            if (i == 1) {
                screenshot = app->presentQueue->requestScreenshot();
            }
            app->beginTask(TextAddress, DataAddress);
            app->processDisplayLists(ListAddress, 0, true);
            app->updateScreen();
            app->waitForIdle();
        }
        if (screenshot.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "no screenshot";
            return {};
        }
        const Screenshot shot = screenshot.get();
        EXPECT_EQ(shot.width, Width);
        EXPECT_EQ(shot.height, Height);
        std::vector<std::array<uint8_t, 3>> rgb(shot.pixels.size() / 4);
        for (size_t i = 0; i < rgb.size(); i++) {
            rgb[i] = {shot.pixels[i * 4 + 2], shot.pixels[i * 4 + 1], shot.pixels[i * 4]};
        }
        return rgb;
    }

    std::filesystem::path dataHome;
    SDL_Window *window = nullptr;
    std::vector<uint8_t> rdram;
    GBIDatabase database;
    std::array<uint32_t, 9> registers{};
    std::array<uint32_t, VI::RegisterCount> viRegisters{};
    std::unique_ptr<Application> app;
    uint32_t listEnd = ListAddress;
};

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb Blue = {0, 0, 255};

// Pixels of a rectangle that are the game's blue.
uint32_t countBlue(const std::vector<Rgb> &pixels, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    uint32_t count = 0;
    for (uint32_t y = y0; y < y1; y++) {
        for (uint32_t x = x0; x < x1; x++) {
            count += pixels[y * Width + x] == Blue;
        }
    }
    return count;
}

TEST_F(InspectorWindowTest, F1OpensTheUiOverTheGameAndClosesIt) {
    const std::vector<Rgb> before = showFrame();
    ASSERT_EQ(before.size(), size_t(Width) * Height);
    EXPECT_EQ(countBlue(before, 0, 0, Width, Height), Width * Height);

    EXPECT_TRUE(pressF1());
    EXPECT_TRUE(app->inspectorOpen());
    const std::vector<Rgb> open = showFrame();
    ASSERT_EQ(open.size(), size_t(Width) * Height);
    // The two windows cover (8, 8)-(308, 232) with the UI's dark style; the game shows
    // beside them.
    EXPECT_EQ(countBlue(open, 20, 40, 290, 140), 0u);
    EXPECT_EQ(countBlue(open, 312, 0, Width, Height), 8u * Height);
    const Rgb body = open[100 * Width + 280];
    EXPECT_LT(body[0], 40);
    EXPECT_LT(body[1], 40);
    EXPECT_LT(body[2], 60);

    EXPECT_TRUE(pressF1());
    EXPECT_FALSE(app->inspectorOpen());
    EXPECT_EQ(countBlue(showFrame(), 0, 0, Width, Height), Width * Height);
}

TEST_F(InspectorWindowTest, F1WithoutDeveloperModeOpensNothing) {
    app->userConfig.developerMode = false;
    app->processFunctionKey(0);
    EXPECT_FALSE(app->inspectorOpen());
}

} // namespace
} // namespace Lumira
