// Mouse, keyboard and text input on a context: hit testing, hover, active and focus chains, clicks, drags and
// wheel scrolling.
#include <algorithm>

#include "core_state.h"
#include "rmlite/Context.h"
#include "rmlite/Factory.h"
#include "rmlite/StringUtilities.h"
#include "rmlite/SystemInterface.h"

namespace Rml {
namespace {

// A second press on the same element within this time is a double click.
constexpr double kDoubleClickTime = 0.5;
// One wheel step scrolls this many density-independent pixels.
constexpr float kWheelStepDp = 40.f;

// Writes every modifier flag as an int 0 or 1, so each key is always present whether or not its
// bit is set in mods.
void add_modifiers(Dictionary& parameters, int mods)
{
    parameters["ctrl_key"] = Variant(int((mods & Input::KM_CTRL) != 0));
    parameters["shift_key"] = Variant(int((mods & Input::KM_SHIFT) != 0));
    parameters["alt_key"] = Variant(int((mods & Input::KM_ALT) != 0));
    parameters["meta_key"] = Variant(int((mods & Input::KM_META) != 0));
    parameters["caps_lock_key"] = Variant(int((mods & Input::KM_CAPSLOCK) != 0));
    parameters["num_lock_key"] = Variant(int((mods & Input::KM_NUMLOCK) != 0));
    parameters["scroll_lock_key"] = Variant(int((mods & Input::KM_SCROLLLOCK) != 0));
}

bool contains(const Vector<Element*>& list, const Element* e) { return std::find(list.begin(), list.end(), e) != list.end(); }

double now() { return system_interface()->GetElapsedTime(); }

// Only auto and scroll overflow let the wheel move an element; ProcessMouseWheel leaves any other
// overflow value alone.
bool scrolls(Style::Overflow overflow) { return overflow == Style::Overflow::Auto || overflow == Style::Overflow::Scroll; }

} // namespace

// Base parameters for every mouse event: the last position given to ProcessMouseMove, plus the
// modifier flags.
Dictionary Context::MouseParameters(int key_modifier_state) const
{
    Dictionary parameters{{"mouse_x", Variant(mouse_position_.x)}, {"mouse_y", Variant(mouse_position_.y)}};
    add_modifiers(parameters, key_modifier_state);
    return parameters;
}

// Listeners are attached to the root element, so they hear only events that are dispatched through
// it.
void Context::AddEventListener(const String& event, EventListener* listener, bool in_capture_phase)
{
    root_->AddEventListener(event, listener, in_capture_phase);
}

void Context::RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase)
{
    root_->RemoveEventListener(event, listener, in_capture_phase);
}

void Context::SendToEach(Vector<Element*> elements, EventId id, const Dictionary& parameters)
{
    if (id == EventId::Invalid)
        return;
    // Registered so that OnElementDetach can erase detached elements while earlier handlers run.
    // Taking the front element each time means such an erasure is seen before the next dispatch.
    pending_sends_.push_back(&elements);
    while (!elements.empty()) {
        Element* e = elements.front();
        elements.erase(elements.begin());
        e->DispatchEvent(id, parameters);
    }
    pending_sends_.pop_back();
}

// Rebuilds chain as the ancestor path from element up to, but not including, the root, innermost
// first, and diffs it against the old path. Elements only in the old path lose the pseudo class
// and get out_event; elements only in the new path gain it and get in_event; shared ancestors get
// nothing. E.g. moving from a button to its sibling in the same div sends out to the button, in to
// the sibling, and nothing to the div. A null element empties the chain.
void Context::ChangeChain(Vector<Element*>& chain, Element* element, const char* pseudo_class, EventId out_event,
    EventId in_event, const Dictionary& parameters)
{
    Vector<Element*> new_chain;
    for (Element* e = element; e && e != root_.get(); e = e->parent_)
        new_chain.push_back(e);
    Vector<Element*> leaving, entering;
    for (Element* e : chain)
        if (!contains(new_chain, e))
            leaving.push_back(e);
    for (Element* e : new_chain)
        if (!contains(chain, e))
            entering.push_back(e);
    // The chain is replaced before any event goes out, so handlers that read it already see the
    // new path.
    chain = std::move(new_chain);
    if (pseudo_class) {
        for (Element* e : leaving)
            e->SetPseudoClass(pseudo_class, false);
        for (Element* e : entering)
            e->SetPseudoClass(pseudo_class, true);
    }
    // Out events go before in events. EventId::Invalid skips the dispatch while the chain and
    // pseudo classes are still updated.
    SendToEach(std::move(leaving), out_event, parameters);
    SendToEach(std::move(entering), in_event, parameters);
}

// Called with an element that is leaving the tree. Every pointer and chain entry inside its
// subtree, as Contains reports, is removed, so later input never reaches it.
void Context::OnElementDetach(Element* element)
{
    auto scrub = [element](Vector<Element*>& chain, const char* pseudo_class) {
        std::erase_if(chain, [&](Element* e) {
            if (!element->Contains(e))
                return false;
            if (pseudo_class)
                e->SetPseudoClass(pseudo_class, false);
            return true;
        });
    };
    scrub(hover_chain_, "hover");
    scrub(active_chain_, "active");
    scrub(drag_hover_chain_, nullptr);
    // This runs before focus_chain_ is scrubbed, because the scrub drops the detached entries and
    // the clearing must reach the whole chain, including the ancestors that stay.
    if (focus_ && element->Contains(focus_))
        for (Element* e : focus_chain_)
            e->SetPseudoClass("focus-visible", false);
    scrub(focus_chain_, "focus");
    // Lists that SendToEach and EndDrag are still walking lose the detached elements as well, so
    // those elements are never dispatched to.
    for (Vector<Element*>* pending : pending_sends_)
        scrub(*pending, nullptr);
    auto drop = [element](Element*& p) {
        if (p && element->Contains(p))
            p = nullptr;
    };
    drop(hover_);
    drop(active_);
    drop(drag_);
    drop(drag_hover_);
    drop(drag_clone_);
    drop(last_click_);
    // Focus falls back to the nearest ancestor still in the tree.
    if (focus_ && element->Contains(focus_))
        focus_ = focus_chain_.empty() ? nullptr : focus_chain_.front();
}

// Returns false and leaves focus alone in any of these cases: element is null, belongs to another
// context, has focus: none or has a disabled attribute. It also refuses when a visible modal
// document owns the current focus and element lies in another document.
bool Context::OnFocusChange(Element* element, bool focus_visible)
{
    if (!element || element->GetContext() != this || element->GetComputedValues().focus == Style::Focus::None ||
        element->HasAttribute("disabled"))
        return false;
    // A shown modal document keeps focus from the others.
    ElementDocument* current = focus_ ? focus_->GetOwnerDocument() : nullptr;
    if (current && current != element->GetOwnerDocument() && current->IsModal() && current->IsVisible())
        return false;
    // focus-visible is cleared on the whole old chain and then set on the whole new one, so shared
    // ancestors end with the new value.
    for (Element* e : focus_chain_)
        e->SetPseudoClass("focus-visible", false);
    focus_ = element;
    focus_visible_ = focus_visible;
    if (focus_visible)
        for (Element* e = element; e && e != root_.get(); e = e->parent_)
            e->SetPseudoClass("focus-visible", true);
    // Blur goes to elements that left the chain and Focus to those that joined it, both carrying
    // focus_visible.
    ChangeChain(focus_chain_, element, "focus", EventId::Blur, EventId::Focus, {{"focus_visible", Variant(focus_visible)}});
    return true;
}

// Returns the deepest element under point within element's subtree, or null. excluded and its
// whole subtree are skipped. Children are tried before the element itself, so a child wins over
// its parent.
Element* Context::HitTest(Element* element, Vector2f point, const Element* excluded)
{
    const Style::ComputedValues& cv = element->computed_;
    // Hidden elements are not drawn with their subtree, so nothing in them is hit.
    if (element == excluded || cv.display == Style::Display::None || cv.visibility != Style::Visibility::Visible ||
        !element->laid_out_)
        return nullptr;
    const Vector2f origin = element->GetAbsoluteBorderOrigin();
    // Scrollbars lie over the content.
    for (int i = element->GetNumChildren(); i < element->GetNumChildren(true); ++i) {
        Element* child = element->GetChild(i);
        if (child->scrollbar_)
            if (Element* hit = HitTest(child, point, excluded))
                return hit;
    }
    // With overflow other than visible on either axis, children are tried only when the point is
    // inside the padding box. The element itself can still be hit anywhere in its border box
    // further below.
    const bool clips = cv.overflow_x != Style::Overflow::Visible || cv.overflow_y != Style::Overflow::Visible;
    const Rectanglef padding = Rectanglef::FromPositionSize(
        origin + element->box_.GetPosition(BoxArea::Padding), element->box_.GetSize(BoxArea::Padding));
    const bool inside_clip = !clips || (point.x >= padding.Left() && point.x < padding.Right() &&
                                           point.y >= padding.Top() && point.y < padding.Bottom());
    if (inside_clip) {
        // Topmost first: positioned and z-indexed children paint over flow content, later siblings over earlier.
        auto layer = [](const Element* e) {
            const auto& c = e->computed_;
            // Layers: a negative z-index gives -1 and a positive one keeps its value. A positioned
            // element with z-index 0 or auto gives 0.5, and a static one with auto gives 0. E.g.
            // z-index 3 gives 3, and z-index 0.2 gives 0.5.
            if (!c.z_index.is_auto)
                return c.z_index.value < 0 ? -1.f : std::max(c.z_index.value, 0.5f);
            return c.position != Style::Position::Static ? 0.5f : 0.f;
        };
        const int count = element->GetNumChildren(true);
        bool layered = false;
        // When every child is in layer 0, plain reverse document order already matches paint
        // order, so the sort is skipped.
        for (int i = 0; i < count && !layered; ++i)
            layered = layer(element->GetChild(i)) != 0.f;
        if (!layered) {
            for (int i = count - 1; i >= 0; --i)
                if (Element* child = element->GetChild(i); !child->scrollbar_)
                    if (Element* hit = HitTest(child, point, excluded))
                        return hit;
        } else {
            Vector<Element*> children;
            for (int i = 0; i < count; ++i)
                if (!element->GetChild(i)->scrollbar_)
                    children.push_back(element->GetChild(i));
            // stable_sort keeps document order within a layer. Walking the result backwards tries
            // the highest layer first and, within a layer, the later sibling first. E.g. static A,
            // relative B, z-index 2 C and static D sort to A D B C, and are tried in the order C,
            // B, D, A.
            std::stable_sort(children.begin(), children.end(), [&](Element* a, Element* b) { return layer(a) < layer(b); });
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (Element* hit = HitTest(*it, point, excluded))
                    return hit;
        }
    }
    // Text nodes and pointer-events: none elements are never targets themselves, though a child of
    // theirs may already have been returned above.
    if (element->GetTagName() == "#text" || cv.pointer_events == Style::PointerEvents::None)
        return nullptr;
    auto in = [&](const Rectanglef& r) {
        return point.x >= r.Left() && point.x < r.Right() && point.y >= r.Top() && point.y < r.Bottom();
    };
    // Without inline fragments, the element is hit anywhere in its border box. Otherwise it is hit
    // only inside one of its fragment rectangles, which are offsets from the border origin.
    if (element->inline_fragments_.empty())
        return in(Rectanglef::FromPositionSize(origin, element->box_.GetSize(BoxArea::Border))) ? element : nullptr;
    for (const Rectanglef& f : element->inline_fragments_)
        if (in({origin + f.p0, origin + f.p1}))
            return element;
    return nullptr;
}

// The last document in stack order is tried first, so the first document with an element under the
// point decides.
Element* Context::GetElementAtPoint(Vector2f point)
{
    const Vector<ElementDocument*> documents = DocumentsInStackOrder();
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        if (Element* hit = HitTest(*it, point, nullptr))
            return hit;
    return nullptr;
}

// Recomputes hover_ from the stored mouse position and updates the hover chain with Mouseout and
// Mouseover; a mouse outside the context hovers nothing. During a started drag whose drag style is
// not Drag, it also tracks the drop target.
void Context::UpdateHoverChain(int key_modifier_state)
{
    const Vector2f point{float(mouse_position_.x), float(mouse_position_.y)};
    Element* hovered = mouse_inside_ ? GetElementAtPoint(point) : nullptr;
    hover_ = hovered;
    const Dictionary parameters = MouseParameters(key_modifier_state);
    ChangeChain(hover_chain_, hovered, "hover", EventId::Mouseout, EventId::Mouseover, parameters);

    if (!drag_ || !drag_started_ || drag_->computed_.drag == Style::Drag::Drag)
        return;
    // While dragging to drop, the element under the cursor other than the dragged one hears dragover and dragout.
    Element* target = nullptr;
    if (mouse_inside_) {
        const Vector<ElementDocument*> documents = DocumentsInStackOrder();
        for (auto it = documents.rbegin(); it != documents.rend() && !target; ++it)
            target = HitTest(*it, point, drag_);
    }
    drag_hover_ = target;
    Dictionary drag_parameters = parameters;
    drag_parameters["drag_element"] = Variant(static_cast<void*>(drag_));
    ChangeChain(drag_hover_chain_, target, nullptr, EventId::Dragout, EventId::Dragover, drag_parameters);
}

// True while anything is hovered, pressed or being dragged; the Process* methods return the
// negation of this.
bool Context::IsMouseInteracting() const { return hover_ || active_ || (drag_ && drag_started_); }

bool Context::ProcessMouseMove(int x, int y, int key_modifier_state)
{
    // The first move after the mouse was outside counts as a move, even at the same position.
    const bool moved = !mouse_inside_ || mouse_position_ != Vector2i{x, y};
    mouse_position_ = {x, y};
    mouse_inside_ = true;
    if (!moved)
        return !IsMouseInteracting();
    // Any move after a press over a draggable element starts the drag, with no distance threshold.
    // It runs before UpdateHoverChain, so drop-target tracking already applies on this move.
    if (drag_ && !drag_started_)
        BeginDrag(key_modifier_state);
    UpdateHoverChain(key_modifier_state);
    const Dictionary parameters = MouseParameters(key_modifier_state);
    if (drag_ && drag_started_) {
        MoveDragClone();
        Dictionary drag_parameters = parameters;
        drag_parameters["drag_element"] = Variant(static_cast<void*>(drag_));
        drag_->DispatchEvent(EventId::Drag, drag_parameters);
        if (drag_hover_)
            drag_hover_->DispatchEvent(EventId::Dragmove, drag_parameters);
    }
    if (hover_)
        hover_->DispatchEvent(EventId::Mousemove, parameters);
    return !IsMouseInteracting();
}

// Builds a copy of drag_ from its tag, attributes, inner RML and locally set properties. The copy
// is pinned absolutely in drag_'s document over the original's border box and ignores pointer
// events. Nothing happens when drag_ has no document or the factory returns null.
void Context::CreateDragClone()
{
    ElementDocument* document = drag_->GetOwnerDocument();
    if (!document)
        return;
    ElementPtr clone = Factory::InstanceElement(nullptr, drag_->GetTagName(), drag_->GetTagName(), drag_->GetAttributes());
    if (!clone)
        return;
    clone->SetInnerRML(drag_->GetInnerRML());
    for (const auto& [id, property] : drag_->GetLocalStyleProperties().GetProperties())
        clone->SetProperty(id, property);
    const Vector2f size = drag_->box_.GetSize(BoxArea::Border);
    // Measured from the document's padding box, since the clone is positioned absolutely inside
    // the document.
    const Vector2f origin = drag_->GetAbsoluteBorderOrigin() - document->GetAbsoluteOffset(BoxArea::Padding);
    clone->SetProperty("position", "absolute");
    clone->SetProperty("margin", "0px");
    clone->SetProperty("box-sizing", "border-box");
    clone->SetProperty("width", std::to_string(size.x) + "px");
    clone->SetProperty("height", std::to_string(size.y) + "px");
    clone->SetProperty("pointer-events", "none");
    clone->SetProperty("z-index", "1000000");
    clone->SetPseudoClass("drag", true);
    // The clone keeps the place under the cursor where the element was pressed.
    drag_clone_offset_ = origin - Vector2f{float(press_position_.x), float(press_position_.y)};
    drag_clone_ = document->AppendChild(std::move(clone), false);
    MoveDragClone();
}

void Context::MoveDragClone()
{
    if (!drag_clone_)
        return;
    // Example: with the origin at (100, 50) and the press at (110, 60), the offset is (-10, -10).
    // With the mouse at (200, 200), the clone moves to left 190px, top 190px.
    const Vector2f at = Vector2f{float(mouse_position_.x), float(mouse_position_.y)} + drag_clone_offset_;
    drag_clone_->SetProperty("left", std::to_string(at.x) + "px");
    drag_clone_->SetProperty("top", std::to_string(at.y) + "px");
}

void Context::ReleaseDragClone()
{
    // drag_clone_ is cleared before the removal, so nothing that runs during RemoveChild reaches
    // the clone through it.
    Element* clone = drag_clone_;
    drag_clone_ = nullptr;
    if (clone && clone->GetParentNode())
        clone->GetParentNode()->RemoveChild(clone);
}

// Marks the drag as started, makes a clone when the drag style is Clone, then sends Dragstart to
// the dragged element.
void Context::BeginDrag(int key_modifier_state)
{
    drag_started_ = true;
    if (drag_->computed_.drag == Style::Drag::Clone)
        CreateDragClone();
    Dictionary parameters = MouseParameters(key_modifier_state);
    parameters["drag_element"] = Variant(static_cast<void*>(drag_));
    drag_->DispatchEvent(EventId::Dragstart, parameters);
}

void Context::EndDrag(int key_modifier_state)
{
    // All drag state is cleared first, so handlers see no drag in progress. A drag that was only
    // armed by a press and never moved ends without events.
    Element* dragged = drag_;
    const bool started = drag_started_;
    drag_ = nullptr;
    drag_started_ = false;
    ReleaseDragClone();
    if (!dragged || !started)
        return;
    Dictionary parameters = MouseParameters(key_modifier_state);
    parameters["drag_element"] = Variant(static_cast<void*>(dragged));
    Element* drop = drag_hover_;
    drag_hover_ = nullptr;
    // The drop-target chain is dropped without any Dragout events.
    drag_hover_chain_.clear();
    // The dragged element may go away while the drop is handled.
    Vector<Element*> remaining{dragged};
    // OnElementDetach scrubs remaining like any pending send. If the Dragdrop handler removes the
    // dragged element, Dragend is skipped instead of reaching it.
    pending_sends_.push_back(&remaining);
    if (drop)
        drop->DispatchEvent(EventId::Dragdrop, parameters);
    pending_sends_.pop_back();
    if (!remaining.empty())
        dragged->DispatchEvent(EventId::Dragend, parameters);
}

// Only the primary button, index 0, presses, focuses, raises the document and arms a drag. Every
// button sends Mousedown to the hovered element.
bool Context::ProcessMouseButtonDown(int button_index, int key_modifier_state)
{
    Dictionary parameters = MouseParameters(key_modifier_state);
    parameters["button"] = Variant(button_index);
    if (button_index == 0 && hover_) {
        press_position_ = mouse_position_;
        active_ = hover_;
        // Invalid ids set :active along the pressed element's ancestors without sending any event.
        ChangeChain(active_chain_, hover_, "active", EventId::Invalid, EventId::Invalid, {});
        // The pressed element or its nearest focusable ancestor takes focus.
        for (Element* e = hover_; e && e != root_.get(); e = e->parent_)
            if (e->Focus(false))
                break;
        // hover_ is checked again because Focus handlers may detach the hovered element, and
        // OnElementDetach then nulls hover_.
        if (hover_) {
            ElementDocument* document = hover_->GetOwnerDocument();
            // Only documents with z-index auto are pulled to the front on a press.
            if (document && document->computed_.z_index.is_auto)
                document->PullToFront();
            drag_ = nullptr;
            // The nearest ancestor-or-self whose drag style is not None becomes the drag source; a
            // Block style stops the search with no source. The drag only starts on a later mouse
            // move.
            for (Element* e = hover_; e && e != root_.get(); e = e->parent_) {
                const Style::Drag drag = e->computed_.drag;
                if (drag == Style::Drag::Block)
                    break;
                if (drag != Style::Drag::None) {
                    drag_ = e;
                    break;
                }
            }
            drag_started_ = false;
        }
    }
    if (hover_)
        hover_->DispatchEvent(EventId::Mousedown, parameters);
    double_clicked_ = false;
    // A press is compared with the time the previous click was released. E.g. a click released at
    // 1.0 s and a press on the same element at 1.3 s give 0.3 < 0.5, so Dblclick follows
    // Mousedown.
    if (button_index == 0 && hover_ && hover_ == last_click_ && now() - last_click_time_ < kDoubleClickTime) {
        double_clicked_ = true;
        hover_->DispatchEvent(EventId::Dblclick, parameters);
    }
    return !IsMouseInteracting();
}

// Mouseup goes to whatever is under the cursor, for any button. The left button also clicks, ends
// any drag and releases :active.
bool Context::ProcessMouseButtonUp(int button_index, int key_modifier_state)
{
    Dictionary parameters = MouseParameters(key_modifier_state);
    parameters["button"] = Variant(button_index);
    if (hover_)
        hover_->DispatchEvent(EventId::Mouseup, parameters);
    if (button_index == 0) {
        // A click needs the press and the release on the same element; pressing on one element and
        // releasing on another sends no Click.
        if (hover_ && hover_ == active_) {
            hover_->DispatchEvent(EventId::Click, parameters);
            // The click that completed a double click does not start the next pair.
            last_click_ = double_clicked_ ? nullptr : hover_;
            last_click_time_ = now();
        }
        // The drag ends before :active is released, so Dragdrop and Dragend handlers still see the
        // pressed chain.
        EndDrag(key_modifier_state);
        active_ = nullptr;
        ChangeChain(active_chain_, nullptr, "active", EventId::Invalid, EventId::Invalid, {});
    }
    return !IsMouseInteracting();
}

// A plain float is taken as a vertical wheel delta.
bool Context::ProcessMouseWheel(float wheel_delta, int key_modifier_state)
{
    return ProcessMouseWheel(Vector2f{0.f, wheel_delta}, key_modifier_state);
}

// Returns true without any event when nothing is hovered. When the Mousescroll dispatch returns
// false, no element scrolls and false is returned.
bool Context::ProcessMouseWheel(Vector2f wheel_delta, int key_modifier_state)
{
    if (!hover_)
        return true;
    Dictionary parameters = MouseParameters(key_modifier_state);
    parameters["wheel_delta_x"] = Variant(wheel_delta.x);
    parameters["wheel_delta_y"] = Variant(wheel_delta.y);
    parameters["autoscroll"] = Variant(false);
    if (!hover_->DispatchEvent(EventId::Mousescroll, parameters))
        return false;
    // The nearest ancestor that can still scroll in the wheel's direction takes it.
    const Vector2f step = wheel_delta * (kWheelStepDp * dp_ratio_);
    for (Element* e = hover_; e && e != root_.get(); e = e->parent_) {
        const Vector2f before = e->scroll_offset_;
        if (step.x != 0 && scrolls(e->computed_.overflow_x))
            e->SetScrollLeft(before.x + step.x);
        if (step.y != 0 && scrolls(e->computed_.overflow_y))
            e->SetScrollTop(before.y + step.y);
        // When the setters leave the offset unchanged, the step passes on to the parent. Only the
        // first element whose offset moved gets Scroll.
        if (e->scroll_offset_ != before) {
            e->DispatchEvent(EventId::Scroll, {});
            break;
        }
    }
    return true;
}

bool Context::ProcessMouseLeave()
{
    // Setting mouse_inside_ to false keeps later hover updates empty until the next move. Mouseout
    // goes along the old chain with no Mouseover, and modifiers are reported as none.
    mouse_inside_ = false;
    hover_ = nullptr;
    ChangeChain(hover_chain_, nullptr, "hover", EventId::Mouseout, EventId::Invalid, MouseParameters(0));
    return !IsMouseInteracting();
}

bool Context::ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state)
{
    // Keys go to the focused element, or to the root when nothing has focus. Navigation runs only
    // when the Keydown dispatch returns true, and its result is not used here.
    Element* target = focus_ ? focus_ : root_.get();
    Dictionary parameters{{"key_identifier", Variant(int(key_identifier))}};
    add_modifiers(parameters, key_modifier_state);
    if (!target->DispatchEvent(EventId::Keydown, parameters))
        return false;
    Navigate(key_identifier, key_modifier_state);
    return true;
}

bool Context::ProcessKeyUp(Input::KeyIdentifier key_identifier, int key_modifier_state)
{
    Element* target = focus_ ? focus_ : root_.get();
    Dictionary parameters{{"key_identifier", Variant(int(key_identifier))}};
    add_modifiers(parameters, key_modifier_state);
    return target->DispatchEvent(EventId::Keyup, parameters);
}

// Encodes the code point as UTF-8 before sending it as text.
bool Context::ProcessTextInput(Character character)
{
    String text;
    StringUtilities::AppendUtf8(text, char32_t(character));
    return ProcessTextInput(text);
}

// A single char is sent as a one-byte string, with no encoding applied.
bool Context::ProcessTextInput(char character) { return ProcessTextInput(String(1, character)); }

bool Context::ProcessTextInput(const String& string)
{
    Element* target = focus_ ? focus_ : root_.get();
    return target->DispatchEvent(EventId::Textinput, {{"text", Variant(string)}});
}

} // namespace Rml
