/*
 * Builds a themed dropdown on top of the library's select control. The constructor moves the
 * select into a wrapper div that also holds a focus ring and a caret icon. It styles the library's
 * box and value children and hides the library arrow, then `build_options` creates one `Option`
 * per entry and marks the one whose value equals the initial value. `process_event` matches each
 * Text event's value against `options`, which is index-aligned with `option_elements`, marks the
 * match active, records `selected_index` and runs the change callbacks. Each handled Update
 * retries `refresh_shown_value`, turns the caret to follow the open state and queues the next
 * Update.
 */
#include "tivraui/select.h"

#include <cstdio>

#include "rmlite/ElementFormControlSelect.h"

#include "tivraui/button.h"
#include "tivraui/label.h"

namespace tivraui {

namespace {

// Events delivered to each option; the select also takes Text, which carries the value the user
// has just chosen.
constexpr uint32_t kOptionEvents =
    event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) | event_bit(EventType::Enable);
constexpr uint32_t kSelectEvents = kOptionEvents | event_bit(EventType::Text);

} // namespace

// The entry is kept by value, and its value becomes the element's input text, so a choice is later
// identified by value rather than by the shown text.
Option::Option(ResourceId id, Element* parent, const SelectOption& entry) : Element(id, parent, kOptionEvents, "option", false), option(entry)
{
    set_input_text(option.value);
    set_position(Position::Relative);
    // The label is created first, so it is child 0; `refresh_shown_value` reads the chosen
    // option's first child and relies on this order.
    Label* label = get_current_context().create_element<Label>(this, option.text, 6u);
    label->set_padding_left(8, Unit::Dp);
    set_border_left_width(4, Unit::Dp);
    set_border_left_color(64u);
    set_color(9u);
    set_padding(12, Unit::Dp);
    set_height_auto();
    set_width_auto();
    set_overflow(Overflow::Hidden);
    set_min_width(128, Unit::Dp);
    set_typography(6);
    set_background_color(64u);
    set_cursor(Cursor::Pointer);
    // Hover and focus share one look.
    for (Style* style : {&hover_style, &focus_style}) {
        style->set_color(8u);
        style->set_background_color(60u);
        style->set_border_left_color(60u);
    }
    // When disabled, the text is drawn at alpha 128 and the pointer cursor is removed.
    disabled_style.set_color(9u, 128);
    disabled_style.set_background_color(64u);
    disabled_style.set_border_left_color(64u);
    disabled_style.set_cursor(Cursor::None);
    active_style.set_border_left_color(17u);
    active_style.set_color(17u);
    // Each style is registered under the state name that `set_style_enabled` later toggles.
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style(&active_style, "active");
}

void Option::set_active(bool is_active)
{
    // Only the "active" style reflects this flag; the select clears or sets it on every option
    // each time a value is chosen.
    active = is_active;
    set_style_enabled("active", active);
}

void Option::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Focus: set_style_enabled("focus", std::get<EventFocus>(event.data).active); break;
    case EventType::Hover:
        std::printf("Option hovered: %s\n", option.text.c_str());
        // The hover look is applied only while enabled, so a disabled option keeps its disabled
        // style under the pointer.
        set_style_enabled("hover", std::get<EventHover>(event.data).active && is_enabled());
        break;
    case EventType::Enable: show_enabled_state(*this, std::get<EventEnable>(event.data).active); break;
    default: break;
    }
}

Select::Select(ResourceId id, Element* parent_element, std::vector<SelectOption> entries, std::string initial)
    : Element(id, parent_element, kSelectEvents, "select", false), initial_value(std::move(initial)), options(std::move(entries))
{
    const float bw = theme::border_width;
    const ContextId context = get_current_context();
    // The wrapper takes the select's place and carries the focus ring and the caret.
    wrapper = context.create_element<Element>(parent_element, 0u, std::string_view("div"), false);
    set_parent(wrapper);
    wrapper->set_display(Display::Block);
    wrapper->set_height(48, Unit::Dp);
    wrapper->set_width(100, Unit::Percent);
    wrapper->set_position(Position::Relative);
    FocusBorder* ring = context.create_element<FocusBorder>(wrapper, true);
    // The ring's radius is the select's radius plus four border widths, so its corners stay
    // concentric outside the border.
    ring->set_border_radius(4 * bw + theme::border_radius_medium, Unit::Dp);

    set_display(Display::Block);
    set_text_align(TextAlign::Left);
    set_position(Position::Relative);
    set_padding_left(16, Unit::Dp);
    set_padding_right(16, Unit::Dp);
    set_height(48, Unit::Dp);
    set_width(100, Unit::Percent);
    set_min_width(192, Unit::Dp);
    set_border_width(bw, Unit::Dp);
    set_border_radius(theme::border_radius_medium, Unit::Dp);
    set_border_color(62u);
    set_typography(7);
    enable_focus();
    set_color(7u);
    set_background_color(64u);
    set_cursor(Cursor::Pointer);
    for (NavDirection direction : {NavDirection::Up, NavDirection::Right, NavDirection::Down, NavDirection::Left})
        set_nav_auto(direction);

    hover_style.set_color(8u);
    hover_style.set_background_color(60u);
    hover_style.set_border_color(62u);
    focus_style.set_color(8u);
    focus_style.set_background_color(60u);
    focus_style.set_border_color(63u);
    // Hover plus disabled gets the same look as plain disabled, so hovering a disabled select
    // shows no hover colours; the border keeps a quarter of the theme colour's alpha.
    for (Style* style : {&disabled_style, &hover_disabled_style}) {
        style->set_color(9u, 128);
        style->set_background_color(64u);
        style->set_border_color(62u, theme::get_color(62)->a / 4);
        style->set_cursor(Cursor::None);
    }

    // These children belong to the library control; styling them changes its dropdown box and
    // shown value.
    Element box = get_select_child_by_tag("selectbox");
    box.set_margin_top(4, Unit::Dp);
    box.set_width_auto();
    box.set_padding_top(8, Unit::Dp);
    box.set_padding_bottom(8, Unit::Dp);
    box.set_background_color(2u);
    box.set_border_width(bw, Unit::Dp);
    box.set_border_radius(theme::border_radius_small, Unit::Dp);
    box.set_border_color(57u);
    Element value = get_select_child_by_tag("selectvalue");
    value.set_display(Display::Block);
    value.set_position(Position::Absolute);
    // Top 50% plus a −50% translate of the element's own height centres the value text vertically.
    value.set_top(50, Unit::Percent);
    value.set_left(16, Unit::Dp);
    value.set_width_auto();
    value.set_height_auto();
    value.set_translate_2d(0, -50, Unit::Percent);
    get_select_child_by_tag("selectarrow").set_display(Display::None);

    // The caret is created afterwards under the wrapper, so the `clear_children` call in
    // `build_options` cannot remove it.
    build_options();

    caret = context.create_element<Svg>(wrapper, "icons/Caret.svg");
    caret->set_display(Display::Block);
    caret->set_position(Position::Absolute);
    caret->set_top(50, Unit::Percent);
    caret->set_right(16, Unit::Dp);
    caret->set_translate_2d(0, -50, Unit::Percent);
    caret->set_width(24, Unit::Dp);
    caret->set_height(24, Unit::Dp);
    caret->set_color(9u);
    // Clicks on the caret reach the select beneath.
    caret->set_pointer_events(PointerEvents::None);

    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style_for_states(&hover_disabled_style, {"hover", "disabled"});
    // The wrapper's focus style is switched from the select's Focus event, because the wrapper
    // gets no focus of its own.
    wrapper->add_style(&wrapper_focus_style, "focus");
}

void Select::add_change_callback(std::function<void(const SelectOption&, int)> callback)
{
    change_callbacks.push_back(std::move(callback));
}

// Clearing both the children and `option_elements` keeps index i of `option_elements` paired with
// `options[i]`. An empty initial value marks nothing. If several entries share the initial value,
// each of them is marked active and `selected_index` ends at the last one.
void Select::build_options()
{
    clear_children();
    option_elements.clear();
    const ContextId context = get_current_context();
    for (size_t i = 0; i < options.size(); ++i) {
        Option* option = context.create_element<Option>(this, options[i]);
        option_elements.push_back(option);
        if (!initial_value.empty() && initial_value == options[i].value) {
            set_select_value(initial_value);
            selected_index = int(i);
            option->set_active(true);
        }
    }
}

// The library copies the chosen entry's text when it is chosen; the entries' labels get their texts
// after the first update, so the initial choice is shown again once they have them.
void Select::refresh_shown_value()
{
    if (!shown_value_stale)
        return;
    // `element` is treated as the library's select control; the cast is unchecked.
    auto* library = static_cast<Rml::ElementFormControlSelect*>(element);
    // With no valid selection, `chosen` is null and the method returns with the flag still set, so
    // the next Update tries again.
    Rml::Element* chosen = library->GetOption(library->GetSelection());
    Rml::Element* label = chosen ? chosen->GetChild(0) : nullptr;
    if (!label || label->GetInnerRML().empty())
        return;
    // Setting the same selection again makes the library copy the now-filled label text into the
    // shown value.
    library->SetSelection(library->GetSelection());
    shown_value_stale = false;
}

void Select::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.data).active;
        set_style_enabled("focus", active);
        // The focus state is mirrored on the wrapper, which carries the focus ring.
        wrapper->set_style_enabled("focus", active);
        break;
    }
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.data).active && is_enabled()); break;
    case EventType::Enable: show_enabled_state(*this, std::get<EventEnable>(event.data).active); break;
    case EventType::Text: {
        const std::string& value = std::get<EventText>(event.data).text;
        // Iterating only up to the shorter list keeps indexing valid even if the two lists differ
        // in size.
        const size_t count = std::min(option_elements.size(), options.size());
        int matched = -1;
        // Every option is reset, so a value that matches no entry clears all active marks while
        // `selected_index` keeps its old value and no callback runs.
        for (size_t i = 0; i < count; ++i) {
            const bool match = options[i].value == value;
            option_elements[i]->set_active(match);
            if (match)
                matched = int(i);
        }
        if (matched >= 0) {
            selected_index = matched;
            // Callbacks run in the order they were added and receive the entry and its index.
            for (const auto& callback : change_callbacks)
                callback(options[size_t(matched)], matched);
        }
        break;
    }
    case EventType::Update: {
        refresh_shown_value();
        // The "checked" pseudo-class on the value child serves as the open flag. The caret is
        // turned only when the flag changes: 180 degrees when open, 0 when closed.
        const bool now_open = get_select_child_by_tag("selectvalue").is_pseudo_class_set("checked");
        if (now_open != open) {
            open = now_open;
            caret->set_rotation(open ? 180.f : 0.f);
        }
        // Queuing another update keeps the shown-value retry and the open-state check running on
        // every update.
        queue_update();
        break;
    }
    default: break;
    }
}

} // namespace tivraui
