/*
 * Implements a horizontal row of text options with exactly one checked while at least one option
 * exists. Radio owns the RadioOption children in index order and links each to its neighbours for
 * left and right navigation. Option clicks and focus changes come back through callbacks into
 * set_index_internal and the Radio's own listeners. Navigation settings made on the Radio are
 * copied to the options on the matching edge, so the row moves as one control.
 */
#include "tivraui/radio.h"

#include "tivraui/button.h"

namespace tivraui {

namespace {

// Options need pointer, focus, enable and update events; the Radio itself only handles focus and
// enable, and also registers for update.
constexpr uint32_t kOptionEvents = event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                                   event_bit(EventType::Enable) | event_bit(EventType::Update) | event_bit(EventType::MouseButton);
constexpr uint32_t kRadioEvents = event_bit(EventType::Focus) | event_bit(EventType::Enable) | event_bit(EventType::Update);

} // namespace

RadioOption::RadioOption(ResourceId id, Element* parent, std::string_view text, uint32_t option_index)
    : Element(id, parent, kOptionEvents, "label", true), index(option_index)
{
    enable_focus();
    set_text(text);
    set_cursor(Cursor::Pointer);
    set_typography(5);
    set_border_color(7u, 0);
    set_border_bottom_width(theme::border_width, Unit::Dp);
    set_color(10u, -1);
    set_padding_top(8, Unit::Dp);
    // The bottom padding gives up the border's width so that, counting the underline, the text has
    // 8 dp above and below.
    set_padding_bottom(8 - theme::border_width, Unit::Dp);
    set_text_transform(TextTransform::Uppercase);
    set_height_auto();
    set_opacity(1.f);
    hover_style.set_color(78u, -1);
    checked_style.set_color(73u, -1);
    checked_style.set_border_color(7u, -1);
    focus_style.set_border_color(31u, -1);
    disabled_style.set_color(10u, -1);
    disabled_style.set_opacity(0.5f);
    disabled_style.set_cursor(Cursor::None);
    add_style(&hover_style, "hover");
    add_style(&checked_style, "checked");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
}

void RadioOption::set_checked(bool checked)
{
    set_style_enabled("checked", checked);
    set_as_primary_focus(checked);
}

void RadioOption::process_event(const Event& event)
{
    switch (event.type) {
    // A click only reports the option's index; the Radio decides what checking it means.
    case EventType::Click: selected_callback(index); break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.data).active;
        set_style_enabled("focus", active);
        // Gaining focus queues the first update, which starts the pulse loop below.
        if (active)
            queue_update();
        if (focus_callback)
            focus_callback(active);
        break;
    }
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.data).active); break;
    case EventType::Enable: show_enabled_state(*this, std::get<EventEnable>(event.data).active); break;
    case EventType::Update:
        // Each update re-queues the next one, so the focus colour animates for as long as focus
        // stays; once focus leaves, the loop stops by itself.
        if (is_style_enabled("focus")) {
            focus_style.set_color(get_pulse_color(750));
            apply_styles();
            queue_update();
        }
        break;
    default: break;
    }
}

Radio::Radio(ResourceId id, Element* parent) : Element(id, parent, kRadioEvents, "div", false)
{
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_justify_content(JustifyContent::FlexStart);
    set_gap(24, Unit::Dp);
    set_align_items(AlignItems::FlexStart);
    set_as_navigation_container(NavigationType::Horizontal);
}

void Radio::add_option(std::string_view text)
{
    // An option's index is its position at insertion, so indices stay correct only while options
    // are appended and never removed or reordered.
    const uint32_t option_index = uint32_t(options.size());
    RadioOption* option = get_current_context().create_element<RadioOption>(this, text, option_index);
    // A click both moves focus to the option and selects it, notifying listeners when the index
    // changes.
    option->set_selected_callback([this](uint32_t i) {
        options[i]->focus();
        select_index(i);
    });
    option->set_focus_callback([this](bool active) {
        if (focus_callback)
            focus_callback(active);
    });
    options.push_back(option);
    // The first option is checked at once, forced and without notifying listeners, so a radio with
    // options always shows a selection.
    if (option_index == 0) {
        set_index_internal(0, true, false);
    } else {
        // Each new option is chained to the one before it, which gives left and right navigation
        // along the row.
        options[option_index - 1]->set_nav(NavDirection::Right, option);
        option->set_nav(NavDirection::Left, options[option_index - 1]);
    }
}

void Radio::set_index_internal(uint32_t new_index, bool force, bool notify)
{
    // force reapplies the checked state even when the index is unchanged, which the first
    // add_option needs.
    if (new_index == index && !force)
        return;
    if (index < options.size())
        options[index]->set_checked(false);
    if (new_index < options.size())
        options[new_index]->set_checked(true);
    // An index out of range is still stored but leaves nothing checked: with 3 options, setting 5
    // unchecks the current option and checks none.
    index = new_index;
    // Listeners hear only about real changes or forced ones that ask to notify.
    if (notify)
        for (const auto& callback : index_changed_callbacks)
            callback(new_index);
}

void Radio::set_input_value(const InputValue& value)
{
    // Floating values are truncated toward zero, so 2.7 selects index 2; any other value type is
    // ignored.
    if (const auto* u = std::get_if<uint32_t>(&value))
        set_index(*u);
    else if (const auto* f = std::get_if<float>(&value))
        set_index(uint32_t(*f));
    else if (const auto* d = std::get_if<double>(&value))
        set_index(uint32_t(*d));
}

void Radio::add_index_changed_callback(std::function<void(uint32_t)> callback) { index_changed_callbacks.push_back(std::move(callback)); }

void Radio::set_focus_callback(std::function<void(bool)> callback) { focus_callback = std::move(callback); }

// Applies a navigation setting to the Radio and to the options on that edge: every option for up
// and down, the last one for right and the first for left.
template <typename Fn>
void Radio::nav_options(NavDirection direction, Fn&& apply)
{
    apply(static_cast<Element*>(this));
    if (options.empty())
        return;
    if (direction == NavDirection::Up || direction == NavDirection::Down)
        for (RadioOption* option : options)
            apply(option);
    else
        apply(direction == NavDirection::Right ? options.back() : options.front());
}

void Radio::set_nav_auto(NavDirection direction)
{
    // The Radio's own call goes to Element's version, so this override does not call itself.
    nav_options(direction, [&](Element* e) { e == this ? Element::set_nav_auto(direction) : e->set_nav_auto(direction); });
}

void Radio::set_nav_none(NavDirection direction)
{
    nav_options(direction, [&](Element* e) { e == this ? Element::set_nav_none(direction) : e->set_nav_none(direction); });
}

void Radio::set_nav(NavDirection direction, Element* target)
{
    nav_options(direction, [&](Element* e) { e == this ? Element::set_nav(direction, target) : e->set_nav(direction, target); });
}

void Radio::set_nav_manual(NavDirection direction, const std::string& target)
{
    nav_options(direction, [&](Element* e) { e == this ? Element::set_nav_manual(direction, target) : e->set_nav_manual(direction, target); });
}

void Radio::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Enable:
        for (RadioOption* option : options)
            option->set_enabled(std::get<EventEnable>(event.data).active);
        break;
    case EventType::Focus:
        // Focus on the row is reported to listeners only when it has options.
        if (!options.empty() && focus_callback)
            focus_callback(std::get<EventFocus>(event.data).active);
        break;
    default: break;
    }
}

} // namespace tivraui
