/*
 * Holds an element's resolved style as plain value fields with defaults, so a default
 * ComputedValues is the style before any property applies. Small structs pair a keyword or unit
 * choice with its number. Every struct has a defaulted ==, so whole styles can be compared field
 * by field.
 */
#pragma once
// Resolved style of an element; lengths are in pixels unless they are percentages or auto.

#include "StyleTypes.h"
#include "Transform.h"
#include "Types.h"

namespace Rml {

class FontFace;

namespace Style {

// Defaults to a zero length, so margins start at 0px. A Percentage value is a percent, 50 meaning
// half, as TransformOrigin's default shows.
struct LengthPercentageAuto {
    enum Type : uint8_t { Auto, Length, Percentage } type = Length;
    float value = 0;
    bool operator==(const LengthPercentageAuto&) const = default;
};
// Same as LengthPercentageAuto without Auto; paddings, gaps and minimum sizes default to 0px.
struct LengthPercentage {
    enum Type : uint8_t { Length, Percentage } type = Length;
    float value = 0;
    bool operator==(const LengthPercentage&) const = default;
};
// max-width / max-height: none is represented as Auto.
using LengthPercentageNone = LengthPercentageAuto;

// The defaults stand for the number 1.2: is_number set and ratio 1.2, with value still 0.
struct LineHeight {
    float value = 0;         // resolved pixels
    float inherit_ratio = 1.2f; // kept when given as a number, so children scale it by their font size
    bool is_number = true;
    bool operator==(const LineHeight&) const = default;
};

// is_auto keeps auto apart from an explicit z-index of 0, since both hold value 0.
struct ZIndex {
    bool is_auto = true;
    float value = 0;
    bool operator==(const ZIndex&) const = default;
};

struct Clip {
    enum Type : uint8_t { Auto, None, Always, Number } type = Auto;
    int number = 0;
    bool operator==(const Clip&) const = default;
};

// Defaults to 50% on both axes, the centre of the box.
struct TransformOrigin {
    LengthPercentage x{LengthPercentage::Percentage, 50.f}, y{LengthPercentage::Percentage, 50.f};
    bool operator==(const TransformOrigin&) const = default;
};

struct ComputedValues {
    LengthPercentageAuto margin_top, margin_right, margin_bottom, margin_left;
    LengthPercentage padding_top, padding_right, padding_bottom, padding_left;
    float border_top_width = 0, border_right_width = 0, border_bottom_width = 0, border_left_width = 0;
    Colourb border_top_color{0, 0, 0}, border_right_color{0, 0, 0}, border_bottom_color{0, 0, 0}, border_left_color{0, 0, 0};
    float border_top_left_radius = 0, border_top_right_radius = 0, border_bottom_right_radius = 0,
          border_bottom_left_radius = 0;

    Display display = Display::Inline;
    Position position = Position::Static;
    // Offsets default to auto, unlike margins, which start as zero lengths.
    LengthPercentageAuto top{LengthPercentageAuto::Auto}, right{LengthPercentageAuto::Auto},
        bottom{LengthPercentageAuto::Auto}, left{LengthPercentageAuto::Auto};
    BoxSizing box_sizing = BoxSizing::ContentBox;
    ZIndex z_index;
    LengthPercentageAuto width{LengthPercentageAuto::Auto}, height{LengthPercentageAuto::Auto};
    LengthPercentage min_width, min_height;
    // Auto stands for none here, so no maximum applies by default.
    LengthPercentageNone max_width{LengthPercentageAuto::Auto}, max_height{LengthPercentageAuto::Auto};

    LineHeight line_height;
    VerticalAlign vertical_align = VerticalAlign::Baseline;
    float vertical_align_length = 0; // raise in pixels when vertical_align is Length
    Overflow overflow_x = Overflow::Visible, overflow_y = Overflow::Visible;
    Clip clip;
    Visibility visibility = Visibility::Visible;

    // Alpha 0, so the background is transparent until set.
    Colourb background_color{255, 255, 255, 0};
    Colourb color{0, 0, 0};
    Colourb image_color{255, 255, 255};
    float opacity = 1.f;

    String font_family;
    FontStyle font_style = FontStyle::Normal;
    FontWeight font_weight = FontWeight::Normal;
    float font_size = 12.f;
    float letter_spacing = 0;
    TextAlign text_align = TextAlign::Left;
    TextDecoration text_decoration = TextDecoration::None;
    TextTransform text_transform = TextTransform::None;
    WhiteSpace white_space = WhiteSpace::Normal;
    WordBreak word_break = WordBreak::Normal;
    LengthPercentage row_gap, column_gap;

    String cursor;
    Drag drag = Drag::None;
    TabIndex tab_index = TabIndex::None;
    Focus focus = Focus::Auto;
    PointerEvents pointer_events = PointerEvents::Auto;

    TransformPtr transform;
    TransformOrigin transform_origin;

    AlignContent align_content = AlignContent::Stretch;
    AlignItems align_items = AlignItems::Stretch;
    AlignSelf align_self = AlignSelf::Auto;
    LengthPercentageAuto flex_basis{LengthPercentageAuto::Auto};
    FlexDirection flex_direction = FlexDirection::Row;
    // Items may shrink to fit but do not grow unless flex_grow is set.
    float flex_grow = 0, flex_shrink = 1;
    FlexWrap flex_wrap = FlexWrap::Nowrap;
    JustifyContent justify_content = JustifyContent::FlexStart;

    // The font face chosen for family, style, weight and size; null when none is loaded.
    const FontFace* font_face = nullptr;

    // Compares every field in order. font_face compares by address, so the same face loaded twice
    // counts as different.
    bool operator==(const ComputedValues& o) const = default;
};

// False when a and b differ only in values that change drawing, not layout.
bool affects_layout(const ComputedValues& a, const ComputedValues& b);

} // namespace Style
} // namespace Rml
