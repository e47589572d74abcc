// The settings widgets: theme tables, layout boxes, the page frame, toggles, the drop-down list, pill
// buttons, hit areas and the tab strip, driven through the library's mouse and key input.
#include <chrono>

#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/Input.h"
#include "tivraui/clickable.h"
#include "tivraui/config_page.h"
#include "tivraui/document.h"
#include "tivraui/pill_button.h"
#include "tivraui/select.h"
#include "tivraui/tab_set.h"
#include "tivraui/toggle.h"
#include "ui_test_support.h"

using namespace tivraui;
using tivraui_test::UITest;
using tivraui_test::colour_of;
using Rml::PropertyId;

namespace {


// Reads a numeric property. at() throws std::out_of_range if the widget never set it, so a missing
// property fails the test.
float length(const Style& style, PropertyId id) { return style.get_properties().at(id).Get<float>(); }

// Works like length, but for keyword properties stored as int.
int keyword(const Style& style, PropertyId id) { return style.get_properties().at(id).Get<int>(); }

// The colour on the library element, state styles included.
Color shown_background(const Element* element)
{
    // Converts the library's Colourb into the theme's Color so the two compare directly.
    const Rml::Colourb c = element->get_library_element()->GetLocalProperty(PropertyId::BackgroundColor)->Get<Rml::Colourb>();
    return {c.red, c.green, c.blue, c.alpha};
}

Color with_alpha(uint32_t index, uint8_t alpha)
{
    // Dereferences the optional, so index must be a valid palette entry (0 to 92).
    Color c = *theme::get_color(index);
    c.a = alpha;
    return c;
}

class WidgetTest : public UITest {
protected:
    // Every test gets a fresh open context together with its root document.
    void SetUp() override
    {
        UITest::SetUp();
        context = open_new_context();
        root = context.get_root_element();
    }
    void TearDown() override
    {
        // settle may already have closed the context, so the flag prevents closing it twice.
        if (context_open)
            context.close();
        UITest::TearDown();
    }
    // Lays out with the context closed, as the draw hook does; input then arrives with it closed.
    void settle()
    {
        if (context_open)
            context.close();
        context_open = false;
        // update lays out the tree, giving elements the positions that move_to and click read.
        update();
    }
    void reopen()
    {
        if (!context_open)
            context.open();
        context_open = true;
    }
    void move_to(const Element* element, float dx = 0, float dy = 0)
    {
        // Aims at the centre of the element's border box, shifted by dx and dy, in the library's
        // pixel coordinates.
        Rml::Element* e = element->get_library_element();
        const Rml::Vector2f pos = e->GetAbsoluteOffset(Rml::BoxArea::Border);
        const Rml::Vector2f size = e->GetBox().GetSize(Rml::BoxArea::Border);
        library->ProcessMouseMove(int(pos.x + size.x / 2 + dx), int(pos.y + size.y / 2 + dy), 0);
    }
    void click(const Element* element)
    {
        move_to(element);
        // A left-button press and release at the same point, with no modifiers, makes one click.
        library->ProcessMouseButtonDown(0, 0);
        library->ProcessMouseButtonUp(0, 0);
    }
    // Runs update passes until done() or a second has passed.
    template <typename Done>
    void run_updates(Done done)
    {
        // Updates need the context open, so run_updates reopens it first.
        reopen();
        // The one-second limit stops a condition that never comes true from hanging the test.
        // Callers then assert the same condition, so a timeout still fails.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!done() && std::chrono::steady_clock::now() < until)
            context.process_updates();
    }

    // Holds kNullContext until SetUp opens a context.
    ContextId context = kNullContext;
    // Starts true because SetUp opens the context. settle and reopen keep the flag in step so that
    // TearDown, settle and reopen never close or open twice.
    bool context_open = true;
    Document* root = nullptr;
};

} // namespace

TEST(ThemeTest, DefaultsNamesAndSetters)
{
    // Names are looked up by palette index, and index 93, past the end, gives an empty string.
    EXPECT_STREQ(theme::get_color_name(64), "Transparent");
    EXPECT_STREQ(theme::get_color_name(92), "Player8");
    EXPECT_STREQ(theme::get_color_name(93), "");
    EXPECT_EQ(*theme::get_color(0), (Color{0x02, 0x07, 0x12, 0xFF}));
    // 77 is 255 × 0.30 = 76.5, rounded.
    EXPECT_EQ(*theme::get_color(21), (Color{0x1D, 0x5D, 0xE2, 77})) << "PrimaryA30: the base with alpha 77";
    // Entry 78 is white at alpha 204, which is 80% of 255.
    EXPECT_EQ(*theme::get_color(78), (Color{255, 255, 255, 204}));
    EXPECT_FALSE(theme::get_color(93).has_value());
    EXPECT_FLOAT_EQ(theme::get_typography(0)->letter_spacing, 4.76f);

    // The theme is shared by every test, so the preset and the colour are saved first and restored
    // after the checks.
    const Typography saved = *theme::get_typography(3);
    // Size 36 and factor 0.05 give letter spacing 36 × 0.05 = 1.8. The line height comes out equal
    // to the size, and false gives font_style 0.
    theme::set_typography(3, 36, 0.05f, 500, false);
    const Typography t = *theme::get_typography(3);
    EXPECT_FLOAT_EQ(t.font_size, 36);
    EXPECT_FLOAT_EQ(t.line_height, 36);
    EXPECT_FLOAT_EQ(t.letter_spacing, 1.8f);
    EXPECT_EQ(t.font_weight, 500);
    EXPECT_EQ(t.font_style, 0);
    theme::set_typography(3, saved);

    const Color saved_colour = *theme::get_color(5);
    theme::set_color(5, {1, 2, 3, 4});
    EXPECT_EQ(*theme::get_color(5), (Color{1, 2, 3, 4}));
    theme::set_color(5, saved_colour);
}

TEST_F(WidgetTest, LayoutBoxesAndOutlines)
{
    Element* parent = context.create_element<Element>(root, 0u, std::string_view("div"), false);
    // With the flag true, the outline takes theme::border_width and is inset by that same width.
    auto* theme_width = context.create_element<PseudoBorder>(parent, true, 0.f, 0.f);
    EXPECT_FLOAT_EQ(length(*theme_width, PropertyId::BorderTopWidth), theme::border_width);
    EXPECT_FLOAT_EQ(length(*theme_width, PropertyId::Left), theme::border_width) << "inset by its own width";
    // With false, 2 and 3, every side sits at -5 (the sum of the two numbers) outside the parent.
    // pointer-events none lets clicks pass through the outline.
    auto* outside = context.create_element<PseudoBorder>(parent, false, 2.f, 3.f);
    for (PropertyId id : {PropertyId::Top, PropertyId::Right, PropertyId::Bottom, PropertyId::Left})
        EXPECT_FLOAT_EQ(length(*outside, id), -5.f);
    EXPECT_EQ(keyword(*outside, PropertyId::PointerEvents), int(Rml::Style::PointerEvents::None));

    auto* vertical = context.create_element<ScrollContainer>(parent, ScrollDirection::Vertical);
    EXPECT_EQ(keyword(*vertical, PropertyId::OverflowY), int(Rml::Style::Overflow::Auto));
    // ScrollDirection(2) is neither direction: no overflow is set, but the width of 100 is still
    // written.
    auto* neither = context.create_element<ScrollContainer>(parent, ScrollDirection(2));
    EXPECT_EQ(neither->get_properties().count(PropertyId::OverflowX) + neither->get_properties().count(PropertyId::OverflowY), 0u);
    EXPECT_FLOAT_EQ(length(*neither, PropertyId::Width), 100.f);
    auto* column = context.create_element<Container>(parent, FlexDirection::Column, JustifyContent::SpaceEvenly, 0u);
    EXPECT_EQ(keyword(*column, PropertyId::JustifyContent), int(Rml::Style::JustifyContent::SpaceEvenly));

    // The ring stays transparent until its parent's focus style is on. process_updates runs the
    // pulse, and clearing focus returns the ring to entry 17 at alpha 0 on the following pass.
    auto* ring = context.create_element<FocusBorder>(parent, false);
    EXPECT_EQ(colour_of(*ring, PropertyId::BorderTopColor).a, 0) << "invisible at rest";
    parent->set_style_enabled("focus", true);
    context.process_updates();
    EXPECT_NE(colour_of(*ring, PropertyId::BorderTopColor).a, 0) << "pulses while the parent has focus";
    parent->set_style_enabled("focus", false);
    context.process_updates();
    EXPECT_EQ(colour_of(*ring, PropertyId::BorderTopColor), with_alpha(17, 0)) << "transparent again on the next pass";
}

TEST_F(WidgetTest, PageFrameShowsBodyFirstAndRoundsCornersByFooter)
{
    // The large radius is set to 24 before the page is created and restored after the radius
    // checks.
    const float saved = theme::border_radius_large;
    theme::set_border_radius_large(24);
    auto* page = context.create_element<ConfigPage>(root, 1160u);
    // The children are header, body and footer in that order. Header and footer start hidden, so
    // only the body shows.
    const std::vector<Element*> expected{page->header, page->body, page->footer};
    EXPECT_EQ(page->get_children(), expected);
    EXPECT_EQ(page->header->get_display(), Display::None);
    EXPECT_EQ(page->footer->get_display(), Display::None);
    ASSERT_NE(page->header->left, nullptr);
    ASSERT_NE(page->footer->right, nullptr);
    // With no footer shown, the page itself rounds its bottom corners with the large radius.
    EXPECT_FLOAT_EQ(length(*page, PropertyId::BorderBottomLeftRadius), 24.f);
    EXPECT_FLOAT_EQ(length(*page->header, PropertyId::BorderBottomWidth), theme::border_width) << "the header's line is at its bottom";
    EXPECT_EQ(page->header->get_properties().count(PropertyId::BorderTopWidth), 0u);
    EXPECT_FLOAT_EQ(length(*page->footer, PropertyId::BorderTopWidth), theme::border_width) << "the footer's line is at its top";
    EXPECT_FLOAT_EQ(length(*page->footer, PropertyId::BorderBottomRightRadius), 24.f);

    // show_footer returns the footer and displays it as flex. The page's bottom corners drop to 0
    // while the footer carries the 24 radius.
    EXPECT_EQ(page->show_footer(), page->footer);
    EXPECT_EQ(page->footer->get_display(), Display::Flex);
    EXPECT_FLOAT_EQ(length(*page, PropertyId::BorderBottomLeftRadius), 0.f);
    EXPECT_FLOAT_EQ(length(*page, PropertyId::BorderBottomRightRadius), 0.f);
    // Hiding twice does no harm and puts the radius back on the page.
    page->hide_footer();
    page->hide_footer();
    EXPECT_FLOAT_EQ(length(*page, PropertyId::BorderBottomRightRadius), 24.f);
    // show_header is called twice and still returns the header.
    page->show_header();
    EXPECT_EQ(page->show_header(), page->header);
    EXPECT_EQ(page->header->get_display(), Display::Flex);
    theme::set_border_radius_large(saved);

    // The two columns share the body's width.
    page->set_width(600, Unit::Px);
    // The 600 px width split between the two columns gives 300 each, once settle has laid the page
    // out.
    page->set_height(400, Unit::Px);
    settle();
    EXPECT_FLOAT_EQ(page->body->left->get_library_element()->GetBox().GetSize(Rml::BoxArea::Border).x, 300.f);
    EXPECT_FLOAT_EQ(page->body->right->get_library_element()->GetBox().GetSize(Rml::BoxArea::Border).x, 300.f);
}

TEST_F(WidgetTest, ToggleClicksAnimateAndCallBack)
{
    // An unchecked toggle is 64 × 36 with the knob at 6. The checked end is 34, so the knob
    // travels 28.
    auto* toggle = context.create_element<Toggle>(root, false);
    EXPECT_FLOAT_EQ(length(*toggle, PropertyId::Width), 64.f);
    EXPECT_FLOAT_EQ(length(*toggle, PropertyId::Height), 36.f);
    EXPECT_FLOAT_EQ(toggle->knob_position(), 6.f);
    std::vector<bool> calls;
    toggle->add_checked_callback([&](bool checked) { calls.push_back(checked); });
    // settle lays out with the context closed so the click lands on the toggle.
    settle();

    // The click flips the state and calls back at once, but the knob only starts moving on later
    // updates.
    click(toggle);
    EXPECT_TRUE(toggle->is_checked());
    EXPECT_EQ(calls, std::vector<bool>{true}) << "called once, at the click";
    EXPECT_FLOAT_EQ(toggle->knob_position(), 6.f) << "the knob starts from where it was";
    // The loop stops once the knob passes 20, catching it before it reaches 34.
    run_updates([&] { return toggle->knob_position() > 20.f; });
    const float midway = toggle->knob_position();
    EXPECT_LT(midway, 34.f);
    settle();
    // The context is closed again before input. The reverse animation starts from midway instead
    // of jumping to 34 first.
    click(toggle);
    EXPECT_FALSE(toggle->is_checked());
    EXPECT_FLOAT_EQ(toggle->knob_position(), midway) << "a second click reverses from where the knob is";
    run_updates([&] { return toggle->knob_position() == 6.f; });
    EXPECT_FLOAT_EQ(toggle->knob_position(), 6.f);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));

    // set_checked skips both the animation and the callbacks. The second call, with the same
    // value, changes nothing.
    toggle->set_checked(true);
    EXPECT_FLOAT_EQ(toggle->knob_position(), 34.f) << "a programmatic change moves the knob at once";
    toggle->set_checked(true);
    EXPECT_EQ(calls.size(), 2u) << "no callbacks for programmatic changes";

    // Hover shows on the library element as a state style, so the widget's own background stays
    // entry 64 while the shown one is entry 21.
    toggle->process_event(Event::hover(true));
    EXPECT_EQ(colour_of(*toggle, PropertyId::BackgroundColor), *theme::get_color(64)) << "the base stays transparent";
    EXPECT_EQ(shown_background(toggle), *theme::get_color(21)) << "hovering a checked toggle shows the checked highlight";

    // Disabling sets the border alpha to 128, removes focus and clears the pointer cursor.
    toggle->set_enabled(false);
    EXPECT_EQ(toggle->get_library_element()->GetLocalProperty(PropertyId::BorderTopColor)->Get<Rml::Colourb>().alpha, 128);
    EXPECT_EQ(keyword(*toggle, PropertyId::Focus), int(Rml::Style::Focus::None));
    EXPECT_EQ(toggle->get_properties().at(PropertyId::Cursor).Get<Rml::String>(), "");
    settle();
    // The toggle is still checked from set_checked(true), so an unchanged state shows the click
    // was ignored.
    click(toggle);
    EXPECT_TRUE(toggle->is_checked()) << "a disabled toggle ignores clicks";
    // process_event needs the context open again after settle.
    reopen();
    toggle->process_event(Event::hover(true));
    EXPECT_FALSE(toggle->is_style_enabled("hover"));
    // Re-enabling restores focus auto and the pointer cursor.
    toggle->set_enabled(true);
    EXPECT_EQ(keyword(*toggle, PropertyId::Focus), int(Rml::Style::Focus::Auto));
    EXPECT_EQ(toggle->get_properties().at(PropertyId::Cursor).Get<Rml::String>(), "pointer");
}

TEST_F(WidgetTest, IconToggleShowsTheIconUnderTheKnob)
{
    // The icon toggle is 144 × 72, starts with its knob at 8, and ends at 80 after one click.
    auto* toggle = context.create_element<IconToggle>(root, "icons/Cont.svg", "icons/Keyboard.svg", true);
    EXPECT_FLOAT_EQ(length(*toggle, PropertyId::Width), 144.f);
    EXPECT_FLOAT_EQ(length(*toggle, PropertyId::Height), 72.f);
    EXPECT_FLOAT_EQ(toggle->knob_position(), 8.f);
    EXPECT_EQ(colour_of(*toggle, PropertyId::BorderTopColor), *theme::get_color(24)) << "the Secondary scheme when unchecked";
    const auto& children = toggle->get_children();
    // The two icons are the last two children. Each is 40 wide; the first sits 16 from the left
    // and the second 16 from the right.
    Element* first = children[children.size() - 2];
    Element* second = children.back();
    EXPECT_FLOAT_EQ(length(*first, PropertyId::Width), 40.f);
    EXPECT_FLOAT_EQ(length(*first, PropertyId::Left), 16.f);
    EXPECT_FLOAT_EQ(length(*second, PropertyId::Right), 16.f);
    // One icon is fully opaque and the other sits at 0.5. A click swaps them at once while the
    // knob is still animating.
    EXPECT_FLOAT_EQ(length(*first, PropertyId::Opacity), 1.f);
    EXPECT_FLOAT_EQ(length(*second, PropertyId::Opacity), 0.5f);
    settle();
    click(toggle);
    EXPECT_FLOAT_EQ(length(*first, PropertyId::Opacity), 0.5f);
    EXPECT_FLOAT_EQ(length(*second, PropertyId::Opacity), 1.f);
    run_updates([&] { return toggle->knob_position() == 80.f; });
    EXPECT_FLOAT_EQ(toggle->knob_position(), 80.f);
}

TEST_F(WidgetTest, SelectPicksEntriesAndTurnsItsCaret)
{
    const std::vector<SelectOption> entries{{"One", "1"}, {"Two", "2"}, {"Three", "3"}};
    // The initial value is matched against option values, not labels. "2" selects index 1, while
    // "none" matches nothing, giving -1 with no option active.
    auto* preset = context.create_element<Select>(root, entries, std::string("2"));
    EXPECT_EQ(preset->get_selected_index(), 1);
    EXPECT_TRUE(preset->get_option_elements()[1]->is_active());
    auto* select = context.create_element<Select>(root, entries, std::string("none"));
    EXPECT_EQ(select->get_selected_index(), -1);
    for (Option* option : select->get_option_elements())
        EXPECT_FALSE(option->is_active());
    EXPECT_EQ(select->get_parent(), select->get_wrapper()) << "the wrapper takes the select's place";
    std::vector<std::pair<std::string, int>> changes;
    select->add_change_callback([&](const SelectOption& option, int index) { changes.emplace_back(option.value, index); });
    // Reads the text shown in the preset select's value child. The label appears only after update
    // passes have given the entries their texts.
    auto shown = [&] { return preset->get_select_child_by_tag("selectvalue").get_library_element()->GetInnerRML(); };
    run_updates([&] { return shown().find("Two") != std::string::npos; });
    EXPECT_NE(shown().find("Two"), std::string::npos) << "the initial choice shows once the entries have their texts";
    settle();

    click(select);
    // Clicking opens the list, and is_open turns true during the update passes.
    run_updates([&] { return select->is_open(); });
    EXPECT_TRUE(select->is_open()) << "the caret turns within a frame of opening";
    settle();
    // Stdout is captured to check the hover output: moving onto the third option and then back
    // onto the select each print one line, and both lines name Three.
    testing::internal::CaptureStdout();
    move_to(select->get_option_elements()[2]);
    move_to(select);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Option hovered: Three\nOption hovered: Three\n");
    // Picking the third option reports its value "3" and index 2 and marks it active. The list
    // then closes on later updates.
    click(select->get_option_elements()[2]);
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, int>>{{"3", 2}}));
    EXPECT_EQ(select->get_selected_index(), 2);
    EXPECT_TRUE(select->get_option_elements()[2]->is_active());
    run_updates([&] { return !select->is_open(); });
    EXPECT_FALSE(select->is_open());

    // A text event whose value matches no option clears every option's active mark. It keeps index
    // 2 and reports nothing.
    select->process_event(Event::text("nothing"));
    EXPECT_EQ(select->get_selected_index(), 2) << "an unknown value keeps the index";
    EXPECT_EQ(changes.size(), 1u);
    for (Option* option : select->get_option_elements())
        EXPECT_FALSE(option->is_active());

    // Once disabled, the select loses focus and ignores hover. Its border alpha becomes a quarter
    // of entry 62's alpha, using integer division.
    select->set_enabled(false);
    EXPECT_EQ(keyword(*select, PropertyId::Focus), int(Rml::Style::Focus::None));
    select->process_event(Event::hover(true));
    EXPECT_FALSE(select->is_style_enabled("hover"));
    EXPECT_EQ(select->get_library_element()->GetLocalProperty(PropertyId::BorderTopColor)->Get<Rml::Colourb>().alpha,
        theme::get_color(62)->a / 4);
    // Asking for a child tag the select lacks throws std::runtime_error.
    EXPECT_THROW(select->get_select_child_by_tag("nothing"), std::runtime_error);
}

TEST_F(WidgetTest, PillButtonsSizeAndColourByStyle)
{
    // Size 32 with an icon and no label gives height 32 − 2.2 = 29.8, left padding 6, a 12-high
    // icon and a Primary background of entry 16 at alpha 13.
    auto* icon_only = context.create_element<PillButton>(root, "", "icons/Plus.svg", ButtonStyle::Primary, 32);
    EXPECT_FLOAT_EQ(length(*icon_only, PropertyId::Height), 32.f - 2.2f);
    EXPECT_FLOAT_EQ(length(*icon_only, PropertyId::PaddingLeft), 6.f);
    ASSERT_EQ(icon_only->get_children().size(), 2u) << "focus ring and icon, no label";
    EXPECT_FLOAT_EQ(length(*icon_only->get_children()[1], PropertyId::Height), 12.f);
    EXPECT_EQ(colour_of(*icon_only, PropertyId::BackgroundColor), with_alpha(16, 13));

    // The Basic style draws neither border nor background until the button is hovered.
    auto* clear = context.create_element<PillButton>(root, "Add", "", ButtonStyle::Basic, 56);
    EXPECT_EQ(colour_of(*clear, PropertyId::BorderTopColor).a, 0);
    EXPECT_EQ(colour_of(*clear, PropertyId::BackgroundColor).a, 0);
    int presses = 0;
    clear->add_pressed_callback([&] { ++presses; });
    settle();
    // move_to alone is enough to trigger hover, and the lit background shows on the library
    // element.
    move_to(clear);
    EXPECT_EQ(shown_background(clear), with_alpha(7, 77)) << "lit while hovered";
    click(clear);
    EXPECT_EQ(presses, 1);
    // set_style needs the context open. Danger switches the border to entry 40 at alpha 204.
    reopen();
    clear->set_style(ButtonStyle::Danger);
    EXPECT_EQ(colour_of(*clear, PropertyId::BorderTopColor), with_alpha(40, 204));
}

TEST_F(WidgetTest, ClickablesReportPressesClicksAndDrags)
{
    struct Calls {
        std::vector<std::pair<float, float>> clicked, pressed;
        std::vector<DragPhase> dragged;
    };
    // Builds a 200 × 50 absolute area at the given top. Its callbacks capture calls by reference,
    // so calls must stay alive for as long as the area can fire.
    auto make = [&](bool draggable, float top, Calls& calls) {
        auto* area = context.create_element<Clickable>(root, draggable);
        area->set_position(Position::Absolute);
        area->set_left(0, Unit::Px);
        area->set_top(top, Unit::Px);
        area->set_width(200, Unit::Px);
        area->set_height(50, Unit::Px);
        area->add_clicked_callback([&calls](float x, float y) { calls.clicked.emplace_back(x, y); });
        area->add_pressed_callback([&calls](float x, float y) { calls.pressed.emplace_back(x, y); });
        area->add_dragged_callback([&calls](float, float, DragPhase phase) { calls.dragged.push_back(phase); });
        return area;
    };
    Calls plain_calls, drag_calls;
    Clickable* plain = make(false, 0, plain_calls);
    Clickable* draggable = make(true, 100, drag_calls);
    settle();

    // (30, 20) lies inside the plain area at the origin. The press callback fires on button down
    // with that point, and the click callback fires on release.
    library->ProcessMouseMove(30, 20, 0);
    library->ProcessMouseButtonDown(0, 0);
    EXPECT_EQ(plain_calls.pressed, (std::vector<std::pair<float, float>>{{30, 20}}));
    library->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(plain_calls.pressed.size(), 1u) << "a release calls nothing";
    EXPECT_EQ(plain_calls.clicked, (std::vector<std::pair<float, float>>{{30, 20}}));
    // Buttons 1 and 2 are right and middle in the library's numbering, and both are ignored.
    for (int button : {1, 2}) {
        library->ProcessMouseButtonDown(button, 0);
        library->ProcessMouseButtonUp(button, 0);
    }
    EXPECT_EQ(plain_calls.pressed.size(), 1u) << "other buttons call nothing";
    // Moving with the button held over the plain area must produce no drag phases at all.
    library->ProcessMouseButtonDown(0, 0);
    library->ProcessMouseMove(60, 30, 0);
    library->ProcessMouseMove(90, 30, 0);
    library->ProcessMouseButtonUp(0, 0);
    EXPECT_TRUE(plain_calls.dragged.empty()) << "a plain area never reports drags";

    // y = 120 falls inside the draggable area, which spans 100 to 150. The expected phases are one
    // Start, only Move in between, and one End.
    library->ProcessMouseMove(30, 120, 0);
    library->ProcessMouseButtonDown(0, 0);
    library->ProcessMouseMove(60, 120, 0);
    library->ProcessMouseMove(90, 120, 0);
    library->ProcessMouseButtonUp(0, 0);
    ASSERT_GE(drag_calls.dragged.size(), 3u);
    EXPECT_EQ(drag_calls.dragged.front(), DragPhase::Start);
    EXPECT_EQ(drag_calls.dragged.back(), DragPhase::End);
    for (size_t i = 1; i + 1 < drag_calls.dragged.size(); ++i)
        EXPECT_EQ(drag_calls.dragged[i], DragPhase::Move);

    reopen();
    draggable->set_enabled(false);
    // Disabling the draggable area clears its focus and cursor before the same drag is tried
    // again.
    EXPECT_EQ(keyword(*draggable, PropertyId::Focus), int(Rml::Style::Focus::None));
    EXPECT_EQ(draggable->get_properties().at(PropertyId::Cursor).Get<Rml::String>(), "");
    // Adds up all three logs so that any callback firing while disabled is caught.
    const size_t before = drag_calls.dragged.size() + drag_calls.pressed.size() + drag_calls.clicked.size();
    settle();
    library->ProcessMouseMove(30, 120, 0);
    library->ProcessMouseButtonDown(0, 0);
    library->ProcessMouseMove(90, 120, 0);
    library->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(drag_calls.dragged.size() + drag_calls.pressed.size() + drag_calls.clicked.size(), before) << "disabled: nothing runs";
    reopen();
    // Re-enabling restores focus auto and the pointer cursor, as with the toggle.
    draggable->set_enabled(true);
    EXPECT_EQ(keyword(*draggable, PropertyId::Focus), int(Rml::Style::Focus::Auto));
    EXPECT_EQ(draggable->get_properties().at(PropertyId::Cursor).Get<Rml::String>(), "pointer");
    (void)plain;
}

TEST_F(WidgetTest, TabStripKeepsOneActiveTabAndSkipsHiddenOnes)
{
    // set_on_change is attached before any tab is added, yet adding tabs reports nothing. The
    // first tab becomes active, selected and the primary focus.
    auto* strip = context.create_element<TabSet>(root);
    std::vector<int> changes;
    strip->set_on_change([&](int index) { changes.push_back(index); });
    for (const char* name : {"General", "Controls", "Sound", "Mods"})
        strip->add_tab(name);
    EXPECT_EQ(strip->get_active_index(), 0);
    EXPECT_TRUE(strip->get_tabs()[0]->is_selected());
    EXPECT_TRUE(strip->get_tabs()[0]->is_primary_focus());
    EXPECT_FALSE(strip->get_tabs()[1]->is_selected());
    EXPECT_TRUE(changes.empty()) << "adding tabs reports nothing";
    // The selected tab's underline uses entry 59, while an unselected tab's uses entry 64, as
    // checked further down.
    EXPECT_EQ(colour_of(*strip->get_tabs()[0]->get_underline(), PropertyId::BackgroundColor), *theme::get_color(59));

    // This focusable 40 px element below the strip is the starting point for keyboard navigation
    // into the strip.
    Element* below = context.create_element<Element>(root, 0u, std::string_view("div"), false);
    below->set_height(40, Unit::Px);
    below->enable_focus();
    settle();
    click(strip->get_tabs()[0]);
    EXPECT_TRUE(changes.empty()) << "clicking the active tab changes nothing";
    // Clicking another tab reports its index and moves the primary focus to it.
    click(strip->get_tabs()[2]);
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_TRUE(strip->get_tabs()[2]->is_primary_focus());
    EXPECT_FALSE(strip->get_tabs()[0]->is_primary_focus());

    // Into the strip from below lands on the selected tab, not the nearest one.
    below->get_library_element()->Focus();
    // Starting below the strip, KI_UP must land on the selected tab 2 rather than whichever tab is
    // nearest.
    library->ProcessKeyDown(Rml::Input::KI_UP, 0);
    EXPECT_EQ(library->GetFocusElement(), strip->get_tabs()[2]->get_library_element());

    reopen();
    // Index 4 is past the four tabs and is ignored. Index -1 is accepted, reported, and leaves no
    // tab selected.
    strip->set_active_tab(4, true);
    EXPECT_EQ(strip->get_active_index(), 2) << "past the tabs: nothing";
    strip->set_active_tab(-1, true);
    EXPECT_EQ(changes.back(), -1);
    for (Tab* tab : strip->get_tabs())
        EXPECT_FALSE(tab->is_selected());

    // Tab 3 is made active and then hidden, so the active index wraps past the end to tab 0.
    strip->set_active_tab(3, false);
    strip->set_tab_visible(3, false);
    EXPECT_EQ(strip->get_active_index(), 0) << "hiding the active last tab wraps to the first visible";
    EXPECT_EQ(strip->get_tabs()[3]->get_display(), Display::None);
    // Hiding and then showing tab 1 leaves its underline transparent, because it is not the
    // selected tab.
    strip->set_tab_visible(1, false);
    strip->set_tab_visible(1, true);
    EXPECT_EQ(colour_of(*strip->get_tabs()[1]->get_underline(), PropertyId::BackgroundColor), *theme::get_color(64))
        << "a tab shown again is not underlined unless selected";
    strip->set_tab_visible(1, false);
    // With tabs 1 and 3 hidden, only 0 and 2 are visible, so stepping wraps between them in both
    // directions.
    EXPECT_EQ(strip->next_visible_index(0, -1), 2) << "stepping left from the first visible tab reaches the last";
    EXPECT_EQ(strip->next_visible_index(2, +1), 0);
    // Hiding the last visible tabs leaves no active tab, and stepping from -1 then finds nothing.
    for (int i : {0, 2})
        strip->set_tab_visible(i, false);
    EXPECT_EQ(strip->get_active_index(), -1);
    EXPECT_EQ(strip->next_visible_index(-1, +1), -1);
    // Index 9 is past the tabs. No check follows; the call only has to return.
    strip->set_tab_visible(9, true);
}

TEST_F(WidgetTest, FocusedTabPulsesAndKeepsItsLastColour)
{
    auto* strip = context.create_element<TabSet>(root);
    strip->add_tab("One");
    Tab* tab = strip->get_tabs()[0];
    // The strip is laid out and focus is set while the context is closed, then the context is
    // reopened for the style check and the update pass.
    settle();
    strip->focus_active_tab();
    reopen();
    EXPECT_TRUE(tab->is_style_enabled("focus"));
    // One update pass moves the focused, selected tab's underline away from entry 59.
    context.process_updates();
    const Color pulsed = colour_of(*tab->get_underline(), PropertyId::BackgroundColor);
    EXPECT_NE(pulsed, *theme::get_color(59)) << "the selected tab's underline pulses while focused";
    // Blur removes the focus style. Unlike FocusBorder, which returns to its rest colour, the
    // underline holds the colour from the last pulse after the next update.
    tab->get_library_element()->Blur();
    EXPECT_FALSE(tab->is_style_enabled("focus"));
    context.process_updates();
    EXPECT_EQ(colour_of(*tab->get_underline(), PropertyId::BackgroundColor), pulsed) << "after losing focus it keeps the last pulse";
}
