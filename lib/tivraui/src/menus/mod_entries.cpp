/*
 * Provides the pieces of the mods list. ModEntryView draws one row (thumbnail, name, short
 * description) and changes its look through state styles; ModEntryButton wraps a view as the
 * focusable, draggable element and reports focus and drags to its owner by row index;
 * ModEntrySpacer is a gap whose height moves toward a target on update events, opening room where
 * a dragged row would land.
 */
#include <algorithm>
#include <cmath>

#include "sorvane/timers.hpp"
#include "tivraui/button.h"
#include "tivraui/image.h"
#include "tivraui/label.h"
#include "tivraui/menus/mods_menu.h"

namespace tivraui {

namespace {
// Colour numbers handed to the colour setters.
constexpr uint32_t kBGOverlay = 3, kText = 7, kTextDim = 9, kPrimaryL = 17, kSecondaryA80 = 31, kBorderHard = 58,
                   kBorderSolid = 59, kTransparent = 64, kWhite = 73, kWhiteA5 = 74, kWhiteA20 = 75;
// How fast a spacer opens or closes, in dp per second.
constexpr float kSpacerSpeed = 1000.f;
} // namespace

ModEntryView::ModEntryView(ResourceId id, Element* parent) : Element(id, parent, event_bit(EventType::Update), "div", false)
{
    const ContextId context = get_current_context();
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    set_height_auto();
    set_padding(4, Unit::Dp);
    set_border_left_width(2, Unit::Dp);
    set_border_color(kWhiteA5);
    set_background_color(kWhiteA5);
    set_cursor(Cursor::Pointer);
    set_color(kText);

    thumbnail = context.create_element<Image>(this, std::string_view());
    // Calls each size setter through a member pointer, fixing the thumbnail at 120 dp in both
    // directions so it neither grows nor shrinks with the text.
    for (auto setter : {&Style::set_width, &Style::set_height, &Style::set_min_width, &Style::set_min_height})
        (thumbnail->*setter)(120, Unit::Dp);
    thumbnail->set_background_color(kBGOverlay);

    Element* text_column = context.create_div_element(this);
    text_column->set_width_auto();
    text_column->set_margin_left(16, Unit::Dp);
    text_column->set_padding_top(8, Unit::Dp);
    text_column->set_padding_bottom(8, Unit::Dp);
    text_column->set_max_height(120, Unit::Dp);
    text_column->set_overflow_y(Overflow::Hidden);
    name_label = context.create_element<Label>(text_column, LabelStyle::Large);
    description_label = context.create_element<Label>(text_column, LabelStyle::Normal);
    description_label->set_margin_top(4, Unit::Dp);
    description_label->set_color(kTextDim);

    checked_style.set_border_color(kBorderSolid);
    checked_style.set_color(kWhite);
    checked_style.set_background_color(kWhiteA20);
    hover_style.set_border_color(kBorderHard);
    checked_hover_style.set_border_color(kText);
    focus_style.set_border_color(kSecondaryA80);
    add_style(&checked_style, "checked");
    add_style(&hover_style, "hover");
    // Applies only while both states are on, so a selected row under the pointer gets the kText
    // border rather than the checked or hover one.
    add_style_for_states(&checked_hover_style, {"checked", "hover"});
    add_style(&focus_style, "focus");
}

// A focused row pulses: its text takes the pulsing colour on every frame.
void ModEntryView::process_event(const Event& event)
{
    // Once focus is off no further update is queued, which ends the pulse loop.
    if (event.type != EventType::Update || !is_style_enabled("focus"))
        return;
    focus_style.set_color(get_pulse_color(750));
    apply_styles();
    queue_update();
}

void ModEntryView::set_mod_details(const tivra::mods::ModDetails& details)
{
    name_label->set_text(details.display_name);
    description_label->set_text(details.short_description);
}

void ModEntryView::set_mod_thumbnail(const std::string& source) { thumbnail->set_src(source); }
// A disabled mod's row is drawn at half opacity; 1.0 restores it.
void ModEntryView::set_mod_enabled(bool enabled) { set_opacity(enabled ? 1.f : 0.5f); }
void ModEntryView::set_selected(bool selected) { set_style_enabled("checked", selected); }
void ModEntryView::set_focused(bool focused) { set_style_enabled("focus", focused); }

ModEntryButton::ModEntryButton(ResourceId id, Element* parent, uint32_t index_)
    : Element(id, parent,
          event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) | event_bit(EventType::Drag),
          "div", false),
      index(index_)
{
    set_drag(Drag::Drag);
    enable_focus();
    view = get_current_context().create_element<ModEntryView>(this);
}

// Clicking a row focuses it, and focus selects it.
void ModEntryButton::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.data).active;
        if (selected)
            selected(index);
        set_focused(active);
        break;
    }
    case EventType::Hover:
        // The hover look lives on the inner view, whose styles carry the states.
        view->set_style_enabled("hover", std::get<EventHover>(event.data).active);
        break;
    case EventType::Drag:
        if (dragged)
            dragged(index, std::get<EventDrag>(event.data));
        break;
    default:
        break;
    }
}

// The selected row is where navigation enters the list.
void ModEntryButton::set_selected(bool is_selected)
{
    view->set_selected(is_selected);
    set_as_primary_focus(is_selected);
}

void ModEntryButton::set_focused(bool focused)
{
    view->set_focused(focused);
    // Queues an update so the view's pulse starts; the view stops re-queuing on its own once focus
    // is off.
    view->queue_update();
    if (focused)
        scroll_into_view(false);
}

ModEntrySpacer::ModEntrySpacer(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false)
{
    set_border_width(theme::border_width, Unit::Dp);
    // A border of fixed width that is only recoloured, so highlighting never changes the spacer's
    // size.
    set_border_color(kTransparent);
}

void ModEntrySpacer::set_target_height(float height, bool animate)
{
    target_height = height;
    // Without animation the height jumps straight to the target; with it, the clock is reset so
    // the first step measures time from now.
    if (!animate) {
        current_height = height;
        set_height(height, Unit::Dp);
        return;
    }
    last_step_time = sorvane::time_since_start();
    step_height();
}

void ModEntrySpacer::set_highlighted(bool on)
{
    highlighted = on;
    if (on) {
        set_border_color(kPrimaryL);
        set_background_color(kPrimaryL, 63);
    } else {
        set_border_color(kTransparent);
        set_background_color(kTransparent);
    }
}

void ModEntrySpacer::step_height()
{
    // Within 0.01 dp the height snaps to the target and no update is queued, ending the animation;
    // otherwise another update step follows.
    if (std::fabs(target_height - current_height) < 0.01f) {
        current_height = target_height;
        set_height(current_height, Unit::Dp);
        return;
    }
    queue_update();
}

void ModEntrySpacer::process_event(const Event& event)
{
    if (event.type != EventType::Update)
        return;
    const int64_t now = sorvane::time_since_start();
    // Elapsed time, the division by 1e9 turning nanoseconds into seconds and the clamp at 0
    // keeping a step from running backwards; at 16 ms a step is 1000 × 0.016 = 16 dp, so a 128 dp
    // gap opens in 8 such frames.
    const float dt = std::max(0.f, static_cast<float>(now - last_step_time) / 1e9f);
    last_step_time = now;
    const float step = kSpacerSpeed * dt;
    // min and max stop the height at the target instead of overshooting it.
    current_height = current_height < target_height ? std::min(target_height, current_height + step)
                                                    : std::max(target_height, current_height - step);
    set_height(current_height, Unit::Dp);
    step_height();
}

} // namespace tivraui
