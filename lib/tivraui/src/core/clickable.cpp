/*
 * Turns an element into a pointer target that forwards clicks, left-button presses and drag steps
 * to registered callbacks. The constructor subscribes to the events it handles, adding drag events
 * only when draggable. process_event fans each event out to every callback in the matching list
 * while the element is enabled. Hover toggles the hover style, and enable changes go through
 * show_enabled_state.
 */
#include "tivraui/clickable.h"

#include "tivraui/button.h"

namespace tivraui {

namespace {

constexpr uint32_t kPointerEvents =
    event_bit(EventType::Click) | event_bit(EventType::Hover) | event_bit(EventType::Enable) | event_bit(EventType::MouseButton);

} // namespace

Clickable::Clickable(ResourceId id, Element* parent, bool draggable)
    : Element(id, parent, draggable ? kPointerEvents | event_bit(EventType::Drag) : kPointerEvents | 1u, "div", false)
{
    set_cursor(Cursor::Pointer);
    if (draggable)
        set_drag(Drag::Drag);
}

void Clickable::add_clicked_callback(std::function<void(float, float)> callback) { clicked_callbacks.push_back(std::move(callback)); }

void Clickable::add_pressed_callback(std::function<void(float, float)> callback) { pressed_callbacks.push_back(std::move(callback)); }

void Clickable::add_dragged_callback(std::function<void(float, float, DragPhase)> callback)
{
    dragged_callbacks.push_back(std::move(callback));
}

// Click, press and drag callbacks run in registration order. They are skipped while disabled, so a
// disabled clickable still receives these events but reports nothing.
void Clickable::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Click:
        if (is_enabled()) {
            const auto& click = std::get<EventClick>(event.data);
            for (const auto& callback : clicked_callbacks)
                callback(click.x, click.y);
        }
        break;
    case EventType::MouseButton:
        // Only a left-button press counts; releases and other buttons fall through to the break.
        if (const auto& press = std::get<EventMouseButton>(event.data); is_enabled() && press.pressed && press.button == MouseButton::Left)
            for (const auto& callback : pressed_callbacks)
                callback(press.x, press.y);
        break;
    case EventType::Drag:
        if (is_enabled()) {
            const auto& drag = std::get<EventDrag>(event.data);
            for (const auto& callback : dragged_callbacks)
                callback(drag.x, drag.y, drag.phase);
        }
        break;
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.data).active && is_enabled()); break;
    case EventType::Enable: show_enabled_state(*this, std::get<EventEnable>(event.data).active); break;
    default: break;
    }
}

} // namespace tivraui
