// The inspector over a running renderer: a display list drawn on lavapipe and shown in a
// window under Xvfb, F1 through the window's event filter, the UI's windows read back from
// the swap chain.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "application_fixture.h"
#include "lumira/inspector/state_inspector.h"

namespace Lumira {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t Image16 = 0x100000;
constexpr uint32_t Width = 320, Height = 240;

uint32_t field(uint32_t value, uint32_t shift, uint32_t width) {
    return (value & ((1u << width) - 1)) << shift;
}

class InspectorWindowTest : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        startApplication([](UserConfiguration &config) { config.developerMode = true; });
        installStateInspector();
        buildBlueScreen();
    }

    void TearDown() override {
        ApplicationTest::TearDown();
        setDeveloperInspectorFactory(nullptr);
    }

    void add(uint32_t w0, uint32_t w1) {
        std::memcpy(&rdram[listEnd], &w0, 4);
        std::memcpy(&rdram[listEnd + 4], &w1, 4);
        listEnd += 8;
    }

    // A 16-bit 320x240 image filled blue, shown by the VI; optionally a green rectangle
    // drawn in one-cycle mode through the combiner (the primitive colour).
    void buildBlueScreen(bool greenRectangle = false) {
        listEnd = ListAddress;
        add(0xFF000000u | field(2, 19, 2) | field(Width - 1, 0, 12), Image16);
        add(0xED000000u, field(Width * 4, 12, 12) | field(Height * 4, 0, 12));
        add(0xE3000000u | field(32 - 20 - 2, 8, 8) | field(1, 0, 8), 3u << 20);
        add(0xF7000000u, 0x003F003F);
        add(0xF6000000u | field((Width - 1) * 4, 12, 12) | field((Height - 1) * 4, 0, 12), 0);
        if (greenRectangle) {
            add(0xE7000000u, 0);
            add(0xE3000000u | field(32 - 20 - 2, 8, 8) | field(1, 0, 8), 0u << 20);
            add(0xFCFFFFFFu, 0xFFFDF6FBu); // primitive colour in both cycles
            add(0xFA000000u, 0x00FF00FFu);
            add(0xF6000000u | field(RectRight * 4, 12, 12) | field(RectBottom * 4, 0, 12),
                field(RectLeft * 4, 12, 12) | field(RectTop * 4, 0, 12));
        }
        add(0xE9000000u, 0);
        add(0xDF000000u, 0);
        showImage(Image16);
    }

    static constexpr uint32_t RectLeft = 200, RectTop = 20, RectRight = 300, RectBottom = 100;

    // A click as the window's events bring it: the pointer moves, the button goes down and up.
    void click(int x, int y, uint8_t button) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(window);
        event.motion.x = x;
        event.motion.y = y;
        app->sdlEventFilter(&event);
        for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            event = {};
            event.type = type;
            event.button.windowID = SDL_GetWindowID(window);
            event.button.button = button;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
            app->sdlEventFilter(&event);
        }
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

    uint32_t listEnd = ListAddress;
};

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb Blue = {0, 0, 255};
constexpr Rgb Green = {0, 255, 0};
constexpr Rgb Red = {255, 0, 0};

// Every pixel of the rectangle [x0, x1) x [y0, y1) has this colour.
bool allOf(const std::vector<Rgb> &pixels, Rgb color, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    for (uint32_t y = y0; y < y1; y++) {
        for (uint32_t x = x0; x < x1; x++) {
            if (pixels[y * Width + x] != color) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(pixels[y * Width + x][0]) << " "
                              << int(pixels[y * Width + x][1]) << " " << int(pixels[y * Width + x][2]);
                return false;
            }
        }
    }
    return true;
}

StateInspector *openedInspector = nullptr;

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

TEST_F(InspectorWindowTest, PickedDrawCallOpensItsPopupAndAPresetFromItRecoloursIt) {
    // The inspector's windows lie away from the rectangle: their layout file is read from
    // the renderer's data folder.
    const std::filesystem::path ini = app->userPaths.imguiPath;
    ASSERT_FALSE(ini.empty());
    std::ofstream(ini) << "[Window][Game editor]\nPos=0,120\nSize=320,120\nCollapsed=0\n\n"
                          "[Window][Draw call library]\nPos=0,0\nSize=120,100\nCollapsed=0\n";
    setDeveloperInspectorFactory([](Application &application) -> std::unique_ptr<DeveloperInspector> {
        auto inspector = std::make_unique<StateInspector>(application);
        openedInspector = inspector.get();
        return inspector;
    });
    buildBlueScreen(true);
    ASSERT_TRUE(pressF1());
    std::vector<Rgb> shown = showFrame();
    ASSERT_EQ(shown.size(), size_t(Width) * Height);
    EXPECT_TRUE(allOf(shown, Green, RectLeft + 1, RectTop + 1, RectRight - 1, RectBottom - 1));
    EXPECT_TRUE(allOf(shown, Blue, 130, 0, 190, 110));

    // A right click on the rectangle lists it over the full-screen fill under it.
    StateInspector &inspector = *openedInspector;
    click(250, 60, SDL_BUTTON_RIGHT);
    showFrame();
    const std::vector<DrawCallLocation> expected = {{0, 0, 1}, {0, 0, 0}};
    ASSERT_EQ(inspector.debugger.popupCallIndices, expected);
    ImGuiContext &context = *ImGui::GetCurrentContext();
    ASSERT_EQ(context.OpenPopupStack.Size, 1);
    const ImGuiWindow *popup = context.OpenPopupStack[0].Window;
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(DebuggerInspector::callLabel(*inspector.debugger.findCall(expected[0])),
              "Framebuffers #0 - Rectangle #0 - Call #1");

    // Hovering the first entry tints the rectangle halfway to magenta; clicking selects it.
    const int entryX = int(popup->Pos.x) + 20;
    const int entryY = int(popup->Pos.y + ImGui::GetStyle().WindowPadding.y) + 4;
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = entryX;
    motion.motion.y = entryY;
    app->sdlEventFilter(&motion);
    showFrame();
    shown = showFrame();
    const Rgb tinted = shown[60 * Width + 250];
    for (uint8_t channel : tinted) {
        EXPECT_NEAR(channel, 128, 2);
    }
    click(entryX, entryY, SDL_BUTTON_LEFT);
    showFrame();
    ASSERT_TRUE(inspector.debugger.selectedCall.has_value());
    EXPECT_EQ(*inspector.debugger.selectedCall, expected[0]);

    // A preset made from the selected call's key, naming a material that mixes in red,
    // recolours that call and nothing else.
    const DrawCallKey key = inspector.debugger.findCall(expected[0])->key;
    {
        std::lock_guard lock(app->drawPresets.mutex);
        PresetMaterial tint;
        tint.description.diffuseColorMix = {1.0f, 0.0f, 0.0f, 1.0f};
        tint.description.enabledAttributes = 1u << 16;
        app->drawPresets.materials.presetMap["tint"] = tint;
        PresetDrawCall preset;
        preset.key = key;
        preset.mask = {~0u, ~0u, ~0u, ~uint64_t(0)};
        preset.materialPresetName = "tint";
        app->drawPresets.drawCalls.presetMap["picked"] = preset;
        app->drawPresets.drawCalls.clearCache();
    }
    shown = showFrame();
    EXPECT_TRUE(allOf(shown, Red, RectLeft + 1, RectTop + 1, RectRight - 1, RectBottom - 1));
    EXPECT_TRUE(allOf(shown, Blue, 130, 0, 190, 110));

    {
        std::lock_guard lock(app->drawPresets.mutex);
        app->drawPresets.drawCalls.presetMap["picked"].enabled = false;
        app->drawPresets.drawCalls.clearCache();
    }
    EXPECT_TRUE(allOf(showFrame(), Green, RectLeft + 1, RectTop + 1, RectRight - 1, RectBottom - 1));
}

TEST_F(InspectorWindowTest, F1WithoutDeveloperModeOpensNothing) {
    app->userConfig.developerMode = false;
    app->processFunctionKey(0);
    EXPECT_FALSE(app->inspectorOpen());
}

} // namespace
} // namespace Lumira
