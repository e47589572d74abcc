/*
 * Builds layout elements: a flex Container, a ScrollContainer that fills its parent and scrolls on
 * one axis, and PseudoBorder, an absolutely placed border that ignores the pointer. FocusBorder is
 * a PseudoBorder outside its parent whose colour pulses while the parent's "focus" style state is
 * on, refreshed on each Update event.
 */
#include "tivraui/layout.h"

#include "tivraui/button.h"

namespace tivraui {

Container::Container(ResourceId id, Element* parent, FlexDirection direction, JustifyContent justify, uint32_t events_mask)
    : Element(id, parent, events_mask, "div", false)
{
    set_display(Display::Flex);
    set_flex_direction(direction);
    set_justify_content(justify);
}

ScrollContainer::ScrollContainer(ResourceId id, Element* parent, ScrollDirection direction) : Element(id, parent, 0, "div", false)
{
    set_flex_with_basis(1, 1, 100, Unit::Percent);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    // Any other direction fills the parent without scrolling.
    if (direction == ScrollDirection::Vertical) {
        set_max_height(100, Unit::Percent);
        set_overflow_y(Overflow::Auto);
    } else if (direction == ScrollDirection::Horizontal) {
        set_max_width(100, Unit::Percent);
        set_overflow_x(Overflow::Auto);
    }
}

PseudoBorder::PseudoBorder(ResourceId id, Element* parent, bool inset, float width, float offset) : Element(id, parent, 0, "div", false)
{
    // Non-positive widths fall back to the theme width. Inside, the inset equals the border;
    // outside it is -(border + offset), so border 2 and offset 4 give -6.
    const float border = width > 0 ? width : theme::border_width;
    set_border_width(border, Unit::Dp);
    set_position(Position::Absolute);
    set_pointer_events(PointerEvents::None);
    set_inset(inset ? border : -(border + offset), Unit::Dp);
}

FocusBorder::FocusBorder(ResourceId id, Element* parent, bool wide)
    : PseudoBorder(id, parent, false, 2 * theme::border_width, (wide ? 4 : 2) * theme::border_width), owner(parent)
{
    set_border_color(17u, 0);
}

void FocusBorder::process_event(const Event& event)
{
    if (event.type != EventType::Update)
        return;
    if (owner->is_style_enabled("focus"))
        set_border_color(get_pulse_color(750));
    else
        set_border_color(17u, 0);
    queue_update();
}

} // namespace tivraui
