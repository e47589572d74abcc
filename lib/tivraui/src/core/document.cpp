/*
 * Implements the root element of a context and keyboard navigation over its elements. On an arrow
 * key, handle_navigation_key rebuilds the navigation tree from the focused element.
 * NavSearch::find_target then climbs containers until one can move along the key's axis, and
 * descend reaches a leaf inside the chosen target. The new focus is recorded on the next update.
 * The document also remembers the last focused and hovered elements, which forget_element clears
 * when they are destroyed, and find_next_focusable computes tab order over the library tree.
 */
#include "tivraui/document.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "rmlite/Context.h"
#include "rmlite/Input.h"
#include "rmlite/Log.h"

namespace tivraui {

namespace {

constexpr uint32_t kDocumentEvents = event_bit(EventType::Focus) | event_bit(EventType::Update) | event_bit(EventType::Navigate);

struct Rect {
    float left, top, right, bottom;
};

Rect content_box(Element* e)
{
    Rml::Element* el = e->get_library_element();
    const Rml::Vector2f pos = el->GetAbsoluteOffset(Rml::BoxArea::Content);
    const Rml::Vector2f size = el->GetBox().GetSize();
    return {pos.x, pos.y, pos.x + size.x, pos.y + size.y};
}

// Maps a navigation type to the axis code NavSearch uses: 2 for up and down, 3 for left and right.
// Other types return their own value unchanged.
int axis_of(NavigationType type)
{
    switch (type) {
    case NavigationType::Vertical:
    case NavigationType::GridColumn: return 2;
    case NavigationType::Horizontal:
    case NavigationType::GridRow: return 3;
    default: return int(type);
    }
}

bool is_grid(NavigationType type) { return type == NavigationType::GridColumn || type == NavigationType::GridRow; }

// Gaps between two boxes along the horizontal and vertical axes.
float horizontal_gap(const Rect& a, const Rect& b) { return std::min(std::fabs(a.right - b.left), std::fabs(a.left - b.right)); }
float vertical_gap(const Rect& a, const Rect& b) { return std::min(std::fabs(a.bottom - b.top), std::fabs(a.top - b.bottom)); }

// step is -1 or +1 along a navigation list, axis is the axis_of code for the key, and direction is
// the screen direction used by spatial search.
struct NavSearch {
    int step;
    int axis;
    NavDirection direction;

    // Keeps only candidates lying wholly past from's edge in direction. It then picks the smallest
    // gap along the key's axis and breaks ties with the gap across it. Example: moving right from
    // a box ending at x 100, boxes starting at 120 and 150 give gaps of 20 and 50, so the first
    // wins.
    Element* find_in_direction(Element* from, const std::vector<Element*>& candidates) const
    {
        if (candidates.empty())
            return nullptr;
        const Rect f = content_box(from);
        Element* best = nullptr;
        float best_primary = FLT_MAX, best_secondary = FLT_MAX;
        for (Element* c : candidates) {
            if (c == from)
                continue;
            const Rect r = content_box(c);
            bool beyond = false;
            switch (direction) {
            case NavDirection::Up: beyond = r.bottom <= f.top; break;
            case NavDirection::Right: beyond = r.left >= f.right; break;
            case NavDirection::Down: beyond = r.top >= f.bottom; break;
            case NavDirection::Left: beyond = r.right <= f.left; break;
            }
            if (!beyond)
                continue;
            const float primary = axis == 3 ? horizontal_gap(f, r) : vertical_gap(f, r);
            const float secondary = axis == 3 ? vertical_gap(f, r) : horizontal_gap(f, r);
            if (primary < best_primary || (primary == best_primary && secondary < best_secondary)) {
                best = c;
                best_primary = primary;
                best_secondary = secondary;
            }
        }
        return best;
    }

    // Used when descending across the move axis and no child is the primary focus. The smaller of
    // the two gaps measures closeness.
    static Element* find_nearest(Element* start, const std::vector<Element*>& candidates)
    {
        const Rect s = content_box(start);
        Element* best = nullptr;
        float best_distance = FLT_MAX;
        for (Element* c : candidates) {
            if (c == start)
                continue;
            const Rect r = content_box(c);
            const float d = std::min(horizontal_gap(s, r), vertical_gap(s, r));
            if (d < best_distance) {
                best = c;
                best_distance = d;
            }
        }
        return best;
    }

    // Finds the entry to move to inside from's navigation container, climbing to outer containers
    // when that one cannot move. When climbing out of a grid, prev_index carries from's position
    // in its line, so the move into the next line keeps the same position.
    Element* find_target(Element* from, int prev_index) const
    {
        Element* container = from->find_nav_container();
        if (!container)
            return from;
        const std::vector<Element*> list = container->get_nav_children();
        const auto found = std::find(list.begin(), list.end(), from);
        if (found == list.end())
            throw std::runtime_error("Element not found in its container's navigation children.");
        // Example: with four entries, from at index 3 and step +1, i is 4 and out of range. A
        // wrapping container then returns the first entry; otherwise the search continues in the
        // enclosing container.
        const int c = int(found - list.begin());
        const int count = int(list.size());
        const NavigationType type = container->get_navigation_type();
        const int i = c + step;
        if (prev_index >= 0 && is_grid(type) && is_grid(from->get_navigation_type()) && from->get_navigation_type() != type) {
            if (i >= 0 && i < count && list[size_t(i)]) {
                const std::vector<Element*>& line = list[size_t(i)]->get_nav_children();
                // A neighbouring line without entries is entered as a whole.
                if (line.empty())
                    return list[size_t(i)];
                // The index is clamped to the line, so index 5 into a three-entry line gives its
                // last entry.
                return line[size_t(std::min(prev_index, int(line.size()) - 1))];
            }
        }
        if (axis_of(type) == axis) {
            if (i >= 0 && i < count && list[size_t(i)])
                return list[size_t(i)];
            if (int(type) == axis && container->get_nav_wrapping() && count > 0)
                return step > 0 ? list.front() : list.back();
        } else if (is_grid(type)) {
            return find_target(container, c);
        } else if (type == NavigationType::Spatial) {
            if (Element* r = find_in_direction(from, list))
                return r;
        }
        // Nothing at this level can move, so the search restarts one level up. An element without
        // a navigation container returns itself, and handle_navigation_key treats the document
        // returning itself as no move.
        return find_target(container, -1);
    }

    // Walks down navigation children until it reaches an element with none. Along the move axis it
    // takes the first entry when stepping forward and the last when stepping back. Across the axis
    // it takes the primary focus child, or else the one nearest start.
    Element* descend(Element* start, Element* target) const
    {
        Element* current = target;
        while (!current->get_nav_children().empty()) {
            const std::vector<Element*>& list = current->get_nav_children();
            Element* next = nullptr;
            if (axis_of(current->get_navigation_type()) == axis) {
                next = step > 0 ? list.front() : list.back();
            } else {
                const auto primary = std::find_if(list.begin(), list.end(), [](Element* e) { return e->is_primary_focus(); });
                next = primary != list.end() ? *primary : find_nearest(start, list);
            }
            if (!next)
                return nullptr;
            current = next;
        }
        return current;
    }
};

} // namespace

Document::Document(ResourceId id, Rml::ElementDocument* document) : Element(id, document)
{
    wrapper = false;
    debug_name = "Document";
    set_width(100.f, Unit::Percent);
    set_height(100.f, Unit::Percent);
    // The document is the top navigation container and orders its children vertically.
    navigation_container = true;
    navigation_type = NavigationType::Vertical;
    set_events_enabled(kDocumentEvents);
}

Document::~Document()
{
    clear_children();
    element->RemoveEventListener("focus", this);
    element->RemoveEventListener("blur", this);
    element->RemoveEventListener("keydown", this);
    if (Rml::Context* context = element->GetContext())
        context->UnloadDocument(static_cast<Rml::ElementDocument*>(element));
    // The library document goes with its context; the base destructor leaves it alone.
    wrapper = true;
}

bool Document::handle_navigation_key(Rml::Event& event)
{
    // Handles only a keydown that is still propagating in the bubble phase, so a child that
    // stopped the key keeps it.
    if (event.GetId() != Rml::EventId::Keydown || event.GetPhase() != Rml::EventPhase::Bubble || !event.IsPropagating())
        return false;
    NavSearch search;
    switch (event.GetParameter<int>("key_identifier", 0)) {
    case Rml::Input::KI_LEFT: search = {-1, 3, NavDirection::Left}; break;
    case Rml::Input::KI_UP: search = {-1, 2, NavDirection::Up}; break;
    case Rml::Input::KI_RIGHT: search = {1, 3, NavDirection::Right}; break;
    case Rml::Input::KI_DOWN: search = {1, 2, NavDirection::Down}; break;
    default: return false;
    }
    // A failure here leaves the key unhandled rather than escaping into the library's dispatch.
    try {
        Element* focused = get_current_context().get_focused_element();
        // The navigation tree is rebuilt on every key, so it reflects the focus at that moment.
        nav_children.clear();
        rebuild_nav_children(this, focused);
        if (!focused)
            return false;
        Element* target = search.find_target(focused, -1);
        if (!target)
            return false;
        // The search climbed to the document with nowhere to go, so the key is consumed without
        // moving focus.
        if (target == this) {
            event.StopPropagation();
            return true;
        }
        Element* leaf = search.descend(focused, target);
        if (!leaf)
            return false;
        event.StopPropagation();
        leaf->focus();
        // The focus is recorded later, when the queued update reaches process_event.
        request_focus_record();
        return true;
    } catch (const std::exception& error) {
        Rml::Log::Message(Rml::Log::LT_ERROR, "Navigation failed: %s", error.what());
        return false;
    }
}

void Document::process_event(const Event& event)
{
    if (event.type != EventType::Update || !focus_record_pending)
        return;
    if (Element* focused = get_current_context().get_focused_element())
        last_focused_element = focused;
    focus_record_pending = false;
}

// The pending flag makes repeated requests before the next update queue only one update.
void Document::request_focus_record()
{
    if (focus_record_pending)
        return;
    focus_record_pending = true;
    queue_update();
}

void Document::on_element_hovered(Element* hovered)
{
    // Only elements that are focus targets themselves are remembered as hovered.
    if (hovered->focusability() == Focusability::Target)
        last_hovered_element = hovered;
}

void Document::forget_element(const Element* gone)
{
    if (last_focused_element == gone)
        last_focused_element = nullptr;
    if (last_hovered_element == gone)
        last_hovered_element = nullptr;
}

namespace {

enum class TabClass { Skip, Focusable, Children };

// Hidden elements and those with focus none exclude their whole subtree. An automatic tab index
// marks a tab stop, and anything else is searched through.
TabClass classify_focusable(Rml::Element* el)
{
    if (!el->IsVisible() || el->GetComputedValues().focus == Rml::Style::Focus::None)
        return TabClass::Skip;
    return el->GetComputedValues().tab_index == Rml::Style::TabIndex::Auto ? TabClass::Focusable : TabClass::Children;
}

Rml::Element* find_focusable_in_subtree(Rml::Element* el, bool forward)
{
    switch (classify_focusable(el)) {
    case TabClass::Focusable: return el;
    case TabClass::Skip: return nullptr;
    case TabClass::Children: break;
    }
    const int n = el->GetNumChildren();
    for (int k = 0; k < n; ++k)
        if (Rml::Element* hit = find_focusable_in_subtree(el->GetChild(forward ? k : n - 1 - k), forward))
            return hit;
    return nullptr;
}

} // namespace

// Tab order. Moving forward first looks inside current. Then, in either direction, it checks each
// ancestor's later siblings (earlier ones when going back) up to the document. Finally it wraps to
// the document itself or to its first or last focusable descendant.
Rml::Element* find_next_focusable(Rml::Element* current, bool forward)
{
    if (forward) {
        for (int k = 0; k < current->GetNumChildren(); ++k)
            if (Rml::Element* hit = find_focusable_in_subtree(current->GetChild(k), true))
                return hit;
    }
    Rml::ElementDocument* document = current->GetOwnerDocument();
    Rml::Element* child = current;
    for (Rml::Element* parent = current->GetParentNode(); child != document && parent; child = parent, parent = parent->GetParentNode()) {
        const int n = parent->GetNumChildren();
        bool passed = false;
        for (int k = 0; k < n; ++k) {
            Rml::Element* sibling = parent->GetChild(forward ? k : n - 1 - k);
            if (passed)
                if (Rml::Element* hit = find_focusable_in_subtree(sibling, forward))
                    return hit;
            // passed turns true only after child is reached, so child itself and the siblings
            // before it in this order are not searched.
            passed = passed || sibling == child;
        }
    }
    if (!document)
        return nullptr;
    // Reached when no further stop exists. The document itself comes first if it is a tab stop,
    // unless the search began there.
    if (current != document && classify_focusable(document) == TabClass::Focusable)
        return document;
    const int n = document->GetNumChildren();
    for (int k = 0; k < n; ++k)
        if (Rml::Element* hit = find_focusable_in_subtree(document->GetChild(forward ? k : n - 1 - k), forward))
            return hit;
    return nullptr;
}

} // namespace tivraui
