/*
 * A one-line text field built on an "input" element, and a Span text element. TextInput keeps its
 * own copy of the text: Text events overwrite it and pass it to every registered callback in
 * order, while set_text pushes a value into the element without calling them. Focus events switch
 * on or off a "focus" style with a different border color and call the single focus callback.
 */
#include "tivraui/text_input.h"

namespace tivraui {

TextInput::TextInput(ResourceId id, Element* parent, bool text_visible)
    : Element(id, parent, event_bit(EventType::Focus) | event_bit(EventType::Text), "input", false)
{
    // Switches the element to a password input, so its contents are masked.
    if (!text_visible)
        element->SetAttribute("type", Rml::String("password"));
    set_min_width(60, Unit::Dp);
    set_border_color(14u, -1);
    set_border_width(theme::border_width, Unit::Dp);
    // Padding is reduced by the border width so border plus padding stays 8 dp; with a 1 dp border
    // the padding is 7 dp.
    set_padding(8 - theme::border_width, Unit::Dp);
    set_border_radius(theme::border_radius_small, Unit::Dp);
    set_focusable(true);
    set_nav_auto(NavDirection::Up);
    set_nav_auto(NavDirection::Down);
    set_tab_index_auto();
    focus_style.set_border_color(16u, -1);
    add_style(&focus_style, "focus");
}

void TextInput::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.data).active;
        // The callback runs before the focus style changes.
        if (focus_callback)
            focus_callback(active);
        set_style_enabled("focus", active);
        break;
    }
    case EventType::Text:
        // The stored text is replaced before any callback runs, so callbacks that read it see the
        // new value.
        text = std::get<EventText>(event.data).text;
        for (const auto& callback : text_changed_callbacks)
            callback(text);
        break;
    default: break;
    }
}

void TextInput::set_text(std::string_view new_text)
{
    // Updates the element directly; the text-changed callbacks are not called for programmatic
    // changes.
    text = new_text;
    set_input_text(text);
}

void TextInput::add_text_changed_callback(std::function<void(const std::string&)> callback)
{
    text_changed_callbacks.push_back(std::move(callback));
}

// A second call replaces the earlier callback.
void TextInput::set_focus_callback(std::function<void(bool)> callback) { focus_callback = std::move(callback); }

Span::Span(ResourceId id, Element* parent) : Element(id, parent, 0, "span", true) { set_font_style(FontStyle::Normal); }

Span::Span(ResourceId id, Element* parent, std::string_view text) : Span(id, parent) { Element::set_text(text); }

} // namespace tivraui
