// Library events of an element turned into frontend events, and their delivery to mod callbacks and
// the element's own handler.
#include <algorithm>

#include "rmlite/ElementDocument.h"
#include "rmlite/Input.h"
#include "tivraui/document.h"
#include "tivraui/element.h"

namespace tivraui {

namespace {

// Null until set_ui_callback_sink is called; while null, queue_ui_callback drops every callback.
UICallbackSink g_callback_sink = nullptr;

struct Listened {
    EventType type;
    // Unused name slots stay null and set_events_enabled skips them.
    const char* events[3];
};

// Navigate and MenuAction are absent; both come from the keydown listener.
constexpr Listened kListened[] = {
    {EventType::Click, {"click"}},
    {EventType::Focus, {"focus", "blur"}},
    {EventType::Hover, {"mouseover", "mouseout"}},
    {EventType::Drag, {"drag", "dragstart", "dragend"}},
    {EventType::Text, {"change"}},
    {EventType::MouseButton, {"mousedown", "mouseup"}},
};

// Re-binds the thread to the context of the event's target for one dispatch, then restores it.
class DispatchBinding {
public:
    // Closes whatever context the thread had open, remembered in previous_, then opens the target
    // document's context only if it was not already open. opened_ records whether the destructor
    // must close it. A target without a document leaves the null context.
    explicit DispatchBinding(Rml::Element* target) : previous_(try_close_current_context())
    {
        Rml::ElementDocument* document = target ? target->GetOwnerDocument() : nullptr;
        context_ = document ? get_context_from_document(document) : kNullContext;
        opened_ = context_ != kNullContext && context_.open_if_not_already();
    }
    ~DispatchBinding()
    {
        if (opened_)
            context_.close();
        if (previous_ != kNullContext)
            previous_.open();
    }
    DispatchBinding(const DispatchBinding&) = delete;
    DispatchBinding& operator=(const DispatchBinding&) = delete;
    ContextId context() const { return context_; }

private:
    ContextId previous_;
    ContextId context_ = kNullContext;
    bool opened_ = false;
};

} // namespace

void set_ui_callback_sink(UICallbackSink sink) { g_callback_sink = sink; }

void queue_ui_callback(ResourceId resource, const Event& event, const UICallback& callback)
{
    if (g_callback_sink)
        g_callback_sink(resource, event, callback);
}

// The mask is kept so ProcessEvent and update_disabled can check it; one keydown listener serves
// both Navigate and MenuAction.
void Element::set_events_enabled(uint32_t mask)
{
    events_mask = mask;
    for (const Listened& l : kListened)
        if (mask & event_bit(l.type))
            for (const char* name : l.events)
                if (name)
                    element->AddEventListener(name, this);
    if (mask & (event_bit(EventType::Navigate) | event_bit(EventType::MenuAction)))
        element->AddEventListener("keydown", this);
}

// Callbacks are queued first, then this element's own handler runs synchronously.
void Element::dispatch_event(const Event& event)
{
    for (const UICallback& callback : callbacks)
        queue_ui_callback(resource_id, event, callback);
    process_event(event);
}

void Element::ProcessEvent(Rml::Event& event)
{
    DispatchBinding binding(event.GetTargetElement());
    auto mouse = [&event]() { return std::pair{event.GetParameter<float>("mouse_x", 0.f), event.GetParameter<float>("mouse_y", 0.f)}; };
    const Rml::EventId id = event.GetId();
    // This first switch runs in every event phase, so clicks, buttons, drags and keys bubbling up
    // from descendants are reported by this element too.
    switch (id) {
    case Rml::EventId::Mousedown:
    case Rml::EventId::Mouseup: {
        // A missing button parameter defaults to 3, and min plus the range check drop it along
        // with unknown and negative values; button 5 becomes 3 and is dropped.
        const int button = std::min(event.GetParameter<int>("button", 3), 3);
        if (button >= 0 && button < 3) {
            const auto [x, y] = mouse();
            dispatch_event(Event::mouse_button(x, y, MouseButton(button), id == Rml::EventId::Mousedown));
        }
        break;
    }
    case Rml::EventId::Click: {
        const auto [x, y] = mouse();
        dispatch_event(Event::click(x, y));
        break;
    }
    case Rml::EventId::Drag: {
        const auto [x, y] = mouse();
        dispatch_event(Event::drag(x, y, DragPhase::Move));
        break;
    }
    case Rml::EventId::Keydown: {
        const int key = event.GetParameter<int>("key_identifier", 0);
        if (events_mask & event_bit(EventType::Navigate)) {
            // A true return breaks out of the outer switch, skipping both the arrow mapping and
            // the menu action check.
            if (handle_navigation_key(event))
                break;
            switch (key) {
            case Rml::Input::KI_LEFT: dispatch_event(Event::navigate(NavDirection::Left)); break;
            case Rml::Input::KI_UP: dispatch_event(Event::navigate(NavDirection::Up)); break;
            case Rml::Input::KI_RIGHT: dispatch_event(Event::navigate(NavDirection::Right)); break;
            case Rml::Input::KI_DOWN: dispatch_event(Event::navigate(NavDirection::Down)); break;
            default: break;
            }
        }
        // A key can yield both a navigate and a menu action event.
        if (events_mask & event_bit(EventType::MenuAction)) {
            const MenuAction action = get_menu_action_for_key(key);
            if (action != MenuAction::None)
                dispatch_event(Event::menu_action(action));
        }
        break;
    }
    default: break;
    }

    // Hover, focus, drag start and end, and change are reported only when this element is the
    // target, not while bubbling.
    if (event.GetPhase() != Rml::EventPhase::Target)
        return;
    // A target without a context gets no root, so hover and focus are not forwarded.
    Document* root = binding.context() != kNullContext ? binding.context().get_root_element() : nullptr;
    switch (id) {
    case Rml::EventId::Mouseover:
        dispatch_event(Event::hover(true));
        if (root)
            root->on_element_hovered(this);
        break;
    case Rml::EventId::Mouseout: dispatch_event(Event::hover(false)); break;
    case Rml::EventId::Focus:
        dispatch_event(Event::focus(true));
        // The root focusing itself does not request a focus record.
        if (root && root != this)
            root->request_focus_record();
        break;
    case Rml::EventId::Blur: dispatch_event(Event::focus(false)); break;
    case Rml::EventId::Dragstart:
    case Rml::EventId::Dragend: {
        const auto [x, y] = mouse();
        dispatch_event(Event::drag(x, y, id == Rml::EventId::Dragstart ? DragPhase::Start : DragPhase::End));
        break;
    }
    case Rml::EventId::Change:
        // Needs the Text bit and a value attribute; otherwise the change is ignored.
        if (events_mask & event_bit(EventType::Text))
            if (const Rml::Variant* value = element->GetAttribute("value"))
                dispatch_event(Event::text(value->Get<Rml::String>()));
        break;
    default: break;
    }
}

} // namespace tivraui
