// A mod's own UI from end to end: the mod_ui fixture, MIPS code translated at load time, builds
// a panel, a picture, a label and a button through the UI natives on the game's first frame; the
// renderer draws it into a window under a virtual display on lavapipe; a click from SDL's mouse
// events runs the mod's callback on the game thread's next controller read.
#include "mod_folder_fixture.hpp"

#include "rmlite/ElementDocument.h"
#include "tivra/os_natives.hpp"
#include "tivra/overlays.hpp"
#include "tivra_test/runtime_fixture.hpp"
#include "tivraui/context.h"
#include "tivraui/ui_api.h"
#include "tivraui/ui_callbacks.h"
#include "tivraui/ui_state.h"
#include "ui_window.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <mutex>

using namespace mod_code_test;

namespace {

constexpr int width = tivraui_test::UIWindow::width;
constexpr int height = tivraui_test::UIWindow::height;
constexpr uint32_t counter = 0x80300100;
constexpr uint32_t pads = 0x80300200;
constexpr uint32_t stack_top = 0x801FFF00;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

class ModUIEndToEnd : public ModFolderTest {
protected:
    void SetUp() override {
        ModFolderTest::SetUp();
        ASSERT_NE(memory.rdram(), nullptr);
        ASSERT_TRUE(ui.valid());
        // As the program starts: the UI natives for mods, the callback queue and its import.
        tivraui::register_ui_exports();
        tivraui::install_ui_callback_queue();
        static const tivra::overlays::ManualPatchSymbol pump[] = {{0x8F0000C8, tivraui::run_ui_callbacks},
                                                                  {0, nullptr}};
        tivra::overlays::register_manual_patch_symbols(pump);
        install_game();
        std::memset(memory.rdram() + (LOG_ADDRESS - 0x80000000u), 0, 4 * LOG_WORDS);
    }

    void frames(int count) { ui.frames(count); }

    // One game frame: game_frame (which the mod hooks), then the frame's controller read.
    void game_frame() {
        word_at(memory.rdram(), counter) = 0;
        run(memory.rdram(), GAME_FRAME, counter);
        tivra_context ctx{};
        ctx.r4 = static_cast<gpr>(int64_t{int32_t(pads)});
        ctx.r29 = static_cast<gpr>(int64_t{int32_t(stack_top)});
        osControllerGetReadData_tivra(memory.rdram(), &ctx);
    }

    static Rgb pixel(const std::vector<uint8_t>& bgra, int x, int y) {
        const size_t at = 4 * (size_t(y) * width + size_t(x));
        return {bgra[at + 2], bgra[at + 1], bgra[at]};
    }

    void click(int x, int y) {
        // From the far corner first: only a long move counts as mouse input.
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = width - 1;
        event.motion.y = height - 1;
        tivraui::queue_event(event);
        event.motion.x = x;
        event.motion.y = y;
        tivraui::queue_event(event);
        frames(1);
        event = SDL_Event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
        tivraui::queue_event(event);
        event.type = SDL_MOUSEBUTTONUP;
        tivraui::queue_event(event);
        frames(1);
    }

    int32_t log(int index) { return word_at(memory.rdram(), LOG_ADDRESS + 4 * index); }

    std::string document_text(uint32_t context_id) {
        std::lock_guard lock(tivraui::get_ui_mutex());
        const tivraui::ContextId context{context_id};
        context.open();
        std::string text = context.get_document()->GetInnerRML();
        context.close();
        return text;
    }

    tivra_test::EmulatedMemory memory;
    tivraui_test::UIWindow ui;
};

TEST_F(ModUIEndToEnd, AModsUIShowsAndItsButtonRunsTheModsCallback) {
    add_code_mod("mod_ui");
    uint32_t code_size = 0;
    ASSERT_TRUE(load(memory.rdram(), code_size).empty());

    game_frame();
    ASSERT_EQ(log(LOG_MOD_UI_BUILDS), 1);
    frames(3); // the texture's upload and the texts land on the present thread
    const std::vector<uint8_t> picture = ui.screenshot_bgra();
    EXPECT_EQ(pixel(picture, 60, 60), (Rgb{255, 0, 0})) << "the mod's 8x8 texture, stretched";
    EXPECT_EQ(pixel(picture, 10, 230), (Rgb{0, 0, 255})) << "the panel";
    EXPECT_EQ(pixel(picture, 310, 230), (Rgb{0, 0, 255}));
    EXPECT_NE(pixel(picture, 170, 28), (Rgb{0, 0, 255})) << "the button over the panel";
    const uint32_t context = static_cast<uint32_t>(log(LOG_MOD_UI_CONTEXT));
    EXPECT_NE(document_text(context).find("Waiting"), std::string::npos);

    click(230, 28);
    EXPECT_EQ(log(LOG_MOD_UI_CLICKS), 0) << "mod code runs only on the game thread";
    game_frame();
    EXPECT_EQ(log(LOG_MOD_UI_CLICKS), 1);
    EXPECT_EQ(log(LOG_MOD_UI_BUILDS), 1);
    frames(1);
    const std::string text = document_text(context);
    EXPECT_NE(text.find("Pressed"), std::string::npos);
    EXPECT_EQ(text.find("Waiting"), std::string::npos);

    // A click outside the button reaches nothing.
    click(40, 200);
    game_frame();
    EXPECT_EQ(log(LOG_MOD_UI_CLICKS), 1);
}

} // namespace
