/*
 * Builds a rounded button holding an optional icon and an optional label in a row, coloured from a
 * per-style table. The constructor sizes the pill and its focus ring from the size argument, then
 * adds the icon and label children. It then calls set_style, which writes the resting colours and
 * the shared hover and focus overlay from kSchemes. process_event switches that overlay on and off
 * and recolours the icon to match.
 */
#include "tivraui/pill_button.h"

#include "tivraui/label.h"

namespace tivraui {

namespace {

// The colour is one theme index used by both border and background; the four alphas give the
// resting look and the look while hovered or focused.
struct PillScheme {
    uint32_t colour;
    int32_t base_alpha_border, base_alpha_background, lit_alpha_border, lit_alpha_background;
};

// By ButtonStyle; the last one stays clear until hovered or focused.
constexpr PillScheme kSchemes[] = {
    {16, 204, 13, 255, 77}, {24, 204, 13, 255, 77}, {7, 204, 13, 255, 77}, {48, 204, 13, 255, 77},
    {32, 204, 13, 255, 77}, {40, 204, 13, 255, 77}, {7, 0, 0, 77, 77},
};

} // namespace

PillButton::PillButton(ResourceId id, Element* parent, std::string_view text, std::string_view icon_path, ButtonStyle button_style, int32_t button_size)
    : ButtonBase(id, parent, button_style), size(button_size)
{
    const float bw = theme::border_width;
    // The inner height; half of it becomes the corner radius, so the ends are fully round. If the
    // border width were 2, size 72 would give h = 68, a radius of 34 and a focus ring radius of 34
    // + 8 = 42.
    const float h = float(size) - 2 * bw;
    set_round_look(h);
    set_min_width(h, Unit::Dp);
    set_width_auto();
    // Only sizes 32 and 20 get narrower side padding; every other size, including 72, gets 16 dp.
    const float side_padding = size == 32 ? 6.f : size == 20 ? 2.f : 16.f;
    set_padding_left(side_padding, Unit::Dp);
    set_padding_right(side_padding, Unit::Dp);
    const ContextId context = get_current_context();
    FocusBorder* ring = context.create_element<FocusBorder>(this, true);
    ring->set_border_radius(h / 2 + 4 * bw, Unit::Dp);
    if (!icon_path.empty()) {
        icon = context.create_element<Svg>(this, icon_path);
        icon->set_height(size == 20 ? 16.f : size == 72 ? 40.f : size == 32 ? 12.f : 32.f, Unit::Dp);
        icon->set_image_color(9u);
    }
    if (!text.empty()) {
        Label* label = context.create_element<Label>(this, text, LabelStyle::Large);
        if (icon)
            label->set_margin_left(8, Unit::Dp);
    }
    set_style(button_style);
    register_state_styles();
}

void PillButton::set_style(ButtonStyle new_style)
{
    style = new_style;
    const auto index = size_t(new_style);
    // A style past the table's end is still stored in style, but the current colours are left
    // untouched.
    if (index >= std::size(kSchemes))
        return;
    const PillScheme& s = kSchemes[index];
    set_border_color(s.colour, s.base_alpha_border);
    set_background_color(s.colour, s.base_alpha_background);
    // Hover and focus share the same colours, so either state lights the pill the same way.
    for (Style* lit : {&hover_style, &focus_style}) {
        lit->set_border_color(s.colour, s.lit_alpha_border);
        lit->set_background_color(s.colour, s.lit_alpha_background);
    }
    apply_styles();
}

void PillButton::set_icon_color(uint32_t theme_index)
{
    if (icon)
        icon->set_image_color(theme_index);
}

void PillButton::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Click: press(); break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.data).active;
        set_style_enabled("focus", active);
        set_icon_color(active ? 7u : 9u);
        break;
    }
    case EventType::Hover: {
        // A disabled button ignores the pointer: hovering it neither lights the pill nor recolours
        // its icon.
        const bool hovered = std::get<EventHover>(event.data).active && is_enabled();
        set_style_enabled("hover", hovered);
        set_icon_color(hovered ? 7u : 9u);
        break;
    }
    case EventType::Enable:
        show_enabled_state(*this, std::get<EventEnable>(event.data).active);
        // Enabling or disabling always returns the icon to its resting colour, whatever the hover
        // or focus state was.
        set_icon_color(9u);
        break;
    default: break;
    }
}

} // namespace tivraui
