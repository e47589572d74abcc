// Mod callbacks of UI elements: events of a real element queued by the UI's own delivery,
// then drained as the game thread does, into a callback in the fixture game's translated
// MIPS code, in the context the callback was registered in.
#include "fixture_game.hpp"

#include "tivra/os_natives.hpp"
#include "tivra/overlays.hpp"
#include "tivra_test/runtime_fixture.hpp"
#include "tivraui/document.h"
#include "tivraui/element.h"
#include "tivraui/ui_callbacks.h"
#include "ui_test_support.h"

#include <bit>
#include <cstring>

using namespace mod_code_test;
using tivraui::Event;

namespace {

constexpr uint32_t stack_top = 0x801FFF00;
constexpr uint32_t sentinel = 0x5EC0DE;

class UICallbackQueue : public tivraui_test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        ASSERT_NE(memory.rdram(), nullptr);
        install_game();
        tivraui::install_ui_callback_queue();
        std::memset(memory.rdram() + (LOG_ADDRESS - 0x80000000u), 0, 4 * LOG_WORDS);
        context = tivraui::create_context();
        context.open();
        element = context.create_element<tivraui::Element>(context.get_root_element(),
                                                            tivraui::event_bit(tivraui::EventType::Click),
                                                            std::string_view("div"), false);
        context.close();
    }

    void TearDown() override {
        drain(); // nothing left queued for the next test
        UITest::TearDown();
    }

    // The drain as the game thread runs it; returns sp afterwards.
    uint64_t drain() {
        word(stack_top + 12) = sentinel;
        tivra_context ctx{};
        ctx.r29 = static_cast<gpr>(int64_t{int32_t(stack_top)});
        tivraui::run_ui_callbacks(memory.rdram(), &ctx);
        return ctx.r29;
    }

    int32_t& word(uint32_t address) { return word_at(memory.rdram(), address); }
    int32_t log(int index) { return word(LOG_ADDRESS + 4 * index); }

    tivra_test::EmulatedMemory memory;
    tivraui::ContextId context{};
    tivraui::Element* element = nullptr;
};

TEST_F(UICallbackQueue, EventsReachTheModCallbackOnTheGameThread) {
    // Registered twice: queued, and run, twice per event.
    element->register_callback(context, GAME_UI_CALLBACK, 77);
    element->register_callback(context, GAME_UI_CALLBACK, 77);
    element->dispatch_event(Event::click(12.5f, 3.0f));
    EXPECT_EQ(log(LOG_UI_CALLS), 0) << "nothing runs where the event happens";

    EXPECT_EQ(drain(), uint64_t(int64_t{int32_t(stack_top)})) << "sp is back at its value on entry";
    EXPECT_EQ(log(LOG_UI_CALLS), 2);
    EXPECT_EQ(uint32_t(log(LOG_UI_ELEMENT)), element->get_resource_id().slot_id);
    EXPECT_EQ(log(LOG_UI_TYPE), int32_t(tivraui::EventType::Click));
    EXPECT_EQ(std::bit_cast<float>(log(LOG_UI_X)), 12.5f);
    EXPECT_EQ(log(LOG_UI_USER), 77);
    EXPECT_EQ(std::bit_cast<float>(word(stack_top + 8)), 3.0f);
    EXPECT_EQ(uint32_t(word(stack_top + 12)), sentinel) << "a click leaves the record's last word";

    // Types that mods do not receive are dropped at the drain without running anything.
    element->dispatch_event(Event::text("typed"));
    element->dispatch_event(Event::navigate(tivraui::NavDirection::Up));
    element->dispatch_event(Event::mouse_button(1, 2, tivraui::MouseButton::Left, true));
    drain();
    EXPECT_EQ(log(LOG_UI_CALLS), 2);
}

// The game thread's controller read, once per frame, drains the queue through the import the
// program publishes at 0x8F0000C8; the pads are read first and the caller's sp comes back.
TEST_F(UICallbackQueue, TheFramesControllerReadRunsQueuedCallbacksThroughTheImport) {
    static const tivra::overlays::ManualPatchSymbol pump[] = {{0x8F0000C8, tivraui::run_ui_callbacks}, {0, nullptr}};
    tivra::overlays::register_manual_patch_symbols(pump);
    element->register_callback(context, GAME_UI_CALLBACK, 5);
    element->dispatch_event(Event::click(1.0f, 2.0f));

    tivra_context ctx{};
    ctx.r29 = static_cast<gpr>(int64_t{int32_t(stack_top)});
    ctx.r4 = static_cast<gpr>(int64_t{int32_t(stack_top - 0x100)});
    osControllerGetReadData_tivra(memory.rdram(), &ctx);
    EXPECT_EQ(log(LOG_UI_CALLS), 1);
    EXPECT_EQ(log(LOG_UI_USER), 5);
    EXPECT_EQ(ctx.r29, static_cast<gpr>(int64_t{int32_t(stack_top)}));

    // Nothing queued: the next frame's read runs nothing.
    osControllerGetReadData_tivra(memory.rdram(), &ctx);
    EXPECT_EQ(log(LOG_UI_CALLS), 1);
}

TEST_F(UICallbackQueue, EventRecordsByType) {
    struct Case {
        Event event;
        bool delivered;
        uint32_t word4;
        uint32_t word12;
    };
    const Case cases[] = {
        {Event::focus(true), true, 1, sentinel},
        {Event::hover(false), true, 0, sentinel},
        {Event::enable(true), true, 1, sentinel},
        {Event::drag(1.0f, 2.0f, tivraui::DragPhase::End), true, std::bit_cast<uint32_t>(1.0f), 3},
        {Event::menu_action(tivraui::MenuAction::Back), true, 3, sentinel},
        {Event::update(), true, 0, sentinel},
        {Event::text("x"), false, sentinel, sentinel},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(int(test.event.type));
        for (uint32_t offset : {0u, 4u, 8u, 12u}) {
            word(stack_top + offset) = sentinel;
        }
        EXPECT_EQ(tivraui::event_to_guest(test.event, memory.rdram(), stack_top), test.delivered);
        EXPECT_EQ(uint32_t(word(stack_top + 4)), test.word4);
        EXPECT_EQ(uint32_t(word(stack_top + 12)), test.word12);
    }
    // A record that would not lie in the writable console memory is not written.
    EXPECT_FALSE(tivraui::event_to_guest(Event::focus(true), memory.rdram(), 0x7FFFFFF8));
    EXPECT_FALSE(tivraui::event_to_guest(Event::focus(true), memory.rdram(), 0x9FFFFFF8));
}

} // namespace
