// Buttons: layout by height, colour schemes, states and pressed callbacks; colour interpolation.
#include "rmlite/Context.h"
#include "tivraui/button.h"
#include "tivraui/document.h"
#include "ui_test_support.h"

using namespace tivraui;
using tivraui_test::UITest;
using tivraui_test::colour_of;
using Rml::PropertyId;

TEST_F(UITest, ButtonsPressOnlyWhileEnabledAndRecolourByStyle)
{
    const ContextId context = open_new_context();
    // The buttons sit in a holder, so disabling a parent can be tested separately from disabling
    // the button.
    Element* holder = context.create_element<Element>(context.get_root_element(), 0u, std::string_view("div"), false);
    Button* button = context.create_element<Button>(holder, "Go", ButtonStyle::Primary, 40);
    Button* small = context.create_element<Button>(holder, "Go", ButtonStyle::Primary, 48);
    // The padding depends on the height: 40 gives 24 and 48 gives 12, each less 2.2.
    EXPECT_FLOAT_EQ(button->get_properties().at(PropertyId::PaddingLeft).Get<float>(), 24.f - 2.2f);
    EXPECT_FLOAT_EQ(small->get_properties().at(PropertyId::PaddingLeft).Get<float>(), 12.f - 2.2f);
    // Primary uses one colour with alpha 13 for the background and 204 for the border.
    EXPECT_EQ(colour_of(*button, PropertyId::BackgroundColor), (Color{0x1D, 0x5D, 0xE2, 13}));
    EXPECT_EQ(colour_of(*button, PropertyId::BorderTopColor), (Color{0x1D, 0x5D, 0xE2, 204}));
    button->set_style(ButtonStyle::Danger);
    EXPECT_EQ(colour_of(*button, PropertyId::BackgroundColor), (Color{255, 53, 31, 13}));
    // An unknown style value is stored as given, but the colours stay those of the previous style.
    button->set_style(ButtonStyle(7));
    EXPECT_EQ(button->get_style(), ButtonStyle(7));
    EXPECT_EQ(colour_of(*button, PropertyId::BackgroundColor), (Color{255, 53, 31, 13})) << "an unknown style keeps the colours";

    int presses = 0;
    button->add_pressed_callback([&] { ++presses; });
    // Both callbacks run on one click: 1 + 10 gives 11.
    button->add_pressed_callback([&] { presses += 10; });
    button->process_event(Event::click(1, 1));
    EXPECT_EQ(presses, 11) << "callbacks in the order added";
    // Disabling the parent disables the button: clicks are ignored, the "disabled" style is set
    // and focus becomes None.
    holder->set_enabled(false);
    button->process_event(Event::click(1, 1));
    EXPECT_EQ(presses, 11) << "a button under a disabled parent ignores clicks";
    EXPECT_TRUE(button->is_style_enabled("disabled"));
    EXPECT_EQ(button->get_properties().at(PropertyId::Focus).Get<int>(), int(Rml::Style::Focus::None));
    button->process_event(Event::hover(true));
    EXPECT_FALSE(button->is_style_enabled("hover")) << "no hover while disabled";
    // After the parent is enabled again the cursor is a pointer, and the next click adds 11 more,
    // for 22.
    holder->set_enabled(true);
    EXPECT_EQ(button->get_properties().at(PropertyId::Cursor).Get<Rml::String>(), "pointer");
    button->process_event(Event::click(1, 1));
    EXPECT_EQ(presses, 22);
    context.close();
}

TEST(ColorTest, LerpIsExactAtTheEndsAndTruncates)
{
    const Color a{0, 100, 255, 255}, b{255, 0, 0, 128};
    EXPECT_EQ(lerp_color(a, b, 0.f), a);
    EXPECT_EQ(lerp_color(a, b, 1.f), b);
    // At 0.5 each channel is truncated: red 0 to 255 gives 127.5, so 127; green 100 to 0 gives 50;
    // blue 255 to 0 gives 127; alpha 255 to 128 gives 191.5, so 191.
    EXPECT_EQ(lerp_color(a, b, 0.5f), (Color{127, 50, 127, 191}));
}

TEST_F(UITest, IconButtonsSizeTheirIconAndIgnoreHoverWhileDisabled)
{
    const ContextId context = open_new_context();
    IconButton* big = context.create_element<IconButton>(context.get_root_element(), std::string("icons/Close.svg"), ButtonStyle::Tertiary, 72);
    IconButton* usual = context.create_element<IconButton>(context.get_root_element(), std::string("icons/Close.svg"), ButtonStyle::Basic, 56);
    // The button's width is its height less 2.2. The icon, its second child, is 40 wide at height
    // 72 and 32 at height 56.
    EXPECT_FLOAT_EQ(big->get_properties().at(PropertyId::Width).Get<float>(), 72.f - 2.2f);
    EXPECT_FLOAT_EQ(big->get_children()[1]->get_properties().at(PropertyId::Width).Get<float>(), 40.f);
    EXPECT_FLOAT_EQ(usual->get_children()[1]->get_properties().at(PropertyId::Width).Get<float>(), 32.f);
    EXPECT_EQ(colour_of(*big, PropertyId::BackgroundColor), (Color{182, 194, 221, 13})) << "Tertiary takes ElevatedSoft's alpha";
    // Basic has a fully transparent background.
    EXPECT_EQ(colour_of(*usual, PropertyId::BackgroundColor).a, 0);
    int presses = 0;
    usual->add_pressed_callback([&] { ++presses; });
    // Disabling the button itself, with no disabled parent, also blocks hover and clicks.
    usual->set_enabled(false);
    usual->process_event(Event::hover(true));
    usual->process_event(Event::click(0, 0));
    EXPECT_FALSE(usual->is_style_enabled("hover"));
    EXPECT_EQ(presses, 0);
    usual->set_enabled(true);
    usual->process_event(Event::click(0, 0));
    EXPECT_EQ(presses, 1);
    context.close();
}
