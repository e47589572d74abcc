/*
 * A switch with a sliding knob, made of the button element and three children: a focus ring, a
 * pseudo-border and a knob div. The button, border and knob each have a PartStyles set of state
 * styles, registered once and then colored by apply_colors from a ToggleColors set for the
 * unchecked and for the checked look. set_checked switches the "checked" state on all three parts
 * and either snaps the knob or starts an animation that step_animation advances on Update events
 * at a fixed speed until it reaches the target. IconToggle adds two icons whose opacity shows
 * which side is chosen, and uses its own unchecked colors.
 */
#include "tivraui/toggle.h"

#include <algorithm>
#include <cmath>

#include "sorvane/timers.hpp"
#include "tivraui/button.h"

namespace tivraui {

namespace {

// Update is not in this mask; the animation still gets Update events through queue_update.
constexpr uint32_t kToggleEvents =
    event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) | event_bit(EventType::Enable);
constexpr ToggleSize kNormalSize{64, 36, 24, 24, 6};
constexpr ToggleSize kLargeSize{144, 72, 56, 56, 8};
constexpr ToggleColors kToggleUnchecked{82, 74, 9, 9};
constexpr ToggleColors kChecked{16, 21, 16, 18};
constexpr ToggleColors kIconToggleUnchecked{24, 29, 24, 26};
// The knob's speed in dp per second.
constexpr float kKnobSpeed = 740.f;

} // namespace

Toggle::Toggle(ResourceId id, Element* parent, bool is_large) : Element(id, parent, kToggleEvents, "button", false), large(is_large)
{
    const ToggleSize& s = size();
    const float bw = theme::border_width;
    enable_focus();
    set_position(Position::Relative);
    set_width(s.width, Unit::Dp);
    set_height(s.height, Unit::Dp);
    // A radius of half the height gives round ends.
    set_border_radius(s.height / 2, Unit::Dp);
    set_opacity(0.9f);
    set_cursor(Cursor::Pointer);
    set_background_color(64u);
    register_styles(*this, own_styles);
    const ContextId context = get_current_context();
    focus_border = context.create_element<FocusBorder>(this, false);
    // The focus ring's radius grows by four border widths over the body's.
    focus_border->set_border_radius(s.height / 2 + 4 * bw, Unit::Dp);
    border = context.create_element<PseudoBorder>(this, true, 0.f, 0.f);
    border->set_border_radius(s.height / 2 - bw, Unit::Dp);
    register_styles(*border, border_styles);
    // The knob is centred vertically by top 50% plus a -50% translate; its horizontal place comes
    // only from set_left in set_checked and step_animation.
    knob = context.create_element<Element>(this, 0u, std::string_view("div"), false);
    knob->set_position(Position::Absolute);
    knob->set_top(50, Unit::Percent);
    knob->set_translate_2d(0, -50, Unit::Percent);
    knob->set_width(s.knob_width, Unit::Dp);
    knob->set_height(s.knob_height, Unit::Dp);
    knob->set_border_radius(s.knob_height / 2, Unit::Dp);
    register_styles(*knob, knob_styles);
    // Both color sets are filled before the first set_checked so the knob has a color in either
    // state.
    apply_colors(false);
    apply_colors(true);
    // force applies the state even if checked already matches, animate false snaps the knob, and
    // notify false keeps callbacks quiet during construction; this call never reaches IconToggle's
    // override, which is why IconToggle calls show_icons itself.
    Toggle::set_checked(false, false, true, false);
}

const ToggleSize& Toggle::size() const { return large ? kLargeSize : kNormalSize; }

const ToggleColors& Toggle::get_unchecked_colors() const { return kToggleUnchecked; }

const ToggleColors& Toggle::get_checked_colors() const { return kChecked; }

void Toggle::add_checked_callback(std::function<void(bool)> callback) { checked_callbacks.push_back(std::move(callback)); }

// Every part gets all seven styles, so one state name switched on three parts changes all of them
// together.
void Toggle::register_styles(Element& part, PartStyles& styles)
{
    // Later styles win, so the two-state styles come after the single ones.
    part.add_style(&styles.hover, "hover");
    part.add_style(&styles.focus, "focus");
    part.add_style(&styles.disabled, "disabled");
    part.add_style(&styles.checked, "checked");
    part.add_style_for_states(&styles.checked_hover, {"checked", "hover"});
    part.add_style_for_states(&styles.checked_focus, {"checked", "focus"});
    part.add_style_for_states(&styles.checked_disabled, {"checked", "disabled"});
}

// pick sends unchecked colors to the part itself or its plain state styles, and checked colors to
// the matching checked or checked-with-state styles; disabled variants use alpha 128.
void Toggle::apply_colors(bool for_checked)
{
    const ToggleColors& c = for_checked ? get_checked_colors() : get_unchecked_colors();
    auto pick = [for_checked](Style& unchecked, Style& checked_style) -> Style& { return for_checked ? checked_style : unchecked; };
    pick(*this, own_styles.checked).set_border_color(c.border);
    pick(*border, border_styles.checked).set_border_color(c.border);
    pick(*knob, knob_styles.checked).set_background_color(c.knob);
    // Hover and focus look alike; the knob has no look of its own for them.
    for (Style* own : {&pick(own_styles.hover, own_styles.checked_hover), &pick(own_styles.focus, own_styles.checked_focus)}) {
        own->set_border_color(c.border);
        own->set_background_color(c.highlight);
    }
    pick(border_styles.hover, border_styles.checked_hover).set_border_color(c.border);
    pick(border_styles.focus, border_styles.checked_focus).set_border_color(c.border);
    pick(own_styles.disabled, own_styles.checked_disabled).set_border_color(c.border, 128);
    pick(border_styles.disabled, border_styles.checked_disabled).set_border_color(c.border, 128);
    pick(knob_styles.disabled, knob_styles.checked_disabled).set_background_color(c.disabled_knob, 128);
    // Each of the three parts reapplies its styles so new colors show at once.
    apply_styles();
    border->apply_styles();
    knob->apply_styles();
}

float Toggle::target_knob_position() const
{
    const ToggleSize& s = size();
    // For example, width 64, knob 24 and inset 6 give 34 dp when checked and 6 dp when not.
    return checked ? s.width - s.knob_width - s.knob_inset : s.knob_inset;
}

void Toggle::set_state(std::string_view state, bool on)
{
    set_style_enabled(state, on);
    border->set_style_enabled(state, on);
    knob->set_style_enabled(state, on);
}

void Toggle::set_checked(bool new_checked, bool animate, bool force, bool notify)
{
    if (!force && new_checked == checked)
        return;
    checked = new_checked;
    // Animation stores the start time and leaves knob_pos where it is, so the knob slides from its
    // current spot, even mid-slide.
    if (animate) {
        last_update_time = sorvane::time_since_start();
        queue_update();
    } else {
        knob_pos = target_knob_position();
    }
    // While animating this repeats the current position; step_animation moves it afterwards.
    knob->set_left(knob_pos, Unit::Dp);
    if (notify)
        for (const auto& callback : checked_callbacks)
            callback(checked);
    // The state styles change after the callbacks have run.
    set_state("checked", checked);
}

void Toggle::step_animation()
{
    const int64_t now = sorvane::time_since_start();
    // The clock difference is divided by 1e9, and a negative step becomes zero so the knob never
    // moves backwards in time.
    const float dt = std::max(float(now - last_update_time) / 1e9f, 0.f);
    last_update_time = now;
    const float target = target_knob_position();
    const float diff = target - knob_pos;
    // At most the knob's speed, never past the target.
    knob_pos += knob_pos > target ? std::max(diff, -kKnobSpeed * dt) : std::min(diff, kKnobSpeed * dt);
    // Close enough snaps exactly onto the target and ends the animation; otherwise another update
    // is queued.
    if (std::fabs(target - knob_pos) < 0.0001f)
        knob_pos = target;
    else
        queue_update();
    knob->set_left(knob_pos, Unit::Dp);
}

void Toggle::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Click:
        // Clicks while disabled change nothing and call no callback.
        if (is_enabled())
            set_checked(!checked, true, false, true);
        break;
    case EventType::Focus:
        set_state("focus", std::get<EventFocus>(event.data).active);
        queue_update();
        break;
    // Hover shows only on an enabled toggle.
    case EventType::Hover: set_state("hover", std::get<EventHover>(event.data).active && is_enabled()); break;
    case EventType::Enable: {
        const bool on = std::get<EventEnable>(event.data).active;
        set_state("disabled", !on);
        show_enabled_state(*this, on);
        break;
    }
    case EventType::Update: step_animation(); break;
    default: break;
    }
}

IconToggle::IconToggle(ResourceId id, Element* parent, std::string_view first, std::string_view second, bool is_large)
    : Toggle(id, parent, is_large)
{
    // The base constructor colored the unchecked look with Toggle's colors, since a constructor
    // calls its own class's version; this repaints it with IconToggle's.
    apply_colors(false);
    const ToggleSize& s = size();
    const ContextId context = get_current_context();
    first_icon = context.create_element<Svg>(this, first);
    second_icon = context.create_element<Svg>(this, second);
    for (Svg* icon : {first_icon, second_icon}) {
        icon->set_position(Position::Absolute);
        // Icons fit inside the knob height less an inset on each side.
        icon->set_width(s.knob_height - 2 * s.knob_inset, Unit::Dp);
        icon->set_height(s.knob_height - 2 * s.knob_inset, Unit::Dp);
        icon->set_top(50, Unit::Percent);
        icon->set_translate_2d(0, -50, Unit::Percent);
        icon->set_image_color(73u);
        icon->set_pointer_events(PointerEvents::None);
    }
    // The two icons sit at opposite ends, each inset by twice the knob inset.
    first_icon->set_left(2 * s.knob_inset, Unit::Dp);
    second_icon->set_right(2 * s.knob_inset, Unit::Dp);
    show_icons();
}

const ToggleColors& IconToggle::get_unchecked_colors() const { return kIconToggleUnchecked; }

void IconToggle::show_icons()
{
    // The chosen side's icon is fully opaque and the other is half.
    first_icon->set_opacity(is_checked() ? 0.5f : 1.f);
    second_icon->set_opacity(is_checked() ? 1.f : 0.5f);
}

void IconToggle::set_checked(bool new_checked, bool animate, bool force, bool notify)
{
    const bool was_checked = is_checked();
    Toggle::set_checked(new_checked, animate, force, notify);
    // The icons exist once construction has passed the base.
    if (first_icon && (force || was_checked != is_checked()))
        show_icons();
}

} // namespace tivraui
