/*
 * Builds the panel that shows one mod: a header with thumbnail, title and version, a scrolling
 * body with authors and description, and a footer with an enable toggle, a note and a Configure
 * button. The owner fills every part through set_mod_details and can lock the toggle afterwards
 * with disable_toggle. User actions leave the panel only through the mod_toggled and
 * configure_pressed callback members, which the constructor connects to the toggle and the button.
 */
#include "tivra/mod_facade.hpp"
#include "tivraui/button.h"
#include "tivraui/image.h"
#include "tivraui/label.h"
#include "tivraui/layout.h"
#include "tivraui/menus/mods_menu.h"
#include "tivraui/toggle.h"

namespace tivraui {

namespace {
// Colour numbers handed to the background, border and text colour setters.
constexpr uint32_t kBGOverlay = 3, kBGShadow = 5, kPrimary = 16, kBorderSoft = 57;
} // namespace

ModDetailsPanel::ModDetailsPanel(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false)
{
    const ContextId context = get_current_context();
    set_flex_with_basis(1, 1, 200, Unit::Percent);
    set_height(100, Unit::Percent);
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_background_color(kBGOverlay);

    Element* header = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    header->set_flex(0, 0);
    header->set_padding(16, Unit::Dp);
    header->set_gap(16, Unit::Dp);
    header->set_background_color(kBGShadow);
    header->set_border_bottom_width(theme::border_width, Unit::Dp);
    header->set_border_bottom_color(kBorderSoft);

    Element* thumbnail_container =
        context.create_element<Container>(header, FlexDirection::Column, JustifyContent::SpaceEvenly, 0u);
    thumbnail_container->set_flex(0, 0);
    thumbnail = context.create_element<Image>(thumbnail_container, std::string_view());
    thumbnail->set_width(100, Unit::Dp);
    thumbnail->set_height(100, Unit::Dp);
    thumbnail->set_background_color(kBGOverlay);

    Element* header_details =
        context.create_element<Container>(header, FlexDirection::Column, JustifyContent::SpaceEvenly, 0u);
    header_details->set_flex(1, 1);
    header_details->set_flex_basis(100, Unit::Percent);
    header_details->set_text_align(TextAlign::Left);
    title = context.create_element<Label>(header_details, LabelStyle::Huge);
    version = context.create_element<Label>(header_details, LabelStyle::Large);

    Element* body = context.create_element<ScrollContainer>(this, ScrollDirection::Vertical);
    body->set_text_align(TextAlign::Left);
    body->set_padding(16, Unit::Dp);
    authors = context.create_element<Label>(body, LabelStyle::Large);
    authors->set_margin_bottom(16, Unit::Dp);
    description = context.create_element<Label>(body, LabelStyle::Large);

    Element* footer = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::SpaceAround, 0u);
    footer->set_as_navigation_container(NavigationType::Horizontal);
    footer->set_flex(0, 0);
    footer->set_padding(16, Unit::Dp);
    // Overrides the SpaceAround passed at creation, so the toggle row sits at the left end and
    // Configure at the right.
    footer->set_justify_content(JustifyContent::SpaceBetween);
    footer->set_border_top_width(theme::border_width, Unit::Dp);
    footer->set_border_top_color(kBorderSoft);
    footer->set_background_color(kBGShadow);

    Element* enable_row = context.create_element<Container>(footer, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    enable_row->set_align_items(AlignItems::Center);
    enable_row->set_gap(16, Unit::Dp);
    enable_toggle = context.create_element<Toggle>(enable_row, true);
    note = context.create_element<Label>(enable_row, std::string_view(), LabelStyle::Small);
    note->set_color(kPrimary);
    configure_button = context.create_element<Button>(footer, std::string_view("Configure"), ButtonStyle::Secondary, 72);

    // The lambdas read mod_toggled and configure_pressed at event time, so callbacks set after
    // construction still apply; an unset callback makes the toggle or press do nothing further.
    enable_toggle->add_checked_callback([this](bool checked) {
        if (mod_toggled)
            mod_toggled(checked);
    });
    configure_button->add_pressed_callback([this] {
        if (configure_pressed)
            configure_pressed();
    });
}

void ModDetailsPanel::set_mod_details(const tivra::mods::ModDetails& new_details, const std::string& thumbnail_source,
    bool checked, bool toggle_enabled, bool show_note, bool configure_enabled, int32_t block_reason)
{
    // The panel keeps its own copy of the details; every field below is rewritten on each call, so
    // no text from an earlier mod remains.
    details = new_details;
    thumbnail->set_src(thumbnail_source);
    title->set_text(details.display_name);
    version->set_text(details.version.to_string());
    std::string authors_text = "Authors:";
    // Joins the names after the prefix: {"A", "B"} gives "Authors: A, B", and an empty list leaves
    // just "Authors:".
    for (size_t i = 0; i < details.authors.size(); ++i)
        authors_text += (i == 0 ? " " : ", ") + details.authors[i];
    authors->set_text(authors_text);
    description->set_text(details.description);
    enable_toggle->set_checked(checked);
    enable_toggle->set_enabled(toggle_enabled);
    configure_button->set_enabled(configure_enabled);
    // The note is hidden unless show_note; when shown, a nonzero block_reason picks the library's
    // reason text, and 0 gives the dependency message.
    note->set_display(show_note ? Display::Block : Display::None);
    if (show_note)
        note->set_text(block_reason != 0 ? tivra::mods::get_mod_block_reason_text(block_reason)
                                         : "A currently enabled mod requires this mod");
}

// Only ever turns the toggle off; the next set_mod_details call sets it from toggle_enabled again.
void ModDetailsPanel::disable_toggle() { enable_toggle->set_enabled(false); }

} // namespace tivraui
