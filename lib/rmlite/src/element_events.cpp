// Listeners, dispatch through capture, target and bubble phases, default actions and focus requests.
#include <algorithm>

#include "core_state.h"
#include "rmlite/Context.h"
#include "rmlite/Element.h"
#include "rmlite/ElementDocument.h"

namespace Rml {

// Resolves the name through GetOrInsert, so an unknown event name is registered rather than
// rejected, then forwards to the id overload.
void Element::AddEventListener(const String& event, EventListener* listener, bool in_capture_phase)
{
    AddEventListener(EventSpecificationInterface::GetOrInsert(event).id, listener, in_capture_phase);
}

void Element::AddEventListener(EventId id, EventListener* listener, bool in_capture_phase)
{
    // Null listeners and invalid ids are ignored. Nothing checks for duplicates: adding the same
    // listener twice stores two entries and calls OnAttach twice.
    if (!listener || id == EventId::Invalid)
        return;
    // The last field is false because this listener came from code, so SetEventAttribute will
    // never replace it.
    listeners_.push_back({id, listener, in_capture_phase, false});
    listener->OnAttach(this);
}

void Element::RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase)
{
    RemoveEventListener(EventSpecificationInterface::GetOrInsert(event).id, listener, in_capture_phase);
}

void Element::RemoveEventListener(EventId id, EventListener* listener, bool in_capture_phase)
{
    // Only the first entry that matches id, listener and phase flag is removed, so a listener
    // added twice needs two removals. OnDetach runs only when an entry was found.
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const ListenerEntry& e) {
        return e.id == id && e.listener == listener && e.in_capture_phase == in_capture_phase;
    });
    if (it == listeners_.end())
        return;
    listeners_.erase(it);
    listener->OnDetach(this);
}

void Element::DetachAllListeners()
{
    // The list is moved out before anyone is notified, so an OnDetach that adds or removes
    // listeners works on the element's now-empty list and not on the one being walked. clear()
    // gives the moved-from vector a known empty state.
    Vector<ListenerEntry> listeners = std::move(listeners_);
    listeners_.clear();
    for (const ListenerEntry& e : listeners)
        e.listener->OnDetach(this);
}

// "on<event>" attributes make a listener through the registered instancer; "on<event>capture" listens while
// capturing. A changed attribute replaces the listener it made before.
void Element::SetEventAttribute(const String& name, const Variant& value)
{
    // Drops the "on" prefix. For example, "onclickcapture" becomes "clickcapture", then type
    // "click" with capture true. The size > 7 test keeps "oncapture" as the event "capture".
    String type = name.substr(2);
    bool capture = false;
    if (type.size() > 7 && type.ends_with("capture")) {
        type.resize(type.size() - 7);
        capture = true;
    }
    const EventId id = EventSpecificationInterface::GetOrInsert(type).id;
    // Only a listener this method made for the same event and phase is replaced. Listeners added
    // through AddEventListener stay.
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
        [&](const ListenerEntry& e) { return e.from_attribute && e.id == id && e.in_capture_phase == capture; });
    if (it != listeners_.end()) {
        EventListener* old = it->listener;
        listeners_.erase(it);
        old->OnDetach(this);
    }
    EventListenerInstancer* instancer = core().event_listener_instancer;
    // When the value is NONE or no instancer is registered, the old listener stays removed and
    // none is added. This is how clearing the attribute drops its listener.
    if (!instancer || value.GetType() == Variant::NONE)
        return;
    if (EventListener* listener = instancer->InstanceEventListener(value.Get<String>(), this)) {
        listeners_.push_back({id, listener, capture, true});
        listener->OnAttach(this);
    }
}

void Element::CallListeners(Event& event, EventPhase phase)
{
    // Listeners may add or remove listeners while they run: walk a copy and skip removed ones.
    const Vector<ListenerEntry> snapshot = listeners_;
    // A weak reference to the element's liveness token. If a listener destroys this element, the
    // token expires and the loop stops before reading listeners_ again.
    const std::weak_ptr<const bool> alive = alive_;
    event.SetCurrentElement(this);
    event.SetPhase(phase);
    for (const ListenerEntry& entry : snapshot) {
        // Stopping immediate propagation skips the remaining listeners on this same element.
        if (!event.IsImmediatePropagating())
            break;
        // Capture phase runs only capture listeners and bubble phase only the others. The target
        // phase runs both kinds, in the order they were added.
        if (entry.id != event.GetId() || (phase == EventPhase::Capture && !entry.in_capture_phase) ||
            (phase == EventPhase::Bubble && entry.in_capture_phase))
            continue;
        if (alive.expired())
            break;
        // A listener removed by an earlier listener in this same pass no longer matches here and
        // is skipped. Listeners added during the pass are not in the snapshot, so they do not run
        // until the next dispatch.
        const bool still_attached = std::any_of(listeners_.begin(), listeners_.end(), [&](const ListenerEntry& e) {
            return e.listener == entry.listener && e.id == entry.id && e.in_capture_phase == entry.in_capture_phase;
        });
        if (still_attached)
            entry.listener->ProcessEvent(event);
    }
}

bool Element::DispatchEvent(const EventSpecification& event_type, const Dictionary& parameters, bool interruptible, bool bubbles)
{
    Event event(this, event_type.id, event_type.type, parameters, interruptible);
    // Listeners may destroy elements on the path; those are skipped from then on.
    struct PathElement {
        Element* element;
        std::weak_ptr<const bool> alive;
        bool Alive() const { return !alive.expired(); }
    };
    // The path is recorded before any listener runs. Moving elements in a listener therefore does
    // not change which elements see this event, and only liveness is checked again.
    const PathElement target{this, alive_};
    Vector<PathElement> ancestors;
    // Ancestors are stored nearest parent first, up to the root.
    for (Element* e = parent_; e; e = e->parent_)
        ancestors.push_back({e, e->alive_});

    // Capture walks from the root down to the parent, which is the reverse of the stored order. It
    // stops as soon as propagation is stopped.
    for (auto it = ancestors.rbegin(); it != ancestors.rend() && event.IsPropagating(); ++it)
        if (it->Alive())
            it->element->CallListeners(event, EventPhase::Capture);
    if (event.IsPropagating() && target.Alive())
        CallListeners(event, EventPhase::Target);
    // When the event does not bubble, only the capture and target phases run.
    if (bubbles)
        for (auto it = ancestors.begin(); it != ancestors.end() && event.IsPropagating(); ++it)
            if (it->Alive())
                it->element->CallListeners(event, EventPhase::Bubble);

    // Stopping propagation anywhere cancels the default actions.
    if (event.IsPropagating() && event_type.default_action_phase != DefaultActionPhase::None && target.Alive()) {
        // Default actions always start on the target in the Target phase, whichever element the
        // listeners finished on.
        event.SetCurrentElement(this);
        event.SetPhase(EventPhase::Target);
        ProcessDefaultAction(event);
        // For TargetAndBubble, each live ancestor gets its default action, nearest first, in the
        // Bubble phase. A default action that stops propagation ends the walk.
        if (event_type.default_action_phase == DefaultActionPhase::TargetAndBubble && bubbles)
            for (const PathElement& e : ancestors) {
                if (!event.IsPropagating())
                    break;
                if (!e.Alive())
                    continue;
                event.SetCurrentElement(e.element);
                event.SetPhase(EventPhase::Bubble);
                e.element->ProcessDefaultAction(event);
            }
    }
    // True means nobody stopped propagation, so the default actions were not cancelled. With
    // default_action_phase None, this is the only visible effect of a stop.
    return event.IsPropagating();
}

bool Element::DispatchEvent(const String& type, const Dictionary& parameters)
{
    const EventSpecification& event_type = EventSpecificationInterface::GetOrInsert(type);
    return DispatchEvent(event_type, parameters, event_type.interruptible, event_type.bubbles);
}

bool Element::DispatchEvent(const String& type, const Dictionary& parameters, bool interruptible, bool bubbles)
{
    return DispatchEvent(EventSpecificationInterface::GetOrInsert(type), parameters, interruptible, bubbles);
}

bool Element::DispatchEvent(EventId id, const Dictionary& parameters)
{
    // Uses Get rather than GetOrInsert. An id with no specification yields an Invalid spec, and
    // the call returns true without dispatching.
    const EventSpecification& event_type = EventSpecificationInterface::Get(id);
    if (event_type.id == EventId::Invalid)
        return true;
    return DispatchEvent(event_type, parameters, event_type.interruptible, event_type.bubbles);
}

// The base element has no default action. Subclasses override this and usually call it first.
void Element::ProcessDefaultAction(Event&) {}

bool Element::Focus(bool focus_visible)
{
    Context* context = GetContext();
    // Success is decided by the context. An element outside any context cannot take focus and
    // returns false.
    return context && context->OnFocusChange(this, focus_visible);
}

void Element::Blur()
{
    Context* context = GetContext();
    if (!context)
        return;
    // Blur applies when the focused element is this element or one of its descendants. Focus then
    // moves to the owner document rather than being cleared. In any other case nothing changes.
    for (Element* e = context->GetFocusElement(); e; e = e->parent_)
        if (e == this) {
            context->OnFocusChange(owner_document_, false);
            return;
        }
}

void Element::Click()
{
    Context* context = GetContext();
    // With no context, the click reports position (0, 0).
    const Vector2i mouse = context ? context->GetMousePosition() : Vector2i{};
    DispatchEvent(EventId::Click, {{"button", Variant(0)}, {"mouse_x", Variant(mouse.x)}, {"mouse_y", Variant(mouse.y)}});
}

namespace {

// How far to scroll so [start, start + size) shows in [0, client) as asked.
float scroll_delta(ScrollAlignment alignment, float start, float size, float client)
{
    // Start puts the leading edge at the view's start. Center puts the element's middle at the
    // client's middle. End puts the trailing edge at the client's end.
    switch (alignment) {
    case ScrollAlignment::Start: return start;
    case ScrollAlignment::Center: return start + size * 0.5f - client * 0.5f;
    case ScrollAlignment::End: return start + size - client;
    case ScrollAlignment::Nearest: break;
    }
    // Nearest does the least scrolling. Example: start 120, size 50, client 100 gives 170 > 100,
    // so the result is min(120, 70) = 70 and the bottom edge meets the view's bottom. With start
    // 10, size 200, client 100 the element is larger than the view, and min(10, 110) = 10 aligns
    // its start. With start -20 the result is -20. An element already inside returns 0.
    if (start < 0)
        return start;
    if (start + size > client)
        return std::min(start, start + size - client);
    return 0;
}

} // namespace

void Element::ScrollIntoView(ScrollIntoViewOptions options)
{
    // Walks every ancestor and skips those whose overflow is visible on both axes, since they do
    // not scroll.
    for (Element* a = parent_; a; a = a->parent_) {
        const Style::ComputedValues& cv = a->computed_;
        if (cv.overflow_x == Style::Overflow::Visible && cv.overflow_y == Style::Overflow::Visible)
            continue;
        // The element's border-box offset relative to the ancestor's padding box. The deltas are
        // added to the ancestor's current scroll offset.
        const Vector2f rel = GetAbsoluteOffset(BoxArea::Border) - a->GetAbsoluteOffset(BoxArea::Padding);
        const Vector2f size = box_.GetSize(BoxArea::Border);
        const float dx = scroll_delta(options.horizontal, rel.x, size.x, a->GetClientWidth());
        const float dy = scroll_delta(options.vertical, rel.y, size.y, a->GetClientHeight());
        // Each axis is written only when it needs to move, which leaves an element that is already
        // in view untouched.
        if (dx != 0)
            a->SetScrollLeft(a->scroll_offset_.x + dx);
        if (dy != 0)
            a->SetScrollTop(a->scroll_offset_.y + dy);
        // Closest stops after the first ancestor that scrolls. Otherwise every scrolling ancestor
        // is adjusted in turn, nearest first.
        if (options.parentage == ScrollParentage::Closest)
            break;
    }
}

void Element::ScrollIntoView(bool align_with_top)
{
    // true maps to Start alignment and false to End.
    ScrollIntoView(ScrollIntoViewOptions(align_with_top ? ScrollAlignment::Start : ScrollAlignment::End));
}

} // namespace Rml
