// Turns the cascaded properties of an element into its computed values.

#include <algorithm>
#include <cmath>

#include "font_engine.h"
#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/StyleSheetSpecification.h"

namespace Rml {

namespace {

using namespace Style;

// Reference pixels per inch. Physical units multiply by this and also by the dp ratio.
constexpr float kPixelsPerInch = 96.f;

// Keyword properties store their enum value as an int, and this casts it to the computed enum
// type.
template <typename E> E keyword(const Property& p) { return E(p.Get<int>()); }

} // namespace

// Converts a number with a unit into pixels. Px and bare numbers pass through, while dp and
// physical units scale by the dp ratio. Em uses this element's computed_.font_size, so
// ComputeValues stores the font size before resolving any other length.
float Element::ResolveLength(NumericValue value) const
{
    const float n = value.number;
    const float dp = GetDpRatio();
    switch (value.unit) {
    case Unit::NUMBER:
    case Unit::PX: return n;
    case Unit::DP: return n * dp;
    case Unit::EM: return n * computed_.font_size;
    case Unit::REM: {
        const Element* doc = owner_document_;
        // Rem reads the owner document's font size, or uses 12 for the document itself and for
        // elements without one; for example, 2rem in a 16-pixel document is 32.
        return n * (doc && doc != this ? doc->computed_.font_size : 12.f);
    }
    case Unit::VW:
    case Unit::VH: {
        const Context* c = GetContext();
        // Viewport units use the context size, or 0 when there is no context; for example, 50vw in
        // a 1280-wide context is 640.
        const Vector2i d = c ? c->GetDimensions() : Vector2i{};
        return n * float(value.unit == Unit::VW ? d.x : d.y) / 100.f;
    }
    case Unit::INCH: return n * kPixelsPerInch * dp;
    // For example, 2.54cm is one inch, which is 96 pixels times the dp ratio.
    case Unit::CM: return n * kPixelsPerInch / 2.54f * dp;
    case Unit::MM: return n * kPixelsPerInch / 25.4f * dp;
    case Unit::PT: return n * kPixelsPerInch / 72.f * dp;
    case Unit::PC: return n * kPixelsPerInch / 6.f * dp;
    // Percent, keyword and any other unit resolve to 0 here, so callers handle percentages
    // themselves.
    default: return 0.f;
    }
}

// Builds the computed values afresh each time. Inherited values are copied from the parent's
// computed values, so the parent must be computed first. Each property set inline or by a rule
// then replaces its default.
void Element::ComputeValues()
{
    const ComputedValues* parent = parent_ ? &parent_->computed_ : nullptr;
    ComputedValues cv;
    if (parent) {
        cv.line_height = parent->line_height;
        cv.color = parent->color;
        cv.opacity = parent->opacity;
        cv.font_family = parent->font_family;
        cv.font_style = parent->font_style;
        cv.font_weight = parent->font_weight;
        cv.font_size = parent->font_size;
        cv.letter_spacing = parent->letter_spacing;
        cv.text_align = parent->text_align;
        cv.text_decoration = parent->text_decoration;
        cv.text_transform = parent->text_transform;
        cv.white_space = parent->white_space;
        cv.word_break = parent->word_break;
        cv.cursor = parent->cursor;
        cv.focus = parent->focus;
        cv.pointer_events = parent->pointer_events;
        cv.clip = parent->clip;
    }
    // Inline properties win over rule values, and a null result means the property was set
    // nowhere.
    auto get = [this](PropertyId id) -> const Property* {
        if (const Property* local = local_properties_.GetProperty(id))
            return local;
        return rule_values_[size_t(id)];
    };
    // Font size first: em lengths of every other property depend on it.
    if (const Property* p = get(PropertyId::FontSize)) {
        // Percent and em font sizes are relative to the parent's size, or to 12 at the root; for
        // example, 150% under 16 pixels gives 24.
        const float parent_size = parent ? parent->font_size : 12.f;
        if (p->unit == Unit::PERCENT)
            cv.font_size = parent_size * p->Get<float>() / 100.f;
        else if (p->unit == Unit::EM)
            cv.font_size = parent_size * p->Get<float>();
        else
            cv.font_size = ResolveLength(p->GetNumericValue());
    }
    // This is stored at once because ResolveLength reads computed_.font_size for em; for example,
    // a padding of 2em at a font size of 20 becomes 40.
    computed_.font_size = cv.font_size;
    // An inherited unitless line-height is recomputed from this element's font size; for example,
    // a ratio of 1.5 inherited into 20-pixel text gives 30, not the parent's pixel value.
    if (cv.line_height.is_number)
        cv.line_height.value = cv.line_height.inherit_ratio * cv.font_size;

    auto length = [this](const Property& p) { return ResolveLength(p.GetNumericValue()); };
    auto lpa = [&](const Property& p) -> LengthPercentageAuto {
        if (p.unit == Unit::KEYWORD)
            return {LengthPercentageAuto::Auto, 0.f};
        if (p.unit == Unit::PERCENT)
            return {LengthPercentageAuto::Percentage, p.Get<float>()};
        return {LengthPercentageAuto::Length, length(p)};
    };
    auto lp = [&](const Property& p) -> LengthPercentage {
        if (p.unit == Unit::PERCENT)
            return {LengthPercentage::Percentage, p.Get<float>()};
        return {LengthPercentage::Length, length(p)};
    };
    auto origin = [&](const Property& p) -> LengthPercentage {
        // A keyword origin becomes a percentage equal to its stored index times 50.
        if (p.unit == Unit::KEYWORD)
            return {LengthPercentage::Percentage, float(p.Get<int>()) * 50.f};
        return lp(p);
    };

    // Walks every defined id from 1 upward. Font size is skipped because it was handled above.
    for (int i = 1; i < int(PropertyId::NumDefinedIds); ++i) {
        const PropertyId id = PropertyId(i);
        const Property* pp = get(id);
        if (!pp || id == PropertyId::FontSize)
            continue;
        const Property& p = *pp;
        switch (id) {
        case PropertyId::MarginTop: cv.margin_top = lpa(p); break;
        case PropertyId::MarginRight: cv.margin_right = lpa(p); break;
        case PropertyId::MarginBottom: cv.margin_bottom = lpa(p); break;
        case PropertyId::MarginLeft: cv.margin_left = lpa(p); break;
        case PropertyId::PaddingTop: cv.padding_top = lp(p); break;
        case PropertyId::PaddingRight: cv.padding_right = lp(p); break;
        case PropertyId::PaddingBottom: cv.padding_bottom = lp(p); break;
        case PropertyId::PaddingLeft: cv.padding_left = lp(p); break;
        case PropertyId::BorderTopWidth: cv.border_top_width = length(p); break;
        case PropertyId::BorderRightWidth: cv.border_right_width = length(p); break;
        case PropertyId::BorderBottomWidth: cv.border_bottom_width = length(p); break;
        case PropertyId::BorderLeftWidth: cv.border_left_width = length(p); break;
        case PropertyId::BorderTopColor: cv.border_top_color = p.Get<Colourb>(); break;
        case PropertyId::BorderRightColor: cv.border_right_color = p.Get<Colourb>(); break;
        case PropertyId::BorderBottomColor: cv.border_bottom_color = p.Get<Colourb>(); break;
        case PropertyId::BorderLeftColor: cv.border_left_color = p.Get<Colourb>(); break;
        case PropertyId::BorderTopLeftRadius: cv.border_top_left_radius = length(p); break;
        case PropertyId::BorderTopRightRadius: cv.border_top_right_radius = length(p); break;
        case PropertyId::BorderBottomRightRadius: cv.border_bottom_right_radius = length(p); break;
        case PropertyId::BorderBottomLeftRadius: cv.border_bottom_left_radius = length(p); break;
        case PropertyId::Display: cv.display = keyword<Display>(p); break;
        case PropertyId::Position: cv.position = keyword<Position>(p); break;
        case PropertyId::Top: cv.top = lpa(p); break;
        case PropertyId::Right: cv.right = lpa(p); break;
        case PropertyId::Bottom: cv.bottom = lpa(p); break;
        case PropertyId::Left: cv.left = lpa(p); break;
        case PropertyId::BoxSizing: cv.box_sizing = keyword<BoxSizing>(p); break;
        case PropertyId::ZIndex:
            // A keyword gives a default ZIndex, while a number sets is_auto to false and makes the
            // element a layer for the painter.
            cv.z_index = p.unit == Unit::KEYWORD ? ZIndex{} : ZIndex{false, p.Get<float>()};
            break;
        case PropertyId::Width: cv.width = lpa(p); break;
        case PropertyId::MinWidth: cv.min_width = lp(p); break;
        case PropertyId::MaxWidth: cv.max_width = lpa(p); break;
        case PropertyId::Height: cv.height = lpa(p); break;
        case PropertyId::MinHeight: cv.min_height = lp(p); break;
        case PropertyId::MaxHeight: cv.max_height = lpa(p); break;
        case PropertyId::LineHeight:
            // A unitless number keeps its ratio so children can recompute it at their own font
            // size. Percentages and lengths are inherited as fixed pixels. For example, 1.2 at 10
            // pixels gives 12 with a ratio of 1.2.
            if (p.unit == Unit::NUMBER)
                cv.line_height = {p.Get<float>() * cv.font_size, p.Get<float>(), true};
            else if (p.unit == Unit::PERCENT)
                cv.line_height = {p.Get<float>() * cv.font_size / 100.f, 1.f, false};
            else
                cv.line_height = {length(p), 1.f, false};
            break;
        case PropertyId::VerticalAlign:
            cv.vertical_align = p.unit == Unit::KEYWORD ? keyword<VerticalAlign>(p) : VerticalAlign::Length;
            if (p.unit == Unit::PERCENT)
                cv.vertical_align_length = p.Get<float>() * cv.line_height.value / 100.f;
            else if (p.unit != Unit::KEYWORD)
                cv.vertical_align_length = length(p);
            break;
        case PropertyId::OverflowX: cv.overflow_x = keyword<Overflow>(p); break;
        case PropertyId::OverflowY: cv.overflow_y = keyword<Overflow>(p); break;
        case PropertyId::Clip:
            // Clip keywords keep their type with number 0, and an integer gives the type Number.
            cv.clip = p.unit == Unit::KEYWORD ? Clip{Clip::Type(p.Get<int>()), 0} : Clip{Clip::Number, p.Get<int>()};
            break;
        case PropertyId::Visibility: cv.visibility = keyword<Visibility>(p); break;
        case PropertyId::BackgroundColor: cv.background_color = p.Get<Colourb>(); break;
        case PropertyId::Color: cv.color = p.Get<Colourb>(); break;
        case PropertyId::ImageColor: cv.image_color = p.Get<Colourb>(); break;
        case PropertyId::FontFamily: cv.font_family = p.Get<String>(); break;
        case PropertyId::FontStyle: cv.font_style = keyword<FontStyle>(p); break;
        case PropertyId::FontWeight: cv.font_weight = FontWeight(uint16_t(p.Get<int>())); break;
        case PropertyId::LetterSpacing: cv.letter_spacing = p.unit == Unit::KEYWORD ? 0.f : length(p); break;
        case PropertyId::TextAlign: cv.text_align = keyword<TextAlign>(p); break;
        case PropertyId::TextDecoration: cv.text_decoration = keyword<TextDecoration>(p); break;
        case PropertyId::TextTransform: cv.text_transform = keyword<TextTransform>(p); break;
        case PropertyId::WhiteSpace: cv.white_space = keyword<WhiteSpace>(p); break;
        case PropertyId::WordBreak: cv.word_break = keyword<WordBreak>(p); break;
        case PropertyId::RowGap: cv.row_gap = lp(p); break;
        case PropertyId::ColumnGap: cv.column_gap = lp(p); break;
        case PropertyId::Cursor: cv.cursor = p.Get<String>(); break;
        case PropertyId::Drag: cv.drag = keyword<Drag>(p); break;
        case PropertyId::TabIndex: cv.tab_index = keyword<TabIndex>(p); break;
        case PropertyId::Transform: {
            TransformPtr t = p.Get<TransformPtr>();
            // A transform with no primitives is stored as null, so the painter's cv.transform test
            // skips it.
            cv.transform = t && t->GetNumPrimitives() > 0 ? t : nullptr;
            break;
        }
        case PropertyId::TransformOriginX: cv.transform_origin.x = origin(p); break;
        case PropertyId::TransformOriginY: cv.transform_origin.y = origin(p); break;
        // Opacity is clamped to the range 0 to 1 and multiplied down the tree; for example, 0.5
        // inside a parent at 0.5 gives 0.25. Without this property, the parent's value is
        // inherited unchanged.
        case PropertyId::Opacity: cv.opacity = (parent ? parent->opacity : 1.f) * std::clamp(p.Get<float>(), 0.f, 1.f); break;
        case PropertyId::PointerEvents: cv.pointer_events = keyword<PointerEvents>(p); break;
        case PropertyId::Focus: cv.focus = keyword<Style::Focus>(p); break;
        case PropertyId::AlignContent: cv.align_content = keyword<AlignContent>(p); break;
        case PropertyId::AlignItems: cv.align_items = keyword<AlignItems>(p); break;
        case PropertyId::AlignSelf: cv.align_self = keyword<AlignSelf>(p); break;
        case PropertyId::FlexBasis: cv.flex_basis = lpa(p); break;
        case PropertyId::FlexDirection: cv.flex_direction = keyword<FlexDirection>(p); break;
        // Negative flex factors are clamped to 0.
        case PropertyId::FlexGrow: cv.flex_grow = std::max(0.f, p.Get<float>()); break;
        case PropertyId::FlexShrink: cv.flex_shrink = std::max(0.f, p.Get<float>()); break;
        case PropertyId::FlexWrap: cv.flex_wrap = keyword<FlexWrap>(p); break;
        case PropertyId::JustifyContent: cv.justify_content = keyword<JustifyContent>(p); break;
        default: break;
        }
    }
    // The face is looked up after the loop, so it uses this element's final family, style, weight
    // and size.
    cv.font_face = font_engine().GetFace(cv.font_family, cv.font_style, cv.font_weight, cv.font_size);
    computed_ = std::move(cv);
}

namespace Style {

// Reports whether two computed states differ in anything other than the paint-only fields listed
// below. It copies a, overwrites those fields from b, and compares the whole struct. As a result,
// any field not in the list counts as affecting layout.
bool affects_layout(const ComputedValues& a, const ComputedValues& b)
{
    // Compare with every paint-only value made equal.
    ComputedValues x = a;
    x.background_color = b.background_color;
    x.color = b.color;
    x.image_color = b.image_color;
    x.border_top_color = b.border_top_color;
    x.border_right_color = b.border_right_color;
    x.border_bottom_color = b.border_bottom_color;
    x.border_left_color = b.border_left_color;
    x.border_top_left_radius = b.border_top_left_radius;
    x.border_top_right_radius = b.border_top_right_radius;
    x.border_bottom_right_radius = b.border_bottom_right_radius;
    x.border_bottom_left_radius = b.border_bottom_left_radius;
    x.opacity = b.opacity;
    x.visibility = b.visibility;
    x.z_index = b.z_index;
    x.clip = b.clip;
    x.cursor = b.cursor;
    x.drag = b.drag;
    x.tab_index = b.tab_index;
    x.focus = b.focus;
    x.pointer_events = b.pointer_events;
    x.text_decoration = b.text_decoration;
    x.transform = b.transform;
    x.transform_origin = b.transform_origin;
    return !(x == b);
}

} // namespace Style
} // namespace Rml
