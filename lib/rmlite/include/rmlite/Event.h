#pragma once
// Events sent through the element tree, their listeners and the registry of event types.

#include "Types.h"
#include "Variant.h"

namespace Rml {

class Element;

enum class EventId : uint16_t {
    Invalid = 0, Mousedown, Mousescroll, Mouseover, Mouseout, Focus, Blur, Keydown, Keyup, Textinput, Mouseup,
    Click, Dblclick, Load, Unload, Show, Hide, Mousemove, Dragmove, Drag, Dragstart, Dragover, Dragdrop, Dragout,
    Dragend, Handledrag, Resize, Scroll, Animationend, Transitionend, Change, Submit, Tabchange,
    NumDefinedIds, FirstCustomId = NumDefinedIds, MaxNumIds = 0xffff
};

enum class EventPhase { None, Capture = 1, Target = 2, Bubble = 4 };
enum class DefaultActionPhase { None, Target = int(EventPhase::Target),
    TargetAndBubble = int(EventPhase::Target) | int(EventPhase::Bubble) };

class Event {
public:
    Event(Element* target, EventId id, const String& type, const Dictionary& parameters, bool interruptible);

    EventPhase GetPhase() const { return phase_; }
    void SetPhase(EventPhase phase) { phase_ = phase; }
    Element* GetCurrentElement() const { return current_; }
    void SetCurrentElement(Element* element) { current_ = element; }
    Element* GetTargetElement() const { return target_; }
    const String& GetType() const { return type_; }
    EventId GetId() const { return id_; }

    // Stop after the current element's listeners; no effect on events that cannot be interrupted.
    void StopPropagation();
    // Stop before the next listener.
    void StopImmediatePropagation();
    bool IsInterruptible() const { return interruptible_; }
    bool IsPropagating() const { return propagating_; }
    bool IsImmediatePropagating() const { return immediate_propagating_; }

    bool operator==(const String& type) const { return type_ == type; }
    bool operator==(EventId id) const { return id_ == id; }

    template <typename T> T GetParameter(const String& key, const T& default_value) const
    {
        auto it = parameters_.find(key);
        return it == parameters_.end() ? default_value : it->second.Get<T>(default_value);
    }
    const Dictionary& GetParameters() const { return parameters_; }

private:
    Element* target_;
    Element* current_ = nullptr;
    EventId id_;
    String type_;
    Dictionary parameters_;
    EventPhase phase_ = EventPhase::None;
    bool interruptible_;
    bool propagating_ = true;
    bool immediate_propagating_ = true;
};

class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void ProcessEvent(Event& event) = 0;
    virtual void OnAttach(Element*) {}
    // The element was destroyed or the listener removed from it.
    virtual void OnDetach(Element*) {}
};

// Makes listeners for "on<event>" attributes in RML.
class EventListenerInstancer {
public:
    virtual ~EventListenerInstancer() = default;
    virtual EventListener* InstanceEventListener(const String& value, Element* element) = 0;
};

struct EventSpecification {
    EventId id = EventId::Invalid;
    String type;
    bool interruptible = true;
    bool bubbles = true;
    DefaultActionPhase default_action_phase = DefaultActionPhase::None;
};

// Registers a custom type, or changes the behaviour of a known one; returns its id.
EventId RegisterEventType(const String& type, bool interruptible, bool bubbles,
    DefaultActionPhase default_action_phase = DefaultActionPhase::None);

namespace EventSpecificationInterface {
// How an event type behaves; unknown types are registered as interruptible and bubbling.
const EventSpecification& GetOrInsert(const String& type);
const EventSpecification& Get(EventId id);
} // namespace EventSpecificationInterface

} // namespace Rml
