// The element's side of arrow-key navigation: container flags, focusability and the nav-children lists.
#include "tivraui/element.h"

namespace tivraui {

// Registers with the nearest ancestor container, if any, so it must run after the parent is set; a
// top-level container joins no list.
void Element::set_as_navigation_container(NavigationType type)
{
    navigation_container = true;
    navigation_type = type;
    if (Element* container = find_nav_container())
        container->nav_children.push_back(this);
}

Element* Element::find_nav_container()
{
    for (Element* p = parent; p; p = p->parent)
        if (p->navigation_container)
            return p;
    return nullptr;
}

// Invisible, self-disabled or focus-none elements are skipped. Tab-index auto makes a target, and
// anything else is a pass-through that collect_focusable descends into.
Focusability Element::focusability() const
{
    const Rml::Style::ComputedValues& cv = element->GetComputedValues();
    if (!element->IsVisible() || !enabled || cv.focus == Rml::Style::Focus::None)
        return Focusability::Skip;
    return cv.tab_index == Rml::Style::TabIndex::Auto ? Focusability::Target : Focusability::NotTarget;
}

void Element::collect_focusable(Element* container)
{
    for (Element* child : children) {
        switch (child->focusability()) {
        case Focusability::Skip: break;
        case Focusability::Target: container->nav_children.push_back(child); break;
        case Focusability::NotTarget: child->collect_focusable(container); break;
        }
    }
}

// An invisible subtree adds nothing. kept is added even if hidden or disabled, so the current
// focus stays reachable. A nested container is pushed before its own rebuild and falls back to a
// plain focusable scan; it is popped again when both leave it empty.
void Element::rebuild_nav_children(Element* container, Element* kept)
{
    if (!element->IsVisible())
        return;
    for (Element* child : children) {
        if (child == kept) {
            container->nav_children.push_back(child);
            continue;
        }
        if (!child->element->IsVisible() || !child->enabled)
            continue;
        if (child->focusability() == Focusability::Target || child->navigation_container)
            container->nav_children.push_back(child);
        if (child->navigation_container) {
            child->nav_children.clear();
            child->rebuild_nav_children(child, kept);
            if (child->nav_children.empty())
                child->collect_focusable(child);
            if (child->nav_children.empty())
                container->nav_children.pop_back();
        } else {
            child->rebuild_nav_children(container, kept);
        }
    }
}

} // namespace tivraui
