/*
 * Builds the layout of a configuration page: a full-size column holding a header bar, a body with
 * two equal columns, and a footer bar. Header and footer start hidden. show_header and show_footer
 * reveal them and return the bar so callers can fill its left and right containers. The page keeps
 * large rounded bottom corners only while its footer is hidden, because a visible footer then
 * carries those corners.
 */
#include "tivraui/config_page.h"

namespace tivraui {

namespace {

void set_bottom_radii(Element& element, float radius)
{
    element.set_border_bottom_left_radius(radius, Unit::Dp);
    element.set_border_bottom_right_radius(radius, Unit::Dp);
}

} // namespace

// header chooses which edge gets the divider border, and a footer also rounds its bottom corners.
// SpaceBetween pushes the left container to the start and the right container to the end.
ConfigHeaderFooter::ConfigHeaderFooter(ResourceId id, Element* parent, bool header) : Element(id, parent, 0, "div", false)
{
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height_auto();
    set_as_navigation_container(NavigationType::Horizontal);
    set_padding(20, Unit::Dp);
    set_background_color(5u);
    if (header) {
        set_border_bottom_width(theme::border_width, Unit::Dp);
        set_border_bottom_color(57u);
    } else {
        set_border_top_width(theme::border_width, Unit::Dp);
        set_border_top_color(57u);
        set_bottom_radii(*this, theme::border_radius_large);
    }
    const ContextId context = get_current_context();
    left = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    right = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexEnd, 0u);
    // Both containers size to their content and lay their children out as a horizontal navigation
    // row with 8 dp gaps.
    for (Container* area : {left, right}) {
        area->set_align_items(AlignItems::Center);
        area->set_width_auto();
        area->set_height_auto();
        area->set_flex_basis_auto();
        area->set_row_gap(8, Unit::Dp);
        area->set_column_gap(8, Unit::Dp);
        area->set_as_navigation_container(NavigationType::Horizontal);
    }
}

ConfigBody::ConfigBody(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false)
{
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_grow(1);
    set_flex_shrink(1);
    set_flex_basis_auto();
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    const ContextId context = get_current_context();
    left = context.create_element<Element>(this, 0u, std::string_view("div"), false);
    right = context.create_element<Element>(this, 0u, std::string_view("div"), false);
    // Equal grow, shrink and basis share the width equally.
    for (Element* column : {left, right}) {
        column->set_flex_with_basis(1, 1, 100, Unit::Percent);
        column->set_width_auto();
        column->set_height_auto();
        column->set_padding(16, Unit::Dp);
    }
}

ConfigPage::ConfigPage(ResourceId id, Element* parent, uint32_t events_mask) : Element(id, parent, events_mask, "div", false)
{
    set_display(Display::Flex);
    set_position(Position::Relative);
    // Grow, shrink and a 100% basis let the page fill its parent's flex axis.
    set_flex_with_basis(1, 1, 100, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    const ContextId context = get_current_context();
    // All three parts are created up front, so the show and hide methods only toggle display and
    // never create or destroy elements.
    header = context.create_element<ConfigHeaderFooter>(this, true);
    header->set_display(Display::None);
    body = context.create_element<ConfigBody>(this);
    // While the footer is hidden the page is the bottom of the modal's window.
    set_bottom_radii(*this, theme::border_radius_large);
    footer = context.create_element<ConfigHeaderFooter>(this, false);
    footer->set_display(Display::None);
}

ConfigHeaderFooter* ConfigPage::show_header()
{
    header->set_display(Display::Flex);
    return header;
}

void ConfigPage::hide_header() { header->set_display(Display::None); }

ConfigHeaderFooter* ConfigPage::show_footer()
{
    footer->set_display(Display::Flex);
    // The footer now forms the bottom edge, so the page's own corners go square; hide_footer
    // restores them.
    set_bottom_radii(*this, 0);
    return footer;
}

void ConfigPage::hide_footer()
{
    footer->set_display(Display::None);
    set_bottom_radii(*this, theme::border_radius_large);
}

} // namespace tivraui
