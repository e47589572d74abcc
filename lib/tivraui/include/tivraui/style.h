// Typed style properties: one setter per property, kept in the style's own map. Elements override
// the storage so that every setter also reaches their library element.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "rmlite/ID.h"
#include "rmlite/Property.h"
#include "rmlite/Transform.h"
#include "tivraui/context.h"
#include "tivraui/theme.h"

namespace tivraui {

enum class Unit : uint32_t { Px, Dp, Percent };
// The order runs clockwise, starting from Up.
enum class NavDirection : uint32_t { Up, Right, Down, Left };
enum class Visibility : uint32_t { Visible, Hidden };
enum class Position : uint32_t { Absolute, Relative };
// None is 0 and Block is 1, the value display_to_restore starts with.
enum class Display : uint32_t {
    None, Block, Inline, InlineBlock, FlowRoot, Flex, InlineFlex, Table, InlineTable, TableRow,
    TableRowGroup, TableColumn, TableColumnGroup, TableCell
};
enum class JustifyContent : uint32_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class FlexDirection : uint32_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : uint32_t { Nowrap, Wrap, WrapReverse };
enum class AlignItems : uint32_t { FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class Overflow : uint32_t { Visible, Hidden, Auto, Scroll };
enum class FontStyle : uint32_t { Normal, Italic };
enum class TextAlign : uint32_t { Left, Right, Center, Justify };
enum class WhiteSpace : uint32_t { Normal, Pre, Nowrap, PreWrap, PreLine };
enum class TextTransform : uint32_t { None, Capitalize, Uppercase, Lowercase };
enum class Drag : uint32_t { None, Drag, DragDrop, Block, Clone };
enum class TabIndex : uint32_t { None, Auto };
enum class Cursor : uint32_t { None, Pointer };
enum class PointerEvents : uint32_t { None, Auto };

// Holds one Rml::Property per PropertyId. The typed setters below turn enums, lengths and colours
// into properties through the private helpers. Element subclasses override the virtual storage and
// nav hooks, and is_element tells the two apart without a cast.
class Style {
public:
    explicit Style(ResourceId id) : resource_id(id) {}
    // The typed setters depend on this pair being the only way into the storage, so an override
    // here sees every change a setter makes.
    virtual void set_property(Rml::PropertyId id, const Rml::Property& property);
    virtual void remove_property(Rml::PropertyId id);
    virtual ~Style() = default;
    // These are virtual so a composite element, such as a Radio, can route navigation to its
    // children instead of to itself.
    virtual void set_nav_auto(NavDirection direction);
    virtual void set_nav_none(NavDirection direction);
    virtual void set_nav(NavDirection direction, Element* target);
    virtual void set_nav_manual(NavDirection direction, const std::string& target);
    // False for a plain Style. Element subclasses are the ones expected to answer true.
    virtual bool is_element() const { return false; }

    ResourceId get_resource_id() const { return resource_id; }
    const std::map<Rml::PropertyId, Rml::Property>& get_properties() const { return properties; }

    void set_visibility(Visibility visibility);
    void set_position(Position position);
    void set_left(float value, Unit unit);
    void set_top(float value, Unit unit);
    void set_right(float value, Unit unit);
    void set_bottom(float value, Unit unit);
    void set_inset(float value, Unit unit);
    void set_width(float value, Unit unit);
    void set_height(float value, Unit unit);
    void set_width_auto();
    void set_height_auto();
    void set_min_width(float value, Unit unit);
    void set_min_height(float value, Unit unit);
    void set_max_width(float value, Unit unit);
    void set_max_height(float value, Unit unit);
    void set_padding(float value, Unit unit);
    void set_padding_left(float value, Unit unit);
    void set_padding_top(float value, Unit unit);
    void set_padding_right(float value, Unit unit);
    void set_padding_bottom(float value, Unit unit);
    void set_margin(float value, Unit unit);
    void set_margin_left(float value, Unit unit);
    void set_margin_top(float value, Unit unit);
    void set_margin_right(float value, Unit unit);
    void set_margin_bottom(float value, Unit unit);
    void set_margin_auto();
    void set_margin_left_auto();
    void set_margin_top_auto();
    void set_margin_right_auto();
    void set_margin_bottom_auto();
    void set_border_width(float value, Unit unit);
    void set_border_left_width(float value, Unit unit);
    void set_border_top_width(float value, Unit unit);
    void set_border_right_width(float value, Unit unit);
    void set_border_bottom_width(float value, Unit unit);
    void set_border_radius(float value, Unit unit);
    void set_border_top_left_radius(float value, Unit unit);
    void set_border_top_right_radius(float value, Unit unit);
    void set_border_bottom_left_radius(float value, Unit unit);
    void set_border_bottom_right_radius(float value, Unit unit);
    void set_background_color(Color color);
    // Each colour property has two setters: one takes a literal Color, and the other takes a theme
    // index plus an alpha that defaults to -1. Both kinds reach the property through set_colour or
    // set_theme_colour.
    void set_background_color(uint32_t theme_index, int32_t alpha = -1);
    void set_border_color(Color color);
    void set_border_color(uint32_t theme_index, int32_t alpha = -1);
    void set_border_left_color(Color color);
    void set_border_left_color(uint32_t theme_index, int32_t alpha = -1);
    void set_border_top_color(Color color);
    void set_border_top_color(uint32_t theme_index, int32_t alpha = -1);
    void set_border_right_color(Color color);
    void set_border_right_color(uint32_t theme_index, int32_t alpha = -1);
    void set_border_bottom_color(Color color);
    void set_border_bottom_color(uint32_t theme_index, int32_t alpha = -1);
    void set_color(Color color);
    void set_color(uint32_t theme_index, int32_t alpha = -1);
    void set_image_color(Color color);
    void set_image_color(uint32_t theme_index, int32_t alpha = -1);
    void set_cursor(Cursor cursor);
    void set_opacity(float opacity);
    void set_display(Display display);
    void set_justify_content(JustifyContent justify);
    void set_flex_grow(float grow);
    void set_flex_shrink(float shrink);
    void set_flex_basis_auto();
    void set_flex_basis(float value, Unit unit);
    // set_flex takes only grow and shrink. Use set_flex_with_basis when the basis must also be a
    // length with a unit.
    void set_flex(float grow, float shrink);
    void set_flex_with_basis(float grow, float shrink, float basis, Unit unit);
    void set_flex_direction(FlexDirection direction);
    void set_flex_wrap(FlexWrap wrap);
    void set_align_items(AlignItems align);
    void set_overflow(Overflow overflow);
    void set_overflow_x(Overflow overflow);
    void set_overflow_y(Overflow overflow);
    void set_font_size(float value, Unit unit);
    void set_letter_spacing(float value, Unit unit);
    void set_line_height(float value, Unit unit);
    void set_font_style(FontStyle style);
    void set_font_weight(uint32_t weight);
    void set_typography(uint32_t preset);
    void set_text_align(TextAlign align);
    void set_white_space(WhiteSpace white_space);
    void set_text_transform(TextTransform transform);
    void set_gap(float value, Unit unit);
    void set_row_gap(float value, Unit unit);
    void set_column_gap(float value, Unit unit);
    void set_drag(Drag drag);
    // Three ways to set one property: the TabIndex enum, or the two shortcuts for its Auto and
    // None values.
    void set_tab_index(TabIndex index);
    void set_tab_index_auto();
    void set_tab_index_none();
    void set_focusable(bool focusable);
    void set_font_family(std::string_view family);
    void set_pointer_events(PointerEvents events);
    // Translate, scale and rotation are separate primitives of one transform. Setting one kind
    // again replaces that primitive instead of adding a second, as set_transform_primitive
    // describes.
    void set_translate_2d(float x, float y, Unit unit);
    void set_scale_2d(float x, float y);
    void set_rotation(float degrees);

    Display get_display() const;
    void hide();
    void unhide();
    // Read-only view of the transform the primitive setters have built.
    const Rml::Transform* get_transform() const;

protected:
    // A std::map keeps exactly one value per PropertyId and iterates in id order. So
    // get_properties lists each property once, whatever order the setters ran in.
    std::map<Rml::PropertyId, Rml::Property> properties;
    // Starts as 1, which is Display::Block in the enum above.
    int32_t display_to_restore = 1;
    // Fixed at construction; no setter changes it afterwards.
    ResourceId resource_id;

private:
    // Shared by every length setter, so the Unit chosen by the caller (Px, Dp or Percent) is
    // applied in one place.
    void set_length(Rml::PropertyId id, float value, Unit unit);
    void set_colour(Rml::PropertyId id, Color color);
    void set_theme_colour(Rml::PropertyId id, uint32_t theme_index, int32_t alpha);
    // Takes enum values as a plain int, so every enum setter funnels through this one helper.
    void set_keyword(Rml::PropertyId id, int keyword);
    // Replaces the primitive of the same kind in place, or appends it.
    void set_transform_primitive(const Rml::TransformPrimitive& primitive);
};

} // namespace tivraui
