// Keyboard focus movement: Tab order by tab-index, arrow keys by nav-up/right/down/left, Space to click.
#include <limits>

#include "rmlite/Context.h"
#include "rmlite/StyleSheetSpecification.h"

namespace Rml {
namespace {

// An element takes part in Tab and arrow navigation only when it has tab-index auto, a focus style
// other than none, no disabled attribute, and IsVisible(true) holds.
bool navigable(Element* e)
{
    const Style::ComputedValues& cv = e->GetComputedValues();
    return cv.tab_index == Style::TabIndex::Auto && cv.focus != Style::Focus::None && !e->HasAttribute("disabled") &&
        e->IsVisible(true);
}

// A pre-order walk, so Tab order is document order. A display: none element is tested itself, but
// its subtree is skipped. GetNumChildren() without true leaves out the extra children beyond the
// normal ones.
void collect_navigable(Element* e, Vector<Element*>& out)
{
    if (navigable(e))
        out.push_back(e);
    if (e->GetComputedValues().display == Style::Display::None)
        return;
    for (int i = 0; i < e->GetNumChildren(); ++i)
        collect_navigable(e->GetChild(i), out);
}

Rectanglef border_rect(Element* e)
{
    return Rectanglef::FromPositionSize(e->GetAbsoluteOffset(BoxArea::Border), e->GetBox().GetSize(BoxArea::Border));
}

// The nearest candidate wholly beyond the given side of from; distance across the direction counts double.
Element* nearest_in_direction(Element* from, const Vector<Element*>& candidates, Input::KeyIdentifier key)
{
    const Rectanglef a = border_rect(from);
    const Vector2f ca = (a.p0 + a.p1) * 0.5f;
    constexpr float kSlack = 0.5f;
    Element* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (Element* e : candidates) {
        if (e == from || e == from->GetOwnerDocument())
            continue;
        const Rectanglef b = border_rect(e);
        const Vector2f cb = (b.p0 + b.p1) * 0.5f;
        float along = 0, across = 0;
        switch (key) {
        case Input::KI_RIGHT: along = b.Left() - a.Right(); across = std::abs(cb.y - ca.y); break;
        case Input::KI_LEFT: along = a.Left() - b.Right(); across = std::abs(cb.y - ca.y); break;
        case Input::KI_DOWN: along = b.Top() - a.Bottom(); across = std::abs(cb.x - ca.x); break;
        case Input::KI_UP: along = a.Top() - b.Bottom(); across = std::abs(cb.x - ca.x); break;
        default: return nullptr;
        }
        // kSlack lets candidates that touch from, or overlap it by up to half a pixel, still count
        // as beyond it.
        if (along < -kSlack)
            continue;
        // E.g. Right from a box spanning x 0 to 100 with centre y 50: a box starting at x 120 with
        // centre y 70 scores 20 + 2*20 = 60. It beats a box at x 300 with centre y 50, which
        // scores 200.
        const float score = std::max(along, 0.f) + 2.f * across;
        if (score < best_score) {
            best_score = score;
            best = e;
        }
    }
    return best;
}

} // namespace

Element* ElementDocument::FindNextTabElement(Element* current_element, bool forward)
{
    Vector<Element*> order;
    collect_navigable(this, order);
    if (order.empty())
        return nullptr;
    auto it = std::find(order.begin(), order.end(), current_element);
    // When current_element is not in the list, forward starts at the first element and backward at
    // the last.
    if (it == order.end())
        return forward ? order.front() : order.back();
    const size_t i = size_t(it - order.begin());
    // Wraps at both ends: with three elements, going backward from index 0 gives (0 + 3 - 1) % 3 =
    // 2.
    return order[forward ? (i + 1) % order.size() : (i + order.size() - 1) % order.size()];
}

Element* Context::FindNavigationTarget(Element* from, Input::KeyIdentifier key)
{
    PropertyId id;
    bool horizontal = false;
    switch (key) {
    case Input::KI_UP: id = PropertyId::NavUp; break;
    case Input::KI_DOWN: id = PropertyId::NavDown; break;
    case Input::KI_LEFT: id = PropertyId::NavLeft; horizontal = true; break;
    case Input::KI_RIGHT: id = PropertyId::NavRight; horizontal = true; break;
    default: return nullptr;
    }
    // The nav-* property for the key's direction decides the target: a string names it, and a
    // keyword may ask for a spatial search.
    const Property* nav = from->GetProperty(id);
    ElementDocument* document = from->GetOwnerDocument();
    if (!nav || !document)
        return nullptr;
    if (nav->unit == Unit::STRING) {
        const String target = nav->Get<String>();
        // A string starting with # is an id; any other string is a selector, queried in the same
        // document. Navigability is not checked here, and Focus decides later.
        Element* e = target.starts_with("#") ? document->GetElementById(target.substr(1)) : document->QuerySelector(target);
        return e == from ? nullptr : e;
    }
    const auto keyword = Style::Nav(nav->Get<int>());
    // Auto searches in every direction; horizontal applies only to left and right, and vertical
    // only to up and down.
    const bool automatic = keyword == Style::Nav::Auto || (keyword == Style::Nav::Horizontal && horizontal) ||
        (keyword == Style::Nav::Vertical && !horizontal);
    if (!automatic)
        return nullptr;
    Vector<Element*> candidates;
    collect_navigable(document, candidates);
    return nearest_in_direction(from, candidates, key);
}

bool Context::Navigate(Input::KeyIdentifier key, int key_modifier_state)
{
    Element* target = nullptr;
    if (key == Input::KI_TAB) {
        // Tab moves within the focused element's document. Without focus, it uses the last visible
        // document in stack order. Shift reverses the direction.
        ElementDocument* document = focus_ ? focus_->GetOwnerDocument() : nullptr;
        if (!document) {
            const Vector<ElementDocument*> documents = DocumentsInStackOrder();
            for (auto it = documents.rbegin(); it != documents.rend() && !document; ++it)
                if ((*it)->IsVisible())
                    document = *it;
        }
        if (document)
            target = document->FindNextTabElement(focus_, (key_modifier_state & Input::KM_SHIFT) == 0);
    } else if (key == Input::KI_SPACE && key_modifier_state == 0) {
        // Space with no modifiers clicks the focused element unless that element is a document,
        // and it always counts as handled.
        if (focus_ && focus_ != focus_->GetOwnerDocument())
            focus_->Click();
        return true;
    } else if (focus_) {
        target = FindNavigationTarget(focus_, key);
    }
    // Fails when nothing was found, the target already has focus, or it refuses focus. On success
    // the target scrolls with nearest alignment on both axes.
    if (!target || target == focus_ || !target->Focus(true))
        return false;
    target->ScrollIntoView(ScrollIntoViewOptions(ScrollAlignment::Nearest, ScrollAlignment::Nearest));
    return true;
}

} // namespace Rml
