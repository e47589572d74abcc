/*
 * Implements a horizontal value slider made of a text label, a flexible bar, a thin track inside
 * the bar and a circle inside the track. Presses and drags on these parts map the pointer's x to a
 * value through `set_value_from_x`, and Left/Right navigation calls `step`. Every change goes
 * through `set_value_internal`, which snaps to `step_value` and moves the circle. It also
 * reformats the label and, when asked, runs the change callbacks. While focused, Update events
 * pulse the circle's colour and queue themselves again.
 */
#include "tivraui/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tivraui/button.h"
#include "tivraui/clickable.h"
#include "tivraui/label.h"

namespace tivraui {

namespace {

constexpr uint32_t kSliderEvents =
    event_bit(EventType::Focus) | event_bit(EventType::Enable) | event_bit(EventType::Update) | event_bit(EventType::Navigate);

} // namespace

Slider::Slider(ResourceId id, Element* parent, SliderType slider_type) : Element(id, parent, kSliderEvents, "div", false), type(slider_type)
{
    set_cursor(Cursor::Pointer);
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_text_align(TextAlign::Left);
    set_min_width(120, Unit::Dp);
    enable_focus();
    // Left and Right do not move focus away; `process_event` uses those directions to step the
    // value instead.
    set_nav_none(NavDirection::Left);
    set_nav_none(NavDirection::Right);
    ContextId context = get_current_context();
    value_label = context.create_element<Label>(this, "0", LabelStyle::Normal);
    value_label->set_margin_right(20, Unit::Dp);
    value_label->set_min_width(60, Unit::Dp);
    value_label->set_max_width(60, Unit::Dp);
    // Only x matters. Pressing also focuses the slider, so keyboard stepping works right after a
    // click.
    auto from_x = [this](float x, float) {
        set_value_from_x(x);
        focus();
    };
    // The drag phase is ignored, so every drag move is handled like a press.
    auto drag_from_x = [from_x](float x, float y, DragPhase) { from_x(x, y); };
    bar = context.create_element<Clickable>(this, true);
    bar->set_flex(1, 0);
    bar->add_pressed_callback(from_x);
    bar->add_dragged_callback(drag_from_x);
    track = context.create_element<Clickable>(bar, true);
    track->set_width(100, Unit::Percent);
    track->set_height(2, Unit::Dp);
    track->set_margin_top(8, Unit::Dp);
    track->set_background_color(75u, -1);
    track->add_pressed_callback(from_x);
    track->add_dragged_callback(drag_from_x);
    circle = context.create_element<Clickable>(track, true);
    circle->set_position(Position::Relative);
    circle->set_width(16, Unit::Dp);
    circle->set_height(16, Unit::Dp);
    // The negative margins centre the 16 dp circle on the 2 dp track and put its centre at the
    // left percentage set by `update_circle_position`.
    circle->set_margin_top(-7, Unit::Dp);
    circle->set_margin_right(-8, Unit::Dp);
    circle->set_margin_left(-8, Unit::Dp);
    circle->set_background_color(9u, -1);
    circle->set_border_radius(theme::border_radius_small, Unit::Dp);
    circle->set_cursor(Cursor::Pointer);
    circle->add_pressed_callback([this](float, float) { focus(); });
    circle->add_dragged_callback(drag_from_x);
    // Forcing the value makes the label and circle update even if the value already equals 50.
    // Passing no notify means no callbacks run during construction.
    set_value_internal(50.0, true, false);
}

void Slider::set_input_value(const InputValue& input)
{
    // Variants other than these three numeric types are ignored.
    if (const auto* u = std::get_if<uint32_t>(&input))
        set_value(double(*u));
    else if (const auto* f = std::get_if<float>(&input))
        set_value(double(*f));
    else if (const auto* d = std::get_if<double>(&input))
        set_value(*d);
}

void Slider::add_value_changed_callback(std::function<void(double)> callback) { value_changed_callbacks.push_back(std::move(callback)); }

void Slider::set_focus_callback(std::function<void(bool)> callback) { focus_callback = std::move(callback); }

std::string Slider::format_value() const
{
    char text[32];
    switch (type) {
    case SliderType::Double: std::snprintf(text, sizeof(text), "%.*f", precision, value); break;
    // Percent mode truncates; for example, 42.7 is shown as "42%".
    case SliderType::Percent: std::snprintf(text, sizeof(text), "%d%%", int(value)); break;
    default: std::snprintf(text, sizeof(text), "%d", int(value)); break;
    }
    return text;
}

float Slider::circle_position() const
{
    // A range of zero width has no ratio; the circle then rests at the start.
    const double range = max_value - min_value;
    // With min 0, max 200 and value 50, r is 0.25, so the circle sits at 25%. Results are held
    // within 0–100, and a NaN ratio gives 0.
    const double r = range != 0.0 ? (value - min_value) / range : 0.0;
    if (!std::isfinite(r))
        return r > 0 ? 100.f : 0.f;
    return r > 1.0 ? 100.f : float(std::max(r, 0.0) * 100.0);
}

void Slider::update_circle_position() { circle->set_left(circle_position(), Unit::Percent); }

void Slider::set_value_internal(double x, bool force, bool notify)
{
    // Snapping happens before the comparison. With step 5, 12.4 gives round(2.48) × 5 = 10, so
    // drag moves within the same step change nothing and notify no one.
    if (step_value != 0.0)
        x = std::round(x / step_value) * step_value;
    if (!force && x == value)
        return;
    value = x;
    update_circle_position();
    value_label->set_text(format_value());
    if (notify)
        for (const auto& callback : value_changed_callbacks)
            callback(x);
}

void Slider::set_value_from_x(float x)
{
    const float left = bar->get_absolute_left();
    const float width = bar->get_client_width();
    // x is absolute, so the bar's absolute left is subtracted. With left 100, width 200 and x 150,
    // r is 0.25; with min 0 and max 100 that gives 25. A bar of zero width maps to the minimum.
    const float r = width > 0 ? std::clamp((x - left) / width, 0.f, 1.f) : 0.f;
    set_value_internal((max_value - min_value) * double(r) + min_value, false, true);
}

void Slider::step(bool increase)
{
    // A step of zero turns off keyboard stepping.
    if (step_value == 0.0)
        return;
    double candidate = increase ? value + step_value : value - step_value;
    // The candidate is held within [min, max], so pressing increase while at max does nothing.
    candidate = candidate > max_value ? max_value : std::max(candidate, min_value);
    if (candidate != value)
        set_value_internal(candidate, false, true);
}

void Slider::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.data).active;
        circle->set_style_enabled("focus", active);
        // Queuing an update when focus arrives starts the pulse loop handled under Update.
        if (active)
            queue_update();
        if (focus_callback)
            focus_callback(active);
        break;
    }
    case EventType::Enable: {
        const bool now_enabled = std::get<EventEnable>(event.data).active;
        set_cursor(now_enabled ? Cursor::Pointer : Cursor::None);
        // A disabled slider can no longer receive focus, so it cannot be stepped from the keyboard
        // either.
        set_focusable(now_enabled);
        circle->set_background_color(now_enabled ? 9u : 81u, -1);
        break;
    }
    case EventType::Update:
        if (!is_enabled()) {
            circle->set_background_color(81u, -1);
        } else if (circle->is_style_enabled("focus")) {
            // The pulse repeats only while the focus style is on; the other branches do not queue
            // again, so losing focus or being disabled ends the loop.
            circle->set_background_color(get_pulse_color(750));
            queue_update();
        } else {
            circle->set_background_color(9u, -1);
        }
        break;
    case EventType::Navigate: {
        const NavDirection direction = std::get<EventNavigate>(event.data).direction;
        if (direction == NavDirection::Right)
            step(true);
        else if (direction == NavDirection::Left)
            step(false);
        break;
    }
    default: break;
    }
}

} // namespace tivraui
