/*
 * Keeps a process-wide table of event types, where each type name maps to an EventId that indexes
 * a specification holding its interruptible, bubbling and default-action settings. The table is
 * built on first use from a fixed list of built-in types, so each built-in gets the id of its row.
 * RegisterEventType adds or overwrites a type, GetOrInsert registers unknown names on the fly, and
 * Get maps ids back to specifications. Event objects honour stop requests only when their
 * interruptible flag is set.
 */
#include "rmlite/Event.h"

#include <deque>

namespace Rml {

Event::Event(Element* target, EventId id, const String& type, const Dictionary& parameters, bool interruptible)
    : target_(target), id_(id), type_(type), parameters_(parameters), interruptible_(interruptible)
{}

// Non-interruptible events ignore this, so their propagating_ flag stays as it was.
void Event::StopPropagation()
{
    if (interruptible_)
        propagating_ = false;
}

void Event::StopImmediatePropagation()
{
    if (interruptible_)
        propagating_ = immediate_propagating_ = false;
}

namespace {

// specs[i] has id i, and ids maps each type name to that index.
struct Registry {
    // A deque keeps references handed out stable while types are added.
    std::deque<EventSpecification> specs;
    UnorderedMap<String, EventId> ids;

    Registry()
    {
        using A = DefaultActionPhase;
        const A none = A::None, target = A::Target, both = A::TargetAndBubble;
        struct Row { const char* type; bool interruptible, bubbles; A phase; };
        // Ids follow row order from 0, so the 33 rows take ids 0 to 32. The empty type at row 0 is
        // the spec Get returns for out-of-range ids.
        const Row rows[] = {
            {"", false, false, none}, {"mousedown", true, true, both}, {"mousescroll", true, true, none},
            {"mouseover", true, true, target}, {"mouseout", true, true, target}, {"focus", false, false, target},
            {"blur", false, false, target}, {"keydown", true, true, both}, {"keyup", true, true, both},
            {"textinput", true, true, both}, {"mouseup", true, true, both}, {"click", true, true, both},
            {"dblclick", true, true, both}, {"load", false, false, none}, {"unload", false, false, none},
            {"show", false, false, none}, {"hide", false, false, none}, {"mousemove", true, true, none},
            {"dragmove", true, true, none}, {"drag", false, true, target}, {"dragstart", false, true, target},
            {"dragover", true, true, none}, {"dragdrop", true, true, none}, {"dragout", true, true, none},
            {"dragend", true, true, none}, {"handledrag", false, true, none}, {"resize", false, false, none},
            {"scroll", false, true, none}, {"animationend", false, true, none}, {"transitionend", false, true, none},
            {"change", false, true, none}, {"submit", true, true, none}, {"tabchange", false, true, none},
        };
        for (const Row& row : rows)
            Add(row.type, row.interruptible, row.bubbles, row.phase);
    }

    // The new id is the current count, so the first type added after the built-ins gets id 33.
    EventSpecification& Add(const String& type, bool interruptible, bool bubbles, DefaultActionPhase phase)
    {
        const EventId id = EventId(specs.size());
        specs.push_back({id, type, interruptible, bubbles, phase});
        ids[type] = id;
        return specs.back();
    }
};

// A function-local static, built on the first call and shared by every later caller.
Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

EventId RegisterEventType(const String& type, bool interruptible, bool bubbles, DefaultActionPhase default_action_phase)
{
    Registry& r = registry();
    auto it = r.ids.find(type);
    // An existing type keeps its id and its flags are overwritten in place, so references already
    // returned by Get or GetOrInsert see the new values.
    if (it != r.ids.end()) {
        EventSpecification& entry = r.specs[size_t(it->second)];
        entry.interruptible = interruptible;
        entry.bubbles = bubbles;
        entry.default_action_phase = default_action_phase;
        return entry.id;
    }
    // Once the table holds EventId::MaxNumIds entries, no new type is added and Invalid is
    // returned.
    if (r.specs.size() >= size_t(EventId::MaxNumIds))
        return EventId::Invalid;
    return r.Add(type, interruptible, bubbles, default_action_phase).id;
}

namespace EventSpecificationInterface {

const EventSpecification& GetOrInsert(const String& type)
{
    Registry& r = registry();
    auto it = r.ids.find(type);
    if (it != r.ids.end())
        return r.specs[size_t(it->second)];
    // An unknown name becomes an interruptible, bubbling type with RegisterEventType's default
    // action phase.
    const EventId id = RegisterEventType(type, true, true);
    return r.specs[size_t(id)];
}

const EventSpecification& Get(EventId id)
{
    Registry& r = registry();
    // Ids past the end fall back to the entry at index 0.
    return size_t(id) < r.specs.size() ? r.specs[size_t(id)] : r.specs[0];
}

} // namespace EventSpecificationInterface

} // namespace Rml
