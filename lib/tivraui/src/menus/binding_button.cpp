/*
 * Renders a focusable button showing one control binding as a promptfont glyph, or a question-mark
 * icon when the binding text is "UNKNOWN", with a pulsing record indicator laid over it while
 * recording. A click runs the pressed callbacks and then toggles recording. Each Update event
 * animates the record dot while recording and pulses the focus colours while focused, queuing
 * another update in either case. Hover, focus and disabled looks are named styles that the event
 * handlers switch on and off.
 */
#include "menu_elements.h"
#include <cmath>

#include "sorvane/timers.hpp"
#include "tivraui/menus/controls_page.h"

namespace tivraui {

namespace {

// Update is not in this mask but is handled in process_event, and both of its branches call
// queue_update.
constexpr uint32_t kBindingButtonEvents =
    event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) | event_bit(EventType::Enable);
// Colour values used for the text, the record dot, the backgrounds and the borders.
constexpr uint32_t kText = 7, kTextActive = 8, kTextDim = 9, kDanger = 40, kElevated = 60, kElevatedSoft = 61,
                   kElevatedBorder = 62, kElevatedBorderHard = 63;

// Absolute at 50%/50%, then shifted back by half its own size, so the element's centre sits on its
// parent's centre.
void centre(Style& style)
{
    style.set_position(Position::Absolute);
    style.set_top(50, Unit::Percent);
    style.set_left(50, Unit::Percent);
    style.set_translate_2d(-50, -50, Unit::Percent);
}

} // namespace

BindingButton::BindingButton(ResourceId id, Element* parent, const std::string& binding)
    : Element(id, parent, kBindingButtonEvents, "button", false), binding_text(binding)
{
    const ContextId context = get_current_context();
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_with_basis(1, 1, 100, Unit::Percent);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_width(100, Unit::Percent);
    set_height(56 - 2 * theme::border_width, Unit::Dp);
    set_padding(8, Unit::Dp);
    set_border_width(theme::border_width, Unit::Dp);
    set_border_radius(theme::border_radius_small, Unit::Dp);
    set_border_color(kElevatedSoft);
    set_background_color(kElevatedSoft);
    set_color(kTextDim);
    set_cursor(Cursor::Pointer);
    hover_style.set_border_color(kElevatedBorder);
    hover_style.set_background_color(kElevated);
    hover_style.set_color(kText);
    focus_style.set_border_color(kElevatedBorderHard);
    focus_style.set_background_color(kElevated);
    focus_style.set_color(kTextActive);
    disabled_style.set_color(kTextDim);
    disabled_style.set_opacity(0.5f);
    disabled_style.set_cursor(Cursor::None);
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    // Applies when the button is hovered and disabled at once; nothing is set on this style here.
    add_style_for_states(&hover_disabled_style, {"hover", "disabled"});

    glyph = context.create_element<Element>(this, 0u, std::string_view("div"), true);
    centre(*glyph);
    glyph->set_font_family("promptfont");
    glyph->set_font_size(32, Unit::Dp);
    glyph->set_font_style(FontStyle::Normal);
    glyph->set_font_weight(400);
    glyph->set_line_height(32, Unit::Dp);
    glyph->set_opacity(1);
    question = context.create_element<Svg>(this, "icons/Question.svg");
    centre(*question);
    question->set_width(32, Unit::Dp);
    question->set_height(32, Unit::Dp);
    // Called only after both glyph and question exist, because set_binding touches both of them.
    set_binding(binding);

    record_indicator = context.create_element<Element>(this, 0u, std::string_view("div"), false);
    record_indicator->set_display(Display::Flex);
    record_indicator->set_position(Position::Absolute);
    record_indicator->set_inset(0, Unit::Dp);
    record_indicator->set_align_items(AlignItems::Center);
    record_indicator->set_justify_content(JustifyContent::Center);
    // Starts invisible; set_recording fades it in by opacity.
    record_indicator->set_opacity(0);
    record_dot = context.create_element<Element>(record_indicator, 0u, std::string_view("div"), false);
    record_dot->set_width(24, Unit::Dp);
    record_dot->set_height(24, Unit::Dp);
    record_dot->set_border_radius(12, Unit::Dp);
    record_dot->set_background_color(kDanger);
    Element* ring_holder = context.create_element<Element>(record_indicator, 0u, std::string_view("div"), false);
    centre(*ring_holder);
    ring_holder->set_width(36, Unit::Dp);
    ring_holder->set_height(36, Unit::Dp);
    Svg* ring = context.create_element<Svg>(ring_holder, "icons/RecordBorder.svg");
    ring->set_width(36, Unit::Dp);
    ring->set_height(36, Unit::Dp);
    ring->set_image_color(kDanger);
}

void BindingButton::add_pressed_callback(std::function<void()> callback) { pressed_callbacks.push_back(std::move(callback)); }

// The text "UNKNOWN" hides the glyph and shows the question icon instead.
void BindingButton::set_binding(const std::string& text)
{
    binding_text = text;
    const bool unknown = text == "UNKNOWN";
    glyph->set_text(unknown ? "" : text);
    glyph->set_display(unknown ? Display::None : Display::Block);
    question->set_display(unknown ? Display::Block : Display::None);
}

// Opacity is used rather than display, so the layout does not shift. Only turning recording on
// queues an update; once recording is off, the Update branch stops re-queuing itself.
void BindingButton::set_recording(bool on)
{
    recording = on;
    glyph->set_opacity(on ? 0.f : 1.f);
    question->set_opacity(on ? 0.f : 1.f);
    record_indicator->set_opacity(on ? 1.f : 0.f);
    if (on)
        queue_update();
}

void BindingButton::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Click:
        if (is_enabled()) {
            // The loop runs over a copy, so a callback that adds callbacks does not disturb the
            // loop.
            for (const auto& callback : std::vector<std::function<void()>>(pressed_callbacks))
                callback();
            // Toggled after the callbacks run, so the callbacks still see the old recording state.
            set_recording(!recording);
        }
        break;
    case EventType::Focus: menus::track_focus(*this, event); break;
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.data).active && is_enabled()); break;
    case EventType::Enable: show_enabled_state(*this, std::get<EventEnable>(event.data).active); break;
    case EventType::Update:
        if (recording) {
            queue_update();
            const float t = float(sorvane::time_since_start() / 1'000'000);
            // The sine has a period of 1500 units of t. The scale is 0.85 ± 0.075, so the dot
            // swings between 0.775 and 0.925.
            const float scale = std::sin(t / 1500.f * 2.f * 3.14159f) * 0.15f * 0.5f - 0.15f + 1.f;
            record_dot->set_scale_2d(scale, scale);
        }
        // Each update writes the pulse colour into the focus style and reapplies it, and keeps
        // re-queuing for as long as focus lasts.
        if (is_style_enabled("focus")) {
            const Color pulse = get_pulse_color(750);
            focus_style.set_color(pulse);
            focus_style.set_border_color(pulse);
            apply_styles();
            queue_update();
        }
        break;
    default: break;
    }
}

} // namespace tivraui
