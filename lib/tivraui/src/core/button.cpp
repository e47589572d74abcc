/*
 * Builds the themed button elements. ButtonBase keeps the scheme, the hover, focus, disabled and
 * combined hover-disabled state styles, and the press callbacks. Button (with a text label) and
 * IconButton (with an Svg icon) set their layout, add a focus ring child and then paint the
 * scheme. process_event switches the named state styles on and off as Click, Focus, Hover and
 * Enable events arrive, and a click runs the press callbacks only while the element is enabled.
 * Svg elements, colour interpolation and a time-based pulse colour are defined here too.
 */
#include "tivraui/button.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "tivraui/label.h"

namespace tivraui {

namespace {

constexpr uint32_t kButtonEvents = event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                                   event_bit(EventType::Enable);

struct Alphas {
    int32_t border, background;
};

int32_t theme_alpha(uint32_t index) { return theme::get_color(index)->a; }

// The theme colour of a button style and the alphas of its borders and backgrounds by state.
struct SchemeColours {
    uint32_t colour;
    Alphas base, hover, disabled, hover_disabled;
};

// Maps a style to a theme colour index and alphas, and gives nullopt for unknown styles. Disabled
// alphas are the enabled ones divided by four, truncating: Primary's base {204, 13} and hover
// {255, 77} give disabled {51, 3} and hover-disabled {63, 19}. Basic is fully transparent when not
// hovered, disabled included.
std::optional<SchemeColours> scheme_colours(ButtonStyle style)
{
    SchemeColours s{};
    switch (style) {
    case ButtonStyle::Primary: s.colour = 16; break;
    case ButtonStyle::Secondary: s.colour = 24; break;
    case ButtonStyle::Success: s.colour = 48; break;
    case ButtonStyle::Warning: s.colour = 32; break;
    case ButtonStyle::Danger: s.colour = 40; break;
    case ButtonStyle::Tertiary:
    case ButtonStyle::Basic: s.colour = 60; break;
    default: return std::nullopt;
    }
    if (style == ButtonStyle::Tertiary) {
        s.base = {theme_alpha(62), theme_alpha(61)};
        s.hover = {theme_alpha(63), theme_alpha(60)};
    } else if (style == ButtonStyle::Basic) {
        s.base = {0, 0};
        s.hover = {theme_alpha(60), theme_alpha(60)};
    } else {
        s.base = {204, 13};
        s.hover = {255, 77};
    }
    s.disabled = style == ButtonStyle::Basic ? Alphas{0, 0} : Alphas{s.base.border / 4, s.base.background / 4};
    s.hover_disabled = {s.hover.border / 4, s.hover.background / 4};
    return s;
}

void paint(Style& style, uint32_t colour, Alphas alphas)
{
    style.set_border_color(colour, alphas.border);
    style.set_background_color(colour, alphas.background);
}

} // namespace

ButtonBase::ButtonBase(ResourceId id, Element* parent, ButtonStyle button_style)
    : Element(id, parent, kButtonEvents, "button", false), style(button_style)
{}

void ButtonBase::add_pressed_callback(std::function<void()> callback) { pressed_callbacks.push_back(std::move(callback)); }

// The style is stored even when it has no scheme, and in that case no colours change. Focus reuses
// the hover alphas.
bool ButtonBase::paint_scheme(ButtonStyle new_style, bool disabled_states)
{
    style = new_style;
    const std::optional<SchemeColours> scheme = scheme_colours(new_style);
    if (!scheme)
        return false;
    paint(*this, scheme->colour, scheme->base);
    paint(hover_style, scheme->colour, scheme->hover);
    paint(focus_style, scheme->colour, scheme->hover);
    if (disabled_states) {
        paint(disabled_style, scheme->colour, scheme->disabled);
        paint(hover_disabled_style, scheme->colour, scheme->hover_disabled);
    }
    return true;
}

void ButtonBase::set_round_look(float height)
{
    enable_focus();
    set_display(Display::Flex);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_height(height, Unit::Dp);
    set_min_height(height, Unit::Dp);
    set_max_height(height, Unit::Dp);
    set_border_width(theme::border_width, Unit::Dp);
    // A radius of half the height turns the ends into semicircles.
    set_border_radius(height / 2, Unit::Dp);
    set_border_color(64u);
    set_cursor(Cursor::Pointer);
    set_color(9u);
    set_tab_index_auto();
    set_opacity(1.f);
    hover_style.set_color(7u);
    focus_style.set_color(7u);
    disabled_style.set_color(9u);
    disabled_style.set_cursor(Cursor::None);
    disabled_style.set_opacity(0.5f);
    hover_disabled_style.set_color(9u);
}

void ButtonBase::register_state_styles()
{
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    // This style is tied to the pair of states, so it applies only while hover and disabled are
    // both enabled.
    add_style_for_states(&hover_disabled_style, {"hover", "disabled"});
}

// Iterates over a copy, so a callback that adds callbacks does not invalidate the loop. The new
// callbacks first run on the next press.
void ButtonBase::press()
{
    if (is_enabled())
        for (const auto& callback : std::vector<std::function<void()>>(pressed_callbacks))
            callback();
}

void show_enabled_state(Element& element, bool enabled)
{
    element.set_style_enabled("disabled", !enabled);
    element.set_cursor(enabled ? Cursor::Pointer : Cursor::None);
    element.set_focusable(enabled);
}

Button::Button(ResourceId id, Element* parent, std::string_view text, ButtonStyle button_style, int32_t button_height)
    : ButtonBase(id, parent, button_style), height(button_height)
{
    const float bw = theme::border_width;
    // Heights 32 and 48 use 12 dp side padding and other heights use 24 dp, less twice the border
    // width in each case. The label is Small at 32, Normal at 48 and Large otherwise.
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
    // Registration comes before set_style, which calls apply_styles only when the style has a
    // scheme.
    register_state_styles();
    set_style(button_style);
}

void Button::set_style(ButtonStyle new_style)
{
    if (paint_scheme(new_style, true))
        apply_styles();
}

void Button::set_text(std::string_view text) { label->set_text(text); }

void Button::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Click: press(); break;
    case EventType::Focus: set_style_enabled("focus", std::get<EventFocus>(event.data).active); break;
    // Hover styling is shown only while the button is enabled, so hovering a disabled button does
    // not switch it on.
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.data).active && is_enabled()); break;
    case EventType::Enable: show_enabled_state(*this, std::get<EventEnable>(event.data).active); break;
    default: break;
    }
}

IconButton::IconButton(ResourceId id, Element* parent, const std::string& svg_source, ButtonStyle button_style, int32_t button_size)
    : ButtonBase(id, parent, button_style), size(button_size)
{
    const float bw = theme::border_width;
    const float side = float(size) - 2 * bw;
    set_round_look(side);
    set_position(Position::Relative);
    set_width(side, Unit::Dp);
    set_min_width(side, Unit::Dp);
    set_max_width(side, Unit::Dp);
    ContextId context = get_current_context();
    FocusBorder* ring = context.create_element<FocusBorder>(this, true);
    ring->set_border_radius(float(size) + 4 * bw, Unit::Dp);
    icon = context.create_element<Svg>(this, svg_source);
    // Icon width by button size: 20 gives 16 dp, 32 gives 24, 72 gives 40 and any other size gives
    // 32.
    const float icon_size = size == 20 ? 16.f : size == 32 ? 24.f : size == 72 ? 40.f : 32.f;
    icon->set_width(icon_size, Unit::Dp);
    icon->set_color(9u, -1);
    set_style(button_style);
    register_state_styles();
}

// Passes false, so unlike Button it leaves the disabled state styles unpainted and does not call
// apply_styles.
void IconButton::set_style(ButtonStyle new_style) { paint_scheme(new_style, false); }

void IconButton::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Click: press(); break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.data).active;
        set_style_enabled("focus", active);
        // The icon is a separate child element, so its colour is set directly and follows focus,
        // hover and enable by hand.
        icon->set_color(active ? 7u : 9u, -1);
        break;
    }
    case EventType::Hover: {
        const bool hovered = std::get<EventHover>(event.data).active && is_enabled();
        set_style_enabled("hover", hovered);
        icon->set_color(hovered ? 7u : 9u, -1);
        break;
    }
    case EventType::Enable:
        show_enabled_state(*this, std::get<EventEnable>(event.data).active);
        icon->set_color(9u, -1);
        break;
    default: break;
    }
}

Svg::Svg(ResourceId id, Element* parent, std::string_view src) : Element(id, parent, 0, "svg", false) { set_src(src); }

Color lerp_color(Color a, Color b, float t)
{
    // Each channel is interpolated as a float and clamped to 0 to 255 before truncating to a byte,
    // so a t outside 0 to 1 cannot wrap.
    auto channel = [t](uint8_t x, uint8_t y) { return uint8_t(std::clamp(std::lerp(float(x), float(y), t), 0.f, 255.f)); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

Color get_pulse_color(uint32_t period_ms)
{
    const uint64_t ms = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    // Triangle wave over the period: t is 1 at the start, 0 halfway through and back to 1 at the
    // end. With a 1000 ms period and 250 ms into it, t = |0.5 - 1| = 0.5.
    const float t = std::fabs(2.f * float(ms % period_ms) / float(period_ms) - 1.f);
    return lerp_color(*theme::get_color(24), *theme::get_color(25), t);
}

Button* ContextId::create_button_with_style(Element* parent, std::string_view text, ButtonStyle button_style) const
{
    // Height 72 gives the Large label and 24 dp side padding.
    return create_element<Button>(parent, text, button_style, 72);
}

} // namespace tivraui
