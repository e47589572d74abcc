/*
 * Tab is a button element with a Label child and an absolutely positioned underline child. Its
 * hover, checked, focus and disabled styles are toggled from events, and a focused tab animates
 * its colour through repeated updates. TabSet is a horizontal flex row that keeps the Tab pointers
 * in order and tracks active_index. Each tab's click callback calls set_active_tab with
 * notification on, which reselects every tab and calls on_change. Hiding the active tab moves
 * selection to the next visible tab.
 */
#include "tivraui/tab_set.h"

#include "tivraui/button.h"
#include "tivraui/label.h"

namespace tivraui {

namespace {

// Event mask that subscribes a tab to click, focus, hover and enable events.
constexpr uint32_t kTabEvents =
    event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) | event_bit(EventType::Enable);
// Passed as theme colour indices through the index overload of set_background_color.
constexpr uint32_t kBorderSolid = 59, kTransparent = 64;

} // namespace

// set_visible(true) comes first so a new tab starts enabled, focusable and shown. The underline is
// pinned to the bottom and spans left to right at 2 dp high, and stays transparent until the tab
// is selected. Each state style is registered under the state name that set_style_enabled toggles
// in process_event.
Tab::Tab(ResourceId id, Element* parent, int tab_index, std::string_view text, std::function<void(int)> click)
    : Element(id, parent, kTabEvents, "button", false), index(tab_index), on_click(std::move(click))
{
    set_visible(true);
    set_position(Position::Relative);
    set_margin(0, Unit::Dp);
    set_padding_top(20, Unit::Dp);
    set_padding_bottom(20, Unit::Dp);
    set_padding_left(24, Unit::Dp);
    set_padding_right(24, Unit::Dp);
    set_focusable(true);
    set_tab_index_auto();
    set_cursor(Cursor::Pointer);
    set_color(10u);
    set_background_color(kTransparent);
    set_opacity(1.f);
    hover_style.set_color(78u);
    checked_style.set_color(73u);
    focus_style.set_color(78u);
    disabled_style.set_cursor(Cursor::None);
    disabled_style.set_color(9u);
    disabled_style.set_opacity(0.5f);
    const ContextId context = get_current_context();
    label = context.create_element<Label>(this, text, 2u);
    underline = context.create_element<Element>(this, 0u, std::string_view("div"), false);
    underline->set_display(Display::Block);
    underline->set_position(Position::Absolute);
    underline->set_height(2, Unit::Dp);
    underline->set_bottom(2, Unit::Dp);
    underline->set_left(0, Unit::Dp);
    underline->set_right(0, Unit::Dp);
    underline->set_background_color(kTransparent);
    add_style_for_states(&hover_style, {"hover"});
    add_style_for_states(&checked_style, {"checked"});
    add_style_for_states(&focus_style, {"focus"});
    add_style_for_states(&disabled_style, {"disabled"});
}

// A hidden tab is also disabled and made unfocusable, and it gives up primary focus so keyboard
// navigation does not stay on an element that is not shown.
void Tab::set_visible(bool v)
{
    visible = v;
    set_enabled(v);
    set_focusable(v);
    if (v) {
        set_display(Display::Block);
    } else {
        set_display(Display::None);
        set_as_primary_focus(false);
    }
}

// Selection drives primary focus, the checked style and the underline colour together.
void Tab::set_selected(bool v)
{
    selected = v;
    set_as_primary_focus(v);
    set_style_enabled("checked", v);
    underline->set_background_color(v ? kBorderSolid : kTransparent);
}

void Tab::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Click:
        if (on_click)
            on_click(index);
        break;
    case EventType::Focus: {
        // Gaining focus queues an update, which starts the pulse loop in the Update case.
        const bool active = std::get<EventFocus>(event.data).active;
        set_style_enabled("focus", active);
        if (active)
            queue_update();
        break;
    }
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.data).active); break;
    case EventType::Enable: {
        const bool on = std::get<EventEnable>(event.data).active;
        set_style_enabled("disabled", !on);
        // A tab shown again underlines only if it is the selected one.
        underline->set_background_color(on && selected ? kBorderSolid : kTransparent);
        break;
    }
    case EventType::Update:
        // The focused tab pulses; losing focus ends the updates.
        if (is_style_enabled("focus")) {
            const Color c = get_pulse_color(750);
            focus_style.set_color(c);
            if (selected)
                underline->set_background_color(c);
            else
                underline->set_background_color(kTransparent);
            // Reapplies styles because focus_style was just changed in place.
            apply_styles();
            queue_update();
        }
        break;
    default: break;
    }
}

TabSet::TabSet(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false)
{
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_justify_content(JustifyContent::FlexStart);
    set_align_items(AlignItems::Stretch);
    set_gap(0, Unit::Dp);
    set_as_navigation_container(NavigationType::Horizontal);
}

int TabSet::add_tab(std::string_view label)
{
    const int index = int(tabs.size());
    // Each tab's index is its position in tabs. The callback captures this and notifies, so a
    // click both reselects and calls on_change.
    Tab* tab = get_current_context().create_element<Tab>(this, index, label, [this](int clicked) { set_active_tab(clicked, true); });
    tabs.push_back(tab);
    // While no tab is active (active_index below 0), the first tab added becomes active; later
    // tabs start unselected.
    if (active_index < 0) {
        active_index = 0;
        tab->set_selected(true);
    } else {
        tab->set_selected(false);
    }
    return index;
}

void TabSet::set_active_tab(int index, bool notify)
{
    // An index past the end, or the current one, is ignored. A -1 from next_visible_index passes
    // this check, deselects every tab and reports -1 to on_change.
    if (index >= int(tabs.size()) || index == active_index)
        return;
    active_index = index;
    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->set_selected(int(i) == index);
    if (notify && on_change)
        on_change(index);
}

void TabSet::focus_active_tab()
{
    if (active_index >= 0 && active_index < int(tabs.size()))
        tabs[size_t(active_index)]->focus();
}

// Steps by delta and wraps at both ends. For example, with 3 tabs, from 2 and delta +1, the first
// step gives 3, which wraps to 0. Coming back to from means no other tab is visible, so from is
// returned only if it is visible itself; an empty set gives -1.
int TabSet::next_visible_index(int from, int delta) const
{
    const int count = int(tabs.size());
    if (count == 0)
        return -1;
    int i = from;
    // Every tab is looked at once at most.
    for (int looked = 0; looked < count; ++looked) {
        i += delta;
        if (i < 0)
            i = count - 1;
        else if (i >= count)
            i = 0;
        if (i == from)
            return tabs[size_t(from)]->is_visible() ? from : -1;
        if (tabs[size_t(i)]->is_visible())
            return i;
    }
    return -1;
}

void TabSet::set_tab_visible(int index, bool visible)
{
    if (index < 0 || index >= int(tabs.size()))
        return;
    tabs[size_t(index)]->set_visible(visible);
    // Hiding the active tab moves selection forward to the next visible tab and notifies
    // on_change; if none is visible, the index passed is -1.
    if (!visible && index == active_index)
        set_active_tab(next_visible_index(index, +1), true);
}

} // namespace tivraui
