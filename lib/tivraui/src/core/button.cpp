#include "tivraui/button.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "tivraui/label.h"

namespace tivraui {

namespace {

constexpr uint32_t kButtonEvents = event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                                   event_bit(EventType::Enable);

struct Alphas {
    int32_t border, background;
};

int32_t theme_alpha(uint32_t index) { return theme::get_color(index)->a; }

} // namespace

Button::Button(ResourceId id, Element* parent, std::string_view text, ButtonStyle button_style, int32_t button_height)
    : Element(id, parent, kButtonEvents, "button", false), style(button_style), height(button_height)
{
    const float bw = theme::border_width;
    const bool small = height == 32 || height == 48;
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_padding_left((small ? 12.f : 24.f) - 2 * bw, Unit::Dp);
    set_padding_right((small ? 12.f : 24.f) - 2 * bw, Unit::Dp);
    set_width_auto();
    set_height(float(height) - 2 * bw, Unit::Dp);
    set_min_height(float(height) - 2 * bw, Unit::Dp);
    set_max_height(float(height) - 2 * bw, Unit::Dp);
    set_border_width(bw, Unit::Dp);
    set_border_radius(theme::border_radius_medium, Unit::Dp);
    ContextId context = get_current_context();
    FocusBorder* ring = context.create_element<FocusBorder>(this, true);
    ring->set_border_radius(4 * bw + theme::border_radius_medium, Unit::Dp);
    label = context.create_element<Label>(this, text, height == 48 ? LabelStyle::Normal : height == 32 ? LabelStyle::Small : LabelStyle::Large);
    set_cursor(Cursor::Pointer);
    set_color(7u, -1);
    set_tab_index_auto();
    hover_style.set_color(7u, -1);
    focus_style.set_color(7u, -1);
    disabled_style.set_color(9u, 128);
    hover_disabled_style.set_color(7u, 128);
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style_for_states(&hover_disabled_style, {"hover", "disabled"});
    set_style(button_style);
}

void Button::set_style(ButtonStyle new_style)
{
    style = new_style;
    uint32_t colour = 0;
    Alphas base, hover;
    switch (new_style) {
    case ButtonStyle::Primary: colour = 16; break;
    case ButtonStyle::Secondary: colour = 24; break;
    case ButtonStyle::Success: colour = 48; break;
    case ButtonStyle::Warning: colour = 32; break;
    case ButtonStyle::Danger: colour = 40; break;
    case ButtonStyle::Tertiary: colour = 60; break;
    case ButtonStyle::Basic: colour = 60; break;
    default: return;
    }
    Alphas disabled, hover_disabled;
    if (new_style == ButtonStyle::Tertiary) {
        base = {theme_alpha(62), theme_alpha(61)};
        hover = {theme_alpha(63), theme_alpha(60)};
        disabled = {base.border / 4, base.background / 4};
        hover_disabled = {hover.border / 4, hover.background / 4};
    } else if (new_style == ButtonStyle::Basic) {
        base = {0, 0};
        hover = {theme_alpha(60), theme_alpha(60)};
        disabled = {0, 0};
        hover_disabled = {theme_alpha(60) / 4, theme_alpha(60) / 4};
    } else {
        base = {204, 13};
        hover = {255, 77};
        disabled = {base.border / 4, base.background / 4};
        hover_disabled = {hover.border / 4, hover.background / 4};
    }
    auto paint = [colour](Style& s, Alphas a) {
        s.set_border_color(colour, a.border);
        s.set_background_color(colour, a.background);
    };
    paint(*this, base);
    paint(hover_style, hover);
    paint(focus_style, hover);
    paint(disabled_style, disabled);
    paint(hover_disabled_style, hover_disabled);
    apply_styles();
}

void Button::add_pressed_callback(std::function<void()> callback) { pressed_callbacks.push_back(std::move(callback)); }

void Button::set_text(std::string_view text) { label->set_text(text); }

void Button::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Click:
        if (is_enabled())
            for (const auto& callback : std::vector<std::function<void()>>(pressed_callbacks))
                callback();
        break;
    case EventType::Focus: set_style_enabled("focus", std::get<EventFocus>(event.data).active); break;
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.data).active && is_enabled()); break;
    case EventType::Enable: {
        const bool now_enabled = std::get<EventEnable>(event.data).active;
        set_style_enabled("disabled", !now_enabled);
        set_cursor(now_enabled ? Cursor::Pointer : Cursor::None);
        set_focusable(now_enabled);
        break;
    }
    default: break;
    }
}

Svg::Svg(ResourceId id, Element* parent, std::string_view src) : Element(id, parent, 0, "svg", false) { set_src(src); }

PseudoBorder::PseudoBorder(ResourceId id, Element* parent, bool inset, float width, float offset) : Element(id, parent, 0, "div", false)
{
    const float border = width > 0 ? width : theme::border_width;
    set_border_width(border, Unit::Dp);
    set_position(Position::Absolute);
    set_pointer_events(PointerEvents::None);
    set_inset(inset ? border : -(border + offset), Unit::Dp);
}

FocusBorder::FocusBorder(ResourceId id, Element* parent, bool wide)
    : PseudoBorder(id, parent, false, 2 * theme::border_width, (wide ? 4 : 2) * theme::border_width), owner(parent)
{
    set_border_color(17u, 0);
}

void FocusBorder::process_event(const Event& event)
{
    if (event.type != EventType::Update)
        return;
    if (owner->is_style_enabled("focus"))
        set_border_color(get_pulse_color(750));
    else
        set_border_color(17u, 0);
    queue_update();
}

Color lerp_color(Color a, Color b, float t)
{
    auto channel = [t](uint8_t x, uint8_t y) { return uint8_t(std::clamp(std::lerp(float(x), float(y), t), 0.f, 255.f)); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

Color get_pulse_color(uint32_t period_ms)
{
    const uint64_t ms = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    const float t = std::fabs(2.f * float(ms % period_ms) / float(period_ms) - 1.f);
    return lerp_color(*theme::get_color(24), *theme::get_color(25), t);
}

} // namespace tivraui
