// The UI natives for mods called as translated code calls them: arguments in the register
// context, strings, colours and pixels in emulated memory, results in v0 and f0.
#include "ui_test_support.h"

#include "tivra/heap.hpp"
#include "tivra/overlays.hpp"
#include "tivra_test/runtime_fixture.hpp"
#include "tivraui/document.h"
#include "tivraui/element.h"
#include "tivraui/label.h"
#include "tivraui/radio.h"
#include "tivraui/slider.h"
#include "tivraui/ui_api.h"

#include "rmlite/Element.h"
#include "sorvane/guest_memory.hpp"

#include <bit>
#include <string_view>

namespace {

using tivraui::Style;
using Rml::PropertyId;

// kRoot is the handle that natives treat as the root element of the open context's document.
// tivraui_context_root returns it whatever its argument is.
constexpr uint32_t kRoot = 0xFFFFFFFE;
// kNone is the parent handle for an element that belongs to the context but has no parent node.
constexpr uint32_t kNone = 0xFFFFFFFF;
// These are scratch guest addresses: strings and pixels go at kText and stack arguments above
// kStack. Starting the heap 0x1000 below kHeapEnd leaves it only that much room.
constexpr uint32_t kText = 0x80100000;
constexpr uint32_t kStack = 0x80180000;
constexpr uint32_t kHeap = 0x80200000;
constexpr uint32_t kHeapEnd = 0xA0000000;

// Float arguments travel in integer registers as their raw bits; for example, bits(40.0f) is what
// set_width receives.
uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

class UIApi : public tivraui_test::UITest {
protected:
    // Exports are registered once per suite so that get_base_export can find each native by name.
    static void SetUpTestSuite() { tivraui::register_ui_exports(); }

    void SetUp() override {
        UITest::SetUp();
        ASSERT_NE(rdram(), nullptr);
    }

    uint8_t* rdram() const { return memory.rdram(); }

    // Runs the native named `name`; returns v0.
    uint32_t call(const char* name, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        auto* native = reinterpret_cast<tivra_func_t*>(tivra::overlays::get_base_export(name));
        EXPECT_NE(native, nullptr) << name;
        // Arguments a0..a3 go to r4..r7. Arguments past the fourth are read from the guest stack
        // at sp+16 onwards, as the slider case sets up.
        ctx.r4 = a0;
        ctx.r5 = a1;
        ctx.r6 = a2;
        ctx.r7 = a3;
        // The stack pointer is sign-extended from 32 bits, so 0x80180000 becomes
        // 0xFFFFFFFF80180000 in the 64-bit register.
        ctx.r29 = static_cast<gpr>(int64_t{int32_t(kStack)});
        native(rdram(), &ctx);
        // Only the low 32 bits of v0 are returned, and float results have to be read from ctx.f0.
        return static_cast<uint32_t>(ctx.r2);
    }

    // Guest bytes at the address, as the console stores them.
    uint32_t put(uint32_t address, std::string_view bytes, bool terminate = true) {
        for (size_t i = 0; i < bytes.size(); i++) {
            sorvane::store_byte(rdram(), address + uint32_t(i), uint8_t(bytes[i]));
        }
        if (terminate) {
            sorvane::store_byte(rdram(), address + uint32_t(bytes.size()), 0);
        }
        return address;
    }

    std::string guest_string(uint32_t address) {
        std::string text;
        // Reads bytes until the first zero, with no length limit.
        for (uint8_t c; (c = sorvane::load_byte(rdram(), address)) != 0; address++) {
            text.push_back(char(c));
        }
        return text;
    }

    // A context made, opened and left open by the natives.
    uint32_t open_context() {
        const uint32_t context = call("tivraui_create_context");
        // The context is left open so that natives acting on the active context, such as the root
        // handle and register_callback, can find it.
        call("tivraui_open_context", context);
        return context;
    }

    tivra_test::EmulatedMemory memory;
    tivra_context ctx{};
};

// The message of a fatal misuse, shown on stderr by the dying process.
std::string fatal(const char* message) { return std::string("box: Fatal error in mod - ") + message; }

// The "box: " prefix matches what fatal() builds, so death tests can match the stderr of the dying
// child.
class StderrMessageBoxes : public tivraui::MessageBoxes {
public:
    void show_error(const std::string&, const std::string& message) override {
        std::fprintf(stderr, "box: %s\n", message.c_str());
    }
};

// Each EXPECT_EXIT installs this inside its own statement, so it takes effect in the death test's
// child process.
void boxes_to_stderr() { tivraui::set_message_boxes(std::make_unique<StderrMessageBoxes>()); }

TEST_F(UIApi, BuildsElementsStylesAndInputs) {
    const uint32_t context = open_context();
    // 1234 is an arbitrary argument; the root handle comes back regardless.
    EXPECT_EQ(call("tivraui_context_root", 1234), kRoot);

    const uint32_t panel = call("tivraui_create_element", context, kRoot);
    // Handles map back to resources through get_resource, and an element created under kRoot hangs
    // from the context's root element.
    auto* panel_element = static_cast<tivraui::Element*>(tivraui::get_resource({panel}));
    ASSERT_TRUE(panel_element->is_element());
    EXPECT_EQ(panel_element->get_library_element()->GetParentNode(),
              tivraui::ContextId{context}.get_root_element()->get_library_element());
    // The four bytes are taken in order as the colour's components, as the expected Color shows.
    // There is no terminator, since a fifth byte is not part of the colour.
    put(kText, "\x12\x34\x56\x78", false);
    call("tivraui_set_background_color", panel, kText);
    EXPECT_EQ(tivraui_test::colour_of(*panel_element, PropertyId::BackgroundColor), (tivraui::Color{0x12, 0x34, 0x56, 0x78}));
    // The last argument is a unit code. Here 0 gives pixels; the style test shows 1 giving DP, 2
    // PERCENT and 3 UNKNOWN.
    call("tivraui_set_width", panel, bits(40.0f), 0);
    EXPECT_EQ(panel_element->get_properties().at(PropertyId::Width), Rml::Property(40.0f, Rml::Unit::PX));

    // A detached element is still in the context.
    const uint32_t detached = call("tivraui_create_element", context, kNone);
    EXPECT_EQ(static_cast<tivraui::Element*>(tivraui::get_resource({detached}))->get_library_element()->GetParentNode(),
              nullptr);

    const uint32_t label = call("tivraui_create_label", context, panel, put(kText, "Hello mods"), 1);
    // Label text shows up as inner RML only after the context's pending updates are processed.
    tivraui::ContextId{context}.process_updates();
    EXPECT_EQ(static_cast<tivraui::Element*>(tivraui::get_resource({label}))->get_library_element()->GetInnerRML(),
              "Hello mods");

    put(kText, std::string_view("\x80\x10\x00\x10\x80\x10\x00\x20", 8), false);
    put(kText + 0x10, "One");
    put(kText + 0x20, "Two");
    // Built from the data at kText with a count of 2, the radio has two options. A null list with
    // a count of 0 gives none instead of failing.
    const uint32_t radio = call("tivraui_create_labelradio", context, panel, kText, 2);
    EXPECT_EQ(static_cast<tivraui::Radio*>(tivraui::get_resource({radio}))->get_options().size(), 2u);
    EXPECT_EQ(static_cast<tivraui::Radio*>(tivraui::get_resource({call("tivraui_create_labelradio", context, panel, 0, 0)}))
                  ->get_options()
                  .size(),
              0u);

    // Maximum, step and initial value come from the guest stack.
    sorvane::store_word(rdram(), kStack + 16, bits(10.0f));
    sorvane::store_word(rdram(), kStack + 20, bits(0.5f));
    sorvane::store_word(rdram(), kStack + 24, bits(2.9f));
    // The minimum of 0.0 arrives in a3. The initial value 2.9 with a step of 0.5 is 5.8 steps,
    // which rounds to 6 steps, so the value reads 3.0.
    const uint32_t slider = call("tivraui_create_slider", context, panel, uint32_t(tivraui::SliderType::Double), bits(0.0f));
    call("tivraui_get_input_value_float", slider);
    EXPECT_FLOAT_EQ(ctx.f0.fl, 3.0f) << "the value is rounded to the step";
    // After 2.0 is set, the u32 getter reads 2, so the value is readable as an integer as well.
    call("tivraui_set_input_value_float", slider, bits(2.0f));
    EXPECT_EQ(call("tivraui_get_input_value_u32", slider), 2u);

    // An element without an input value reads 0.
    EXPECT_EQ(call("tivraui_get_input_value_u32", panel), 0u);

    const uint32_t input = call("tivraui_create_textinput", context, panel);
    call("tivraui_set_input_text", input, put(kText, "typed"));
    // The copy that get_input_text returns is allocated on the guest heap, so the heap must be set
    // up first. The result is a guest address at or above kHeap.
    tivra::init_heap(rdram(), kHeap);
    const uint32_t copy = call("tivraui_get_input_text", input);
    ASSERT_GE(copy, kHeap);
    EXPECT_EQ(guest_string(copy), "typed");

    // The callback is registered with a guest function address and a user value; nothing in this
    // test fires it.
    call("tivraui_register_callback", panel, 0x80001234, 7);
    // The panel had five children: the label, two radios, the slider and the text input. Removing
    // the label leaves four.
    call("tivraui_destroy_element", panel, label);
    EXPECT_EQ(panel_element->get_children().size(), 4u);
    call("tivraui_close_context", context);
}

TEST_F(UIApi, InputTextThatTheHeapCannotHoldIsNotWritten) {
    const uint32_t context = open_context();
    const uint32_t input = call("tivraui_create_textinput", context, kRoot);
    // Only 0x1000 bytes remain before kHeapEnd, so 0x2000 characters plus a terminator cannot fit.
    // get_input_text then returns 0 rather than a partial string.
    tivra::init_heap(rdram(), kHeapEnd - 0x1000);
    const std::string long_text(0x2000, 'x');
    call("tivraui_set_input_text", input, put(kText, long_text));
    EXPECT_EQ(call("tivraui_get_input_text", input), 0u);
    call("tivraui_close_context", context);
}

TEST_F(UIApi, StyleSettersMapModValues) {
    const uint32_t context = open_context();
    const uint32_t style = call("tivraui_create_style", context);
    const Style& stored = *tivraui::get_resource({style});
    // Each case names a native, the two arguments after the style handle, and the property it must
    // store.
    struct Case {
        const char* native;
        uint32_t a1, a2;
        PropertyId property;
        Rml::Property expected;
    };
    // Mod values are translated, not passed through: 14 sets Display::Block, 6 stores keyword 0,
    // and 65536 + 400 stores weight 400. set_gap appears twice because it sets both the row and
    // column gaps.
    const Case cases[] = {
        {"tivraui_set_display", 14, 0, PropertyId::Display, Rml::Property(int(tivraui::Display::Block), Rml::Unit::KEYWORD)},
        {"tivraui_set_justify_content", 6, 0, PropertyId::JustifyContent, Rml::Property(0, Rml::Unit::KEYWORD)},
        {"tivraui_set_font_weight", 65536 + 400, 0, PropertyId::FontWeight, Rml::Property(400, Rml::Unit::KEYWORD)},
        {"tivraui_set_cursor", 0, 0, PropertyId::Cursor, Rml::Property(Rml::String(), Rml::Unit::STRING)},
        {"tivraui_set_left", bits(3.0f), 3, PropertyId::Left, Rml::Property(3.0f, Rml::Unit::UNKNOWN)},
        {"tivraui_set_gap", bits(5.0f), 1, PropertyId::RowGap, Rml::Property(5.0f, Rml::Unit::DP)},
        {"tivraui_set_gap", bits(5.0f), 1, PropertyId::ColumnGap, Rml::Property(5.0f, Rml::Unit::DP)},
        {"tivraui_set_opacity", bits(0.25f), 0, PropertyId::Opacity, Rml::Property(0.25f, Rml::Unit::NUMBER)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.native);
        call(test.native, style, test.a1, test.a2);
        // Every case writes to the same style, so each property is checked right after its own
        // call.
        ASSERT_TRUE(stored.get_properties().contains(test.property));
        EXPECT_EQ(stored.get_properties().at(test.property), test.expected);
    }
    // Unknown values of these leave the property unset.
    for (const char* native : {"tivraui_set_visibility", "tivraui_set_position", "tivraui_set_flex_direction",
                               "tivraui_set_font_style"}) {
        // A value of 9 is unknown to each of these four natives; they store nothing rather than a
        // default.
        call(native, style, 9);
    }
    EXPECT_FALSE(stored.get_properties().contains(PropertyId::Visibility));
    EXPECT_FALSE(stored.get_properties().contains(PropertyId::Position));
    EXPECT_FALSE(stored.get_properties().contains(PropertyId::FlexDirection));
    EXPECT_FALSE(stored.get_properties().contains(PropertyId::FontStyle));

    // The root handle sets the open context's document.
    call("tivraui_set_height", kRoot, bits(50.0f), 2);
    EXPECT_EQ(tivraui::ContextId{context}.get_root_element()->get_properties().at(PropertyId::Height),
              Rml::Property(50.0f, Rml::Unit::PERCENT));
    call("tivraui_close_context", context);
}

TEST_F(UIApi, TexturesAndImageViews) {
    const uint32_t context = open_context();
    put(kText, std::string_view("\xFF\x00\x00\xFF\x00\xFF\x00\xFF", 8), false);
    // The same eight bytes are used as a 2x1 RGBA32 image and passed as an 8-byte buffer. Each
    // texture created gets the next handle.
    const uint32_t first = call("tivraui_create_texture_rgba32", kText, 2, 1);
    const uint32_t second = call("tivraui_create_texture_image_bytes", kText, 8);
    EXPECT_EQ(second, first + 1);
    // A texture's name is "?/mod_api/" followed by its handle, whether or not that texture exists;
    // the image view with handle 999 below shows this.
    EXPECT_EQ(tivraui::get_mod_texture_name(12), "?/mod_api/12");
    // A width of 0 needs no pixel bytes, yet it still uses up a handle.
    EXPECT_EQ(call("tivraui_create_texture_rgba32", kText, 0, 5), second + 1) << "an empty image is still a texture";

    const uint32_t view = call("tivraui_create_imageview", context, kRoot, 999);
    Rml::Element* image = static_cast<tivraui::Element*>(tivraui::get_resource({view}))->get_library_element();
    EXPECT_EQ(image->GetAttribute<Rml::String>("src", ""), "?/mod_api/999");
    call("tivraui_set_imageview_texture", view, first);
    EXPECT_EQ(image->GetAttribute<Rml::String>("src", ""), tivraui::get_mod_texture_name(first));
    // A handle can be destroyed only once. Destroying it a second time is fatal and exits with
    // code 1.
    call("tivraui_destroy_texture", first);
    EXPECT_EXIT((boxes_to_stderr(), call("tivraui_destroy_texture", first)), testing::ExitedWithCode(1),
                fatal("attempted to destroy texture that doesn't exist!"));
    call("tivraui_close_context", context);
}

TEST_F(UIApi, MisuseEndsTheProgram) {
    const uint32_t context = open_context();
    const uint32_t style = call("tivraui_create_style", context);
    const std::string outside = fatal("attempted to access memory outside the console's memory");
    // 0x8000 x 0x8000 x 4 bytes would wrap to 0 in 32 bits.
    EXPECT_EXIT((boxes_to_stderr(), call("tivraui_create_texture_rgba32", kText, 0x8000, 0x8000)), testing::ExitedWithCode(1), outside);
    // A 0x20-byte range that starts 0x10 below kHeapEnd runs past it and is refused as outside
    // memory.
    EXPECT_EXIT((boxes_to_stderr(), call("tivraui_create_texture_image_bytes", 0x9FFFFFF0, 0x20)), testing::ExitedWithCode(1), outside);
    // A style handle is a valid resource, but set_text rejects any resource that is not an
    // element.
    EXPECT_EXIT((boxes_to_stderr(), call("tivraui_set_text", style, kText)), testing::ExitedWithCode(1),
                fatal("attempted to set text of non-element"));
    // Text at 0x7FFFFFF0 lies outside the memory the natives accept.
    EXPECT_EXIT((boxes_to_stderr(), call("tivraui_create_label", context, kRoot, 0x7FFFFFF0, 0)), testing::ExitedWithCode(1), outside);
    // A count of 0x40000000 makes the option list reach outside memory.
    EXPECT_EXIT((boxes_to_stderr(), call("tivraui_create_labelradio", context, kRoot, kText, 0x40000000)), testing::ExitedWithCode(1),
                outside);
    // The navigation target is a style, so the call is fatal even though the source, kRoot, is an
    // element.
    EXPECT_EXIT((boxes_to_stderr(), call("tivraui_set_nav", kRoot, 0, style)), testing::ExitedWithCode(1),
                fatal("attempted to set element navigation to non-element"));
    call("tivraui_close_context", context);
    // Once the context is closed, kRoot has no active context to resolve against, so registering a
    // callback is fatal.
    EXPECT_EXIT((boxes_to_stderr(), call("tivraui_register_callback", kRoot, 0x80001234, 0)), testing::ExitedWithCode(1),
                fatal("attempted to register callback with no active context"));
}

} // namespace
