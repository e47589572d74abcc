// Style setters: clamping and ignoring out-of-range arguments, theme look-ups, transforms, and
// elements passing their properties to the library.
#include "rmlite/Context.h"
#include "rmlite/Transform.h"
#include "tivraui/document.h"
#include "ui_test_support.h"

using namespace tivraui;
using tivraui_test::colour_of;
using tivraui_test::UITest;
using Rml::PropertyId;

namespace {

// Returns the stored property, or nullptr when the style never set it, so checks can tell an unset
// property from a written default.
const Rml::Property* find(const Style& style, PropertyId id)
{
    const auto it = style.get_properties().find(id);
    return it == style.get_properties().end() ? nullptr : &it->second;
}

// Reads a keyword property as an int. It returns -1 when the property is unset, matching the -1
// that the case table uses for "left unset".
int keyword_of(const Style& style, PropertyId id)
{
    const Rml::Property* p = find(style, id);
    return p ? p->Get<int>() : -1;
}

} // namespace

TEST(StyleTest, OutOfRangeArgumentsAreClampedOrIgnored)
{
    Style s(kNullResource);
    // Display(20) lies outside the enum and is expected to be written as block.
    s.set_display(Display(20));
    EXPECT_EQ(keyword_of(s, PropertyId::Display), int(Display::Block));
    s.hide();
    EXPECT_EQ(keyword_of(s, PropertyId::Display), int(Display::None));
    s.unhide();
    EXPECT_EQ(keyword_of(s, PropertyId::Display), int(Display::Block)) << "the remembered 20 restores as block";

    // The second hide must not overwrite the remembered flex with the none that the first hide
    // wrote.
    Style plain(kNullResource);
    plain.set_display(Display::Flex);
    plain.hide();
    plain.hide();
    plain.unhide();
    EXPECT_EQ(keyword_of(plain, PropertyId::Display), int(Display::Flex)) << "a second hide keeps the first remembered value";

    struct Case {
        const char* name;
        void (*set)(Style&);
        PropertyId id;
        int expected; // -1: left unset
    };
    // Each case pairs one setter call with the keyword expected on a fresh style. Out-of-range
    // values are either dropped, leaving the property unset, or written as a fallback such as none
    // or 0; which one depends on the setter.
    const Case cases[] = {
        {"cursor 2 ignored", [](Style& st) { st.set_cursor(Cursor(2)); }, PropertyId::Cursor, -1},
        {"tab-index 5 is none", [](Style& st) { st.set_tab_index(TabIndex(5)); }, PropertyId::TabIndex, int(Rml::Style::TabIndex::None)},
        {"flex-direction 4 ignored", [](Style& st) { st.set_flex_direction(FlexDirection(4)); }, PropertyId::FlexDirection, -1},
        {"flex-direction column maps to the library order", [](Style& st) { st.set_flex_direction(FlexDirection::Column); },
            PropertyId::FlexDirection, int(Rml::Style::FlexDirection::Column)},
        {"justify-content 9 is flex-start", [](Style& st) { st.set_justify_content(JustifyContent(9)); }, PropertyId::JustifyContent, 0},
        {"position relative", [](Style& st) { st.set_position(Position::Relative); }, PropertyId::Position, int(Rml::Style::Position::Relative)},
        {"position 2 ignored", [](Style& st) { st.set_position(Position(2)); }, PropertyId::Position, -1},
        {"overflow 7 is visible", [](Style& st) { st.set_overflow_y(Overflow(7)); }, PropertyId::OverflowY, 0},
        {"font weight is its own keyword", [](Style& st) { st.set_font_weight(700); }, PropertyId::FontWeight, 700},
        {"palette index past the end ignored", [](Style& st) { st.set_background_color(93u, 255); }, PropertyId::BackgroundColor, -1},
    };
    // A fresh style per case keeps one case's property from showing up under another.
    for (const Case& c : cases) {
        Style st(kNullResource);
        c.set(st);
        if (c.expected < 0)
            EXPECT_EQ(find(st, c.id), nullptr) << c.name;
        else
            EXPECT_EQ(keyword_of(st, c.id), c.expected) << c.name;
    }
    // Cursor::None is stored as a string rather than a keyword, so it is read with
    // Get<Rml::String>.
    Style cursor(kNullResource);
    cursor.set_cursor(Cursor::None);
    EXPECT_EQ(find(cursor, PropertyId::Cursor)->Get<Rml::String>(), "");
}

TEST(StyleTest, ThemeColoursAndTypography)
{
    Style s(kNullResource);
    // Both calls use palette entry 5 and differ only in alpha: -1 yields 89, while 255 replaces
    // the alpha outright.
    s.set_background_color(5u, -1);
    EXPECT_EQ(colour_of(s, PropertyId::BackgroundColor), (Color{0, 0, 0, 89}));
    s.set_background_color(5u, 255);
    EXPECT_EQ(colour_of(s, PropertyId::BackgroundColor), (Color{0, 0, 0, 255}));
    // One call colours all four sides, each with entry 16's RGB and the given alpha of 10.
    s.set_border_color(16u, 10);
    for (PropertyId id : {PropertyId::BorderTopColor, PropertyId::BorderRightColor, PropertyId::BorderBottomColor, PropertyId::BorderLeftColor})
        EXPECT_EQ(colour_of(s, id), (Color{0x1D, 0x5D, 0xE2, 10}));
    // get_color returns std::optional, so an index past the table gives nullopt instead of
    // failing.
    EXPECT_EQ(theme::get_color(92), (Color{255, 186, 118, 255})) << "the palette has 93 entries";
    EXPECT_EQ(theme::get_color(93), std::nullopt);

    Style t(kNullResource);
    // Preset 4 writes size 28 in dp, letter spacing 3.08 and weight 700. The 3.08 equals 28 ×
    // 0.11, the same size-times-factor rule that set_typography shows when given 36 and 0.05.
    t.set_typography(4);
    EXPECT_FLOAT_EQ(find(t, PropertyId::FontSize)->Get<float>(), 28.f);
    EXPECT_EQ(find(t, PropertyId::FontSize)->unit, Rml::Unit::DP);
    EXPECT_FLOAT_EQ(find(t, PropertyId::LetterSpacing)->Get<float>(), 3.08f);
    EXPECT_EQ(keyword_of(t, PropertyId::FontWeight), 700);
    Style none(kNullResource);
    none.set_typography(8);
    EXPECT_TRUE(none.get_properties().empty()) << "a preset index past the table sets nothing";
}

TEST(StyleTest, TransformPrimitivesKeepTheirOrder)
{
    Style s(kNullResource);
    // The second translate replaces the first in place instead of being appended. The list
    // therefore stays translate then scale, holding the later values 5 and 6.
    s.set_translate_2d(1, 2, Unit::Px);
    s.set_scale_2d(3, 4);
    s.set_translate_2d(5, 6, Unit::Px);
    const auto& list = s.get_transform()->GetPrimitives();
    ASSERT_EQ(list.size(), 2u);
    const auto& translate = std::get<Rml::Transforms::Translate2D>(list[0]);
    EXPECT_FLOAT_EQ(translate.x.number, 5);
    EXPECT_FLOAT_EQ(translate.y.number, 6);
    EXPECT_FLOAT_EQ(std::get<Rml::Transforms::Scale2D>(list[1]).x, 3);
    // Removing the transform property leaves get_transform with nothing to return.
    s.remove_property(PropertyId::Transform);
    EXPECT_EQ(s.get_transform(), nullptr);
}

TEST_F(UITest, ElementSettersReachTheLibraryElement)
{
    const ContextId context = open_new_context();
    Element* box = context.create_element<Element>(context.get_root_element(), 0u, std::string_view("div"), false);
    Element* other = context.create_element<Element>(context.get_root_element(), 0u, std::string_view("div"), false);
    box->set_width(200, Unit::Px);
    // The expectations imply a 1280 × 720 root: 50% gives a height of 360, and auto margins place
    // the 200-wide box at (1280 − 200) / 2 = 540.
    box->set_height(50, Unit::Percent);
    box->set_margin_auto();
    // set_nav is expected to write NavDown as "#" followed by the target element's id.
    box->set_nav(NavDirection::Down, other);
    // update lays out the tree so that GetBox and GetAbsoluteOffset return real sizes and
    // positions.
    update();
    Rml::Element* el = box->get_library_element();
    EXPECT_FLOAT_EQ(el->GetBox().GetSize().x, 200.f);
    EXPECT_FLOAT_EQ(el->GetBox().GetSize().y, 360.f);
    EXPECT_FLOAT_EQ(el->GetAbsoluteOffset(Rml::BoxArea::Border).x, (1280.f - 200.f) / 2) << "auto side margins centre";
    EXPECT_EQ(el->GetProperty(PropertyId::NavDown)->Get<Rml::String>(), "#" + other->get_id());
    context.close();
}
