// Small pieces the menus' elements share.
#pragma once

#include "tivraui/button.h"
#include "tivraui/element.h"

namespace tivraui::menus {

inline Element* make_div(ContextId context, Element* parent)
{
    return context.create_element<Element>(parent, 0u, std::string_view("div"), false);
}

// Follows a focus event in the "focus" state; a gained focus starts the pulse's updates.
inline void track_focus(Element& element, const Event& event)
{
    const bool active = std::get<EventFocus>(event.data).active;
    element.set_style_enabled("focus", active);
    if (active)
        element.queue_update();
}

// On each update while focused: the focus style's text takes the pulsing colour, and the next update
// is queued.
inline void pulse_while_focused(Element& element, Style& focus_style)
{
    if (!element.is_style_enabled("focus"))
        return;
    focus_style.set_color(get_pulse_color(750));
    element.apply_styles();
    element.queue_update();
}

} // namespace tivraui::menus
