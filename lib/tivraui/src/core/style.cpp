/*
 * Style keeps a map from library property ids to Rml::Property values, and every setter ends in
 * set_property, so a later call for the same id replaces the earlier value. The setters turn
 * tivraui enums, units and colours into library keywords, lengths, colours and strings. Enum
 * values out of range are either ignored, which keeps the previous value, or written as keyword 0
 * or Block. Theme-colour setters look the colour up first and change nothing when the lookup
 * fails. set_display, hide and unhide share display_to_restore, and the transform setters merge
 * primitives into whatever transform is already stored.
 */
#include "tivraui/style.h"

#include <algorithm>

#include "tivraui/element.h"

namespace tivraui {

using Rml::PropertyId;

namespace {

// Translates the tivraui unit into the library unit; a value outside the three cases falls through
// the switch and becomes Rml::Unit::UNKNOWN.
Rml::Unit library_unit(Unit unit)
{
    switch (unit) {
    case Unit::Px: return Rml::Unit::PX;
    case Unit::Dp: return Rml::Unit::DP;
    case Unit::Percent: return Rml::Unit::PERCENT;
    }
    return Rml::Unit::UNKNOWN;
}

// Masking with 3 keeps any direction inside the four-entry table, whose order is up, right, down,
// left. For example, value 0 gives NavUp and value 5 gives 5 & 3 = 1, which is NavRight.
PropertyId nav_property(NavDirection direction)
{
    constexpr PropertyId ids[] = {PropertyId::NavUp, PropertyId::NavRight, PropertyId::NavDown, PropertyId::NavLeft};
    return ids[uint32_t(direction) & 3];
}

// Wraps a library enum value as a KEYWORD property, the form the keyword setters below store.
Rml::Property keyword(int value) { return Rml::Property(value, Rml::Unit::KEYWORD); }

constexpr int kAuto = 0; // keyword index of auto in the size, margin and flex-basis properties

} // namespace

// Map assignment, so this both adds a new property and overwrites an existing one for the same id.
void Style::set_property(PropertyId id, const Rml::Property& property) { properties[id] = property; }

// Erasing an id that is not present leaves the map unchanged.
void Style::remove_property(PropertyId id) { properties.erase(id); }

void Style::set_nav_auto(NavDirection direction) { set_property(nav_property(direction), keyword(int(Rml::Style::Nav::Auto))); }

void Style::set_nav_none(NavDirection direction) { set_property(nav_property(direction), keyword(int(Rml::Style::Nav::None))); }

// Stores "#" plus the target's id as a string, so target is dereferenced and must not be null.
void Style::set_nav(NavDirection direction, Element* target)
{
    set_property(nav_property(direction), Rml::Property(Rml::String("#" + target->get_id()), Rml::Unit::STRING));
}

// Unlike set_nav, the string is stored exactly as given with no "#" added, so the caller supplies
// the whole reference.
void Style::set_nav_manual(NavDirection direction, const std::string& target)
{
    set_property(nav_property(direction), Rml::Property(Rml::String(target), Rml::Unit::STRING));
}

void Style::set_length(PropertyId id, float value, Unit unit) { set_property(id, Rml::Property(value, library_unit(unit))); }

void Style::set_colour(PropertyId id, Color color)
{
    set_property(id, Rml::Property(Rml::Colourb(color.r, color.g, color.b, color.a), Rml::Unit::COLOUR));
}

// When get_theme_color_rgba yields no colour, the property keeps whatever value it already had.
void Style::set_theme_colour(PropertyId id, uint32_t theme_index, int32_t alpha)
{
    if (const std::optional<Color> color = get_theme_color_rgba(theme_index, alpha))
        set_colour(id, *color);
}

void Style::set_keyword(PropertyId id, int value) { set_property(id, keyword(value)); }

void Style::set_visibility(Visibility visibility)
{
    // Only 0 and 1 are passed through as keywords; any other value is ignored rather than clamped.
    if (uint32_t(visibility) <= 1)
        set_keyword(PropertyId::Visibility, int(visibility));
}

// Maps each case by name onto the library enum instead of casting; Position values other than
// these two leave the property unchanged.
void Style::set_position(Position position)
{
    if (position == Position::Absolute)
        set_keyword(PropertyId::Position, int(Rml::Style::Position::Absolute));
    else if (position == Position::Relative)
        set_keyword(PropertyId::Position, int(Rml::Style::Position::Relative));
}

void Style::set_left(float value, Unit unit) { set_length(PropertyId::Left, value, unit); }
void Style::set_top(float value, Unit unit) { set_length(PropertyId::Top, value, unit); }
void Style::set_right(float value, Unit unit) { set_length(PropertyId::Right, value, unit); }
void Style::set_bottom(float value, Unit unit) { set_length(PropertyId::Bottom, value, unit); }

// Writes the same length to all four offsets, the same as calling set_top, set_left, set_right and
// set_bottom with one value.
void Style::set_inset(float value, Unit unit)
{
    for (PropertyId id : {PropertyId::Top, PropertyId::Left, PropertyId::Right, PropertyId::Bottom})
        set_length(id, value, unit);
}

void Style::set_width(float value, Unit unit) { set_length(PropertyId::Width, value, unit); }
void Style::set_height(float value, Unit unit) { set_length(PropertyId::Height, value, unit); }
// Width and height take the auto keyword (kAuto) in place of a length.
void Style::set_width_auto() { set_keyword(PropertyId::Width, kAuto); }
void Style::set_height_auto() { set_keyword(PropertyId::Height, kAuto); }
void Style::set_min_width(float value, Unit unit) { set_length(PropertyId::MinWidth, value, unit); }
void Style::set_min_height(float value, Unit unit) { set_length(PropertyId::MinHeight, value, unit); }
void Style::set_max_width(float value, Unit unit) { set_length(PropertyId::MaxWidth, value, unit); }
void Style::set_max_height(float value, Unit unit) { set_length(PropertyId::MaxHeight, value, unit); }

void Style::set_padding(float value, Unit unit)
{
    for (PropertyId id : {PropertyId::PaddingLeft, PropertyId::PaddingTop, PropertyId::PaddingRight, PropertyId::PaddingBottom})
        set_length(id, value, unit);
}

void Style::set_padding_left(float value, Unit unit) { set_length(PropertyId::PaddingLeft, value, unit); }
void Style::set_padding_top(float value, Unit unit) { set_length(PropertyId::PaddingTop, value, unit); }
void Style::set_padding_right(float value, Unit unit) { set_length(PropertyId::PaddingRight, value, unit); }
void Style::set_padding_bottom(float value, Unit unit) { set_length(PropertyId::PaddingBottom, value, unit); }

void Style::set_margin(float value, Unit unit)
{
    for (PropertyId id : {PropertyId::MarginLeft, PropertyId::MarginTop, PropertyId::MarginRight, PropertyId::MarginBottom})
        set_length(id, value, unit);
}

void Style::set_margin_left(float value, Unit unit) { set_length(PropertyId::MarginLeft, value, unit); }
void Style::set_margin_top(float value, Unit unit) { set_length(PropertyId::MarginTop, value, unit); }
void Style::set_margin_right(float value, Unit unit) { set_length(PropertyId::MarginRight, value, unit); }
void Style::set_margin_bottom(float value, Unit unit) { set_length(PropertyId::MarginBottom, value, unit); }

// All four margins take the auto keyword, which replaces any lengths set before.
void Style::set_margin_auto()
{
    for (PropertyId id : {PropertyId::MarginLeft, PropertyId::MarginTop, PropertyId::MarginRight, PropertyId::MarginBottom})
        set_keyword(id, kAuto);
}

void Style::set_margin_left_auto() { set_keyword(PropertyId::MarginLeft, kAuto); }
void Style::set_margin_top_auto() { set_keyword(PropertyId::MarginTop, kAuto); }
void Style::set_margin_right_auto() { set_keyword(PropertyId::MarginRight, kAuto); }
void Style::set_margin_bottom_auto() { set_keyword(PropertyId::MarginBottom, kAuto); }

void Style::set_border_width(float value, Unit unit)
{
    for (PropertyId id : {PropertyId::BorderTopWidth, PropertyId::BorderBottomWidth, PropertyId::BorderLeftWidth, PropertyId::BorderRightWidth})
        set_length(id, value, unit);
}

void Style::set_border_left_width(float value, Unit unit) { set_length(PropertyId::BorderLeftWidth, value, unit); }
void Style::set_border_top_width(float value, Unit unit) { set_length(PropertyId::BorderTopWidth, value, unit); }
void Style::set_border_right_width(float value, Unit unit) { set_length(PropertyId::BorderRightWidth, value, unit); }
void Style::set_border_bottom_width(float value, Unit unit) { set_length(PropertyId::BorderBottomWidth, value, unit); }

void Style::set_border_radius(float value, Unit unit)
{
    for (PropertyId id : {PropertyId::BorderTopLeftRadius, PropertyId::BorderTopRightRadius, PropertyId::BorderBottomLeftRadius,
             PropertyId::BorderBottomRightRadius})
        set_length(id, value, unit);
}

void Style::set_border_top_left_radius(float value, Unit unit) { set_length(PropertyId::BorderTopLeftRadius, value, unit); }
void Style::set_border_top_right_radius(float value, Unit unit) { set_length(PropertyId::BorderTopRightRadius, value, unit); }
void Style::set_border_bottom_left_radius(float value, Unit unit) { set_length(PropertyId::BorderBottomLeftRadius, value, unit); }
void Style::set_border_bottom_right_radius(float value, Unit unit) { set_length(PropertyId::BorderBottomRightRadius, value, unit); }

void Style::set_background_color(Color color) { set_colour(PropertyId::BackgroundColor, color); }
void Style::set_background_color(uint32_t index, int32_t alpha) { set_theme_colour(PropertyId::BackgroundColor, index, alpha); }

void Style::set_border_color(Color color)
{
    for (PropertyId id : {PropertyId::BorderTopColor, PropertyId::BorderBottomColor, PropertyId::BorderLeftColor, PropertyId::BorderRightColor})
        set_colour(id, color);
}

// Resolves the theme colour once and then sets all four sides; if the lookup fails, no side
// changes.
void Style::set_border_color(uint32_t index, int32_t alpha)
{
    if (const std::optional<Color> color = get_theme_color_rgba(index, alpha))
        set_border_color(*color);
}

void Style::set_border_left_color(Color color) { set_colour(PropertyId::BorderLeftColor, color); }
void Style::set_border_left_color(uint32_t index, int32_t alpha) { set_theme_colour(PropertyId::BorderLeftColor, index, alpha); }
void Style::set_border_top_color(Color color) { set_colour(PropertyId::BorderTopColor, color); }
void Style::set_border_top_color(uint32_t index, int32_t alpha) { set_theme_colour(PropertyId::BorderTopColor, index, alpha); }
void Style::set_border_right_color(Color color) { set_colour(PropertyId::BorderRightColor, color); }
void Style::set_border_right_color(uint32_t index, int32_t alpha) { set_theme_colour(PropertyId::BorderRightColor, index, alpha); }
void Style::set_border_bottom_color(Color color) { set_colour(PropertyId::BorderBottomColor, color); }
void Style::set_border_bottom_color(uint32_t index, int32_t alpha) { set_theme_colour(PropertyId::BorderBottomColor, index, alpha); }
void Style::set_color(Color color) { set_colour(PropertyId::Color, color); }
void Style::set_color(uint32_t index, int32_t alpha) { set_theme_colour(PropertyId::Color, index, alpha); }
void Style::set_image_color(Color color) { set_colour(PropertyId::ImageColor, color); }
void Style::set_image_color(uint32_t index, int32_t alpha) { set_theme_colour(PropertyId::ImageColor, index, alpha); }

// Only Pointer and None write the property; any other Cursor value leaves it as it was.
void Style::set_cursor(Cursor cursor)
{
    if (cursor == Cursor::Pointer)
        set_property(PropertyId::Cursor, Rml::Property(Rml::String("pointer"), Rml::Unit::STRING));
    else if (cursor == Cursor::None)
        set_property(PropertyId::Cursor, Rml::Property(Rml::String(), Rml::Unit::STRING));
}

// Opacity is stored as a plain NUMBER, so it is not checked or clamped here.
void Style::set_opacity(float opacity) { set_property(PropertyId::Opacity, Rml::Property(opacity, Rml::Unit::NUMBER)); }

// Values above TableCell are written as Block. Any nonzero value is also kept in
// display_to_restore, the raw value rather than the clamped one. For an out-of-range value, unhide
// later passes it back through this clamp and gets Block again.
void Style::set_display(Display display)
{
    const uint32_t value = uint32_t(display);
    set_keyword(PropertyId::Display, value <= uint32_t(Display::TableCell) ? int(value) : int(Display::Block));
    if (value != 0)
        display_to_restore = int32_t(value);
}

void Style::set_justify_content(JustifyContent justify)
{
    // Values past SpaceEvenly become keyword 0, whereas set_flex_wrap ignores out-of-range values.
    set_keyword(PropertyId::JustifyContent, uint32_t(justify) <= uint32_t(JustifyContent::SpaceEvenly) ? int(justify) : 0);
}

void Style::set_flex_grow(float grow) { set_property(PropertyId::FlexGrow, Rml::Property(grow, Rml::Unit::NUMBER)); }
void Style::set_flex_shrink(float shrink) { set_property(PropertyId::FlexShrink, Rml::Property(shrink, Rml::Unit::NUMBER)); }
void Style::set_flex_basis_auto() { set_keyword(PropertyId::FlexBasis, kAuto); }
void Style::set_flex_basis(float value, Unit unit) { set_length(PropertyId::FlexBasis, value, unit); }

// Sets grow and shrink, then resets the basis to auto, replacing any length basis set earlier.
void Style::set_flex(float grow, float shrink)
{
    set_flex_grow(grow);
    set_flex_shrink(shrink);
    set_flex_basis_auto();
}

// Same as set_flex but stores an explicit basis length in place of auto.
void Style::set_flex_with_basis(float grow, float shrink, float basis, Unit unit)
{
    set_flex_grow(grow);
    set_flex_shrink(shrink);
    set_flex_basis(basis, unit);
}

// The table puts tivraui's order in front of the library's enum values, so index 2 stores
// RowReverse. Values of 4 and above are ignored.
void Style::set_flex_direction(FlexDirection direction)
{
    using D = Rml::Style::FlexDirection;
    constexpr D library[] = {D::Row, D::Column, D::RowReverse, D::ColumnReverse};
    if (uint32_t(direction) < 4)
        set_keyword(PropertyId::FlexDirection, int(library[uint32_t(direction)]));
}

void Style::set_flex_wrap(FlexWrap wrap)
{
    // Out-of-range values are dropped, not clamped, so the previous wrap stays.
    if (uint32_t(wrap) <= uint32_t(FlexWrap::WrapReverse))
        set_keyword(PropertyId::FlexWrap, int(wrap));
}

void Style::set_align_items(AlignItems align)
{
    // Values past Stretch are stored as keyword 0.
    set_keyword(PropertyId::AlignItems, uint32_t(align) <= uint32_t(AlignItems::Stretch) ? int(align) : 0);
}

// Sets both axes; each one clamps on its own, so an out-of-range value becomes 0 on both.
void Style::set_overflow(Overflow overflow)
{
    set_overflow_x(overflow);
    set_overflow_y(overflow);
}

// Values above 3 are stored as keyword 0.
void Style::set_overflow_x(Overflow overflow) { set_keyword(PropertyId::OverflowX, uint32_t(overflow) <= 3 ? int(overflow) : 0); }
void Style::set_overflow_y(Overflow overflow) { set_keyword(PropertyId::OverflowY, uint32_t(overflow) <= 3 ? int(overflow) : 0); }
void Style::set_font_size(float value, Unit unit) { set_length(PropertyId::FontSize, value, unit); }
void Style::set_letter_spacing(float value, Unit unit) { set_length(PropertyId::LetterSpacing, value, unit); }
void Style::set_line_height(float value, Unit unit) { set_length(PropertyId::LineHeight, value, unit); }

void Style::set_font_style(FontStyle style)
{
    if (uint32_t(style) <= 1)
        set_keyword(PropertyId::FontStyle, int(style));
}

// The weight is truncated to 16 bits before it is stored. For example, 70000 becomes 70000 − 65536
// = 4464.
void Style::set_font_weight(uint32_t weight) { set_keyword(PropertyId::FontWeight, int(uint16_t(weight))); }

// An unknown preset returns before anything is written. Otherwise all three lengths are stored in
// Dp, and the style goes through set_font_style, so a preset style above 1 leaves the font style
// unchanged.
void Style::set_typography(uint32_t preset)
{
    const std::optional<Typography> t = theme::get_typography(preset);
    if (!t)
        return;
    set_font_size(t->font_size, Unit::Dp);
    set_letter_spacing(t->letter_spacing, Unit::Dp);
    set_line_height(t->line_height, Unit::Dp);
    set_font_weight(uint32_t(t->font_weight));
    set_font_style(FontStyle(t->font_style));
}

// Each of these three setters stores keyword 0 for a value above its own limit: 3 for alignment, 4
// for white space and 3 for transform.
void Style::set_text_align(TextAlign align) { set_keyword(PropertyId::TextAlign, uint32_t(align) <= 3 ? int(align) : 0); }
void Style::set_white_space(WhiteSpace white_space) { set_keyword(PropertyId::WhiteSpace, uint32_t(white_space) <= 4 ? int(white_space) : 0); }
void Style::set_text_transform(TextTransform transform) { set_keyword(PropertyId::TextTransform, uint32_t(transform) <= 3 ? int(transform) : 0); }

void Style::set_gap(float value, Unit unit)
{
    set_row_gap(value, unit);
    set_column_gap(value, unit);
}

void Style::set_row_gap(float value, Unit unit) { set_length(PropertyId::RowGap, value, unit); }
void Style::set_column_gap(float value, Unit unit) { set_length(PropertyId::ColumnGap, value, unit); }
void Style::set_drag(Drag drag) { set_keyword(PropertyId::Drag, uint32_t(drag) <= 4 ? int(drag) : 0); }
// Any TabIndex other than Auto is treated as none.
void Style::set_tab_index(TabIndex index) { index == TabIndex::Auto ? set_tab_index_auto() : set_tab_index_none(); }
void Style::set_tab_index_auto() { set_keyword(PropertyId::TabIndex, int(Rml::Style::TabIndex::Auto)); }
void Style::set_tab_index_none() { set_keyword(PropertyId::TabIndex, int(Rml::Style::TabIndex::None)); }
// Writes the library focus keyword: Auto when focusable, None otherwise.
void Style::set_focusable(bool focusable) { set_keyword(PropertyId::Focus, int(focusable ? Rml::Style::Focus::Auto : Rml::Style::Focus::None)); }

void Style::set_font_family(std::string_view family)
{
    set_property(PropertyId::FontFamily, Rml::Property(Rml::String(family), Rml::Unit::STRING));
}

void Style::set_pointer_events(PointerEvents events)
{
    if (uint32_t(events) <= 1)
        set_keyword(PropertyId::PointerEvents, int(events));
}

// Starts from a copy of the stored primitives, or an empty list. The first primitive with the same
// variant index as the new one is replaced; otherwise the new one is appended. So calling
// set_rotation twice keeps one rotation, while translate and scale both remain. The whole
// transform property is rebuilt on each call.
void Style::set_transform_primitive(const Rml::TransformPrimitive& primitive)
{
    Rml::Transform::PrimitiveList list;
    if (const Rml::Transform* current = get_transform())
        list = current->GetPrimitives();
    auto same = std::find_if(list.begin(), list.end(), [&](const Rml::TransformPrimitive& p) { return p.index() == primitive.index(); });
    if (same != list.end())
        *same = primitive;
    else
        list.push_back(primitive);
    set_property(PropertyId::Transform, Rml::Property(Rml::Transform::MakeProperty(std::move(list)), Rml::Unit::TRANSFORM));
}

void Style::set_translate_2d(float x, float y, Unit unit)
{
    // The translation uses the same unit mapping as lengths, so an unknown Unit gives
    // Rml::Unit::UNKNOWN here as well.
    set_transform_primitive(Rml::Transforms::Translate2D(x, y, library_unit(unit)));
}

void Style::set_scale_2d(float x, float y) { set_transform_primitive(Rml::Transforms::Scale2D(x, y)); }

void Style::set_rotation(float degrees) { set_transform_primitive(Rml::Transforms::Rotate2D(degrees)); }

// Reads back only what this Style stores. A missing display property, or a stored keyword outside
// 0 to TableCell, reads as Block.
Display Style::get_display() const
{
    const auto it = properties.find(PropertyId::Display);
    if (it == properties.end())
        return Display::Block;
    const int value = it->second.Get<int>();
    return value >= 0 && value <= int(Display::TableCell) ? Display(value) : Display::Block;
}

// Returning early when already None stops a second hide from overwriting the saved display with
// None, which would make unhide restore None.
void Style::hide()
{
    const Display display = get_display();
    if (display == Display::None)
        return;
    // Saves the current display before it is replaced by None, so unhide can put it back.
    display_to_restore = int32_t(display);
    set_display(Display::None);
}

// Passes the saved value back through set_display, so it is range-checked again before it is
// stored.
void Style::unhide() { set_display(Display(display_to_restore)); }

// Returns null when no transform property is stored or its value cannot be read as a TransformPtr;
// otherwise returns the pointer it holds.
const Rml::Transform* Style::get_transform() const
{
    const auto it = properties.find(PropertyId::Transform);
    if (it == properties.end())
        return nullptr;
    Rml::TransformPtr transform;
    return it->second.value.GetInto(transform) ? transform.get() : nullptr;
}

} // namespace tivraui
