// Frontend events: the small fixed vocabulary that elements and mod callbacks receive.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "tivraui/style.h"

namespace tivraui {

enum class EventType : uint32_t { None, Click, Focus, Hover, Enable, Drag, Text, Update, Navigate, MouseButton, MenuAction, Count };
enum class DragPhase : uint32_t { None, Start, Move, End };
enum class MouseButton : uint32_t { Left, Right, Middle, Count };
enum class MenuAction : uint32_t { None, Accept, Apply, Back, Toggle, TabLeft, TabRight };

constexpr uint32_t event_bit(EventType type) { return 1u << uint32_t(type); }

struct EventClick {
    float x, y;
};
struct EventFocus {
    bool active;
};
struct EventHover {
    bool active;
};
struct EventEnable {
    bool active;
};
struct EventDrag {
    float x, y;
    DragPhase phase;
};
struct EventText {
    std::string text;
};
struct EventNavigate {
    NavDirection direction;
};
struct EventMouseButton {
    float x, y;
    MouseButton button;
    bool pressed;
};
struct EventMenuAction {
    MenuAction action;
};

struct Event {
    EventType type = EventType::None;
    std::variant<EventClick, EventFocus, EventHover, EventEnable, EventDrag, EventText, EventNavigate, EventMouseButton,
        EventMenuAction, std::monostate>
        data = std::monostate{};

    static Event click(float x, float y) { return {EventType::Click, EventClick{x, y}}; }
    static Event focus(bool active) { return {EventType::Focus, EventFocus{active}}; }
    static Event hover(bool active) { return {EventType::Hover, EventHover{active}}; }
    static Event enable(bool active) { return {EventType::Enable, EventEnable{active}}; }
    static Event drag(float x, float y, DragPhase phase) { return {EventType::Drag, EventDrag{x, y, phase}}; }
    static Event text(std::string text) { return {EventType::Text, EventText{std::move(text)}}; }
    static Event update() { return {EventType::Update, std::monostate{}}; }
    static Event navigate(NavDirection direction) { return {EventType::Navigate, EventNavigate{direction}}; }
    static Event mouse_button(float x, float y, MouseButton button, bool pressed)
    {
        return {EventType::MouseButton, EventMouseButton{x, y, button, pressed}};
    }
    static Event menu_action(MenuAction action) { return {EventType::MenuAction, EventMenuAction{action}}; }
};

// A mod's callback on an element; run later on the game thread.
struct UICallback {
    ContextId context;
    uint32_t callback;
    uint32_t userdata;
};

// Hands a mod callback with its event to the game thread. The mod layer installs the sink; without one
// callbacks are dropped.
using UICallbackSink = void (*)(ResourceId resource, const Event& event, const UICallback& callback);
void set_ui_callback_sink(UICallbackSink sink);
void queue_ui_callback(ResourceId resource, const Event& event, const UICallback& callback);

// The menu action of a library key identifier, None when the key has none.
MenuAction get_menu_action_for_key(int key_identifier);

} // namespace tivraui
