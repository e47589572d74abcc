// Small building blocks of the screens: a flex box, a box that scrolls one way, and outlines drawn by an
// extra element laid over their parent.
#pragma once

#include "tivraui/element.h"

namespace tivraui {

class Container : public Element {
public:
    Container(ResourceId id, Element* parent, FlexDirection direction, JustifyContent justify, uint32_t events_mask);
    std::string_view get_type_name() const override { return "Container"; }
};

enum class ScrollDirection : uint32_t { Horizontal, Vertical };

// Fills its parent and scrolls along its direction; another direction scrolls neither way.
class ScrollContainer : public Element {
public:
    ScrollContainer(ResourceId id, Element* parent, ScrollDirection direction);
    std::string_view get_type_name() const override { return "ScrollContainer"; }
};

// An outline inside or around its parent; draws no colour of its own.
class PseudoBorder : public Element {
public:
    PseudoBorder(ResourceId id, Element* parent, bool inset, float width, float offset);
    std::string_view get_type_name() const override { return "PseudoBorder"; }
};

// A ring around its parent that pulses while the parent has the "focus" state.
class FocusBorder : public PseudoBorder {
public:
    FocusBorder(ResourceId id, Element* parent, bool wide);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "FocusBorder"; }

private:
    Element* owner;
};

} // namespace tivraui
