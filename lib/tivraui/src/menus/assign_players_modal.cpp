/*
 * Builds and runs a modal that shows one card per player and lets the user keep, retry or confirm
 * the player assignment that the tivrainput assignment functions carry out.
 * init_assign_players_modal creates the modal once in its own UI context, and the constructor
 * publishes it through an atomic global pointer that the destructor clears.
 * open_assign_players_modal shows that context, marks the modal open, rebuilds the cards and
 * buttons and queues an update. From then on each Update event refreshes the cards, the button
 * states and a hidden focus trap, then queues the next update, until close_assign_players_modal
 * clears the open flag. update_buttons switches the footer between an assigning layout, with
 * Confirm shown, and a finished layout, with Keep and Reassign shown.
 */
#include "menu_elements.h"
#include <atomic>

#include "tivraui/button.h"
#include "tivraui/document.h"
#include "tivraui/label.h"
#include "tivraui/layout.h"
#include "tivraui/menus/players.h"
#include "tivraui/ui_state.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/ui_services.h"

namespace tivraui {

namespace {

// Colour values passed to the background and border setters; kBorder and kTransparent are also
// switched on the cards container in create_player_cards.
constexpr uint32_t kBGOverlay = 3, kModalOverlay = 4, kBorder = 56, kTransparent = 64;

// Atomic because close_assign_players_modal reads it from the input system's thread; null makes
// the open and close functions return without doing anything.
std::atomic<AssignPlayersModal*> g_assign_players_modal = nullptr;
// Holds kNullContext until init_assign_players_modal runs.
ContextId g_assign_players_context = kNullContext;

// The footer uses two of these content-sized groups, and justify sets which end of the footer the
// group's buttons sit at.
Container* button_group(ContextId context, Element* parent, JustifyContent justify)
{
    Container* group = context.create_element<Container>(parent, FlexDirection::Row, justify, 0u);
    group->set_align_items(AlignItems::Center);
    group->set_width_auto();
    group->set_height_auto();
    group->set_flex_basis_auto();
    group->set_gap(12, Unit::Dp);
    return group;
}

} // namespace

// Must run with the modal's context current, because every child is created through
// get_current_context; init_assign_players_modal opens the context before constructing.
AssignPlayersModal::AssignPlayersModal(ResourceId id, Element* parent)
    : Element(id, parent, event_bit(EventType::MenuAction), "div", false)
{
    const ContextId context = get_current_context();
    g_assign_players_modal = this;
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_background_color(kTransparent);
    // The modal starts hidden, and open_assign_players_modal later sets it to Block.
    set_display(Display::None);
    set_as_navigation_container(NavigationType::Spatial);

    // Absolute with inset 0, so the overlay covers the whole modal behind the window.
    Element* overlay = menus::make_div(context, this);
    overlay->set_background_color(kBGOverlay);
    overlay->set_position(Position::Absolute);
    overlay->set_inset(0, Unit::Dp);
    // A second full-cover layer whose only job is to centre the window on both axes.
    Element* centring = menus::make_div(context, this);
    centring->set_display(Display::Flex);
    centring->set_position(Position::Absolute);
    centring->set_inset(0, Unit::Dp);
    centring->set_align_items(AlignItems::Center);
    centring->set_justify_content(JustifyContent::Center);
    Element* window = menus::make_div(context, centring);
    window->set_display(Display::Flex);
    window->set_position(Position::Relative);
    // Together with the 100% width and the 700dp max width, the window fills narrow screens and
    // stops growing past 700dp.
    window->set_flex_with_basis(1, 1, 100, Unit::Percent);
    window->set_flex_direction(FlexDirection::Column);
    window->set_width(100, Unit::Percent);
    window->set_gap(20, Unit::Dp);
    window->set_max_width(700, Unit::Dp);
    window->set_height_auto();
    window->set_margin_auto();
    window->set_border_width(theme::border_width, Unit::Dp);
    window->set_border_radius(theme::border_radius_large, Unit::Dp);
    window->set_border_color(kBorder);
    window->set_background_color(kModalOverlay);

    // Holds the focus while players are still needed, so presses that assign them press no button.
    focus_trap = context.create_element<Element>(window, 0u, std::string_view("button"), false);
    // Zero size and zero opacity let the trap take focus without being seen or taking up layout
    // space.
    focus_trap->set_position(Position::Absolute);
    focus_trap->set_width(0, Unit::Dp);
    focus_trap->set_height(0, Unit::Dp);
    focus_trap->set_opacity(0);
    focus_trap->enable_focus();

    Element* header = menus::make_div(context, window);
    header->set_display(Display::Block);
    header->set_width(100, Unit::Percent);
    header->set_height_auto();
    header->set_padding_top(16, Unit::Dp);
    header->set_padding_left(20, Unit::Dp);
    header->set_padding_right(20, Unit::Dp);
    context.create_element<Label>(header, "Assign Players", 2u);

    // Left empty here; create_player_cards fills it and sets its height, padding and borders from
    // the player count.
    cards_container = menus::make_div(context, window);
    cards_container->set_width(100, Unit::Percent);
    cards_container->set_padding_left(20, Unit::Dp);
    cards_container->set_padding_right(20, Unit::Dp);
    cards_container->set_padding_top(0, Unit::Dp);
    cards_container->set_padding_bottom(0, Unit::Dp);

    Element* footer = menus::make_div(context, window);
    footer->set_display(Display::Flex);
    footer->set_position(Position::Relative);
    footer->set_flex_direction(FlexDirection::Row);
    footer->set_as_navigation_container(NavigationType::Horizontal);
    footer->set_align_items(AlignItems::Center);
    footer->set_justify_content(JustifyContent::SpaceBetween);
    footer->set_width(100, Unit::Percent);
    footer->set_height_auto();
    footer->set_padding_top(0, Unit::Dp);
    footer->set_padding_bottom(20, Unit::Dp);
    footer->set_padding_left(20, Unit::Dp);
    footer->set_padding_right(20, Unit::Dp);

    Container* left = button_group(context, footer, JustifyContent::FlexStart);
    // Starts disabled; update_buttons enables it only once assignment has ended with the minimum
    // number of players.
    keep_button = context.create_element<Button>(left, "Keep players", ButtonStyle::Tertiary, 72);
    keep_button->set_enabled(false);
    keep_button->add_pressed_callback([] { tivrainput::finish_player_assignment(); });
    Container* right = button_group(context, footer, JustifyContent::FlexEnd);
    retry_button = context.create_element<Button>(right, "Retry", ButtonStyle::Warning, 72);
    retry_button->set_enabled(false);
    // The trap is enabled and focused before assignment starts, so button presses used to claim
    // players land on the trap; update_buttons then shows the assigning layout.
    retry_button->add_pressed_callback([this] {
        set_focus_trap_enabled(true);
        focus_trap->focus();
        tivrainput::start_player_assignment();
        update_buttons();
    });
    // Enabled by the Update handler only while assignment_has_min_players is true.
    confirm_button = context.create_element<Button>(right, "Confirm", ButtonStyle::Primary, 72);
    confirm_button->set_enabled(false);
    confirm_button->add_pressed_callback([] { tivrainput::commit_player_assignment(); });
}

AssignPlayersModal::~AssignPlayersModal() { g_assign_players_modal = nullptr; }

// Rebuilds every card from scratch. Up to 12 players the container may reach 1080dp with no
// border; above 12 it is capped at 528dp, scrolls, and gets top and bottom borders and padding.
void AssignPlayersModal::create_player_cards()
{
    const ContextId context = get_current_context();
    cards_container->clear_children();
    cards.clear();
    const uint64_t count = tivrainput::get_player_count();
    const bool tall = count <= 12;
    cards_container->set_overflow_y(Overflow::Auto);
    cards_container->set_max_height(tall ? 1080 : 528, Unit::Dp);
    cards_container->set_padding_top(tall ? 0 : 20, Unit::Dp);
    cards_container->set_padding_bottom(tall ? 0 : 20, Unit::Dp);
    cards_container->set_border_top_width(tall ? 0 : theme::border_width, Unit::Dp);
    cards_container->set_border_bottom_width(tall ? 0 : theme::border_width, Unit::Dp);
    cards_container->set_border_color(tall ? kTransparent : kBorder);
    // Player 0 always opens a row because 0 % 4 == 0, so row is set before any card uses it. With
    // a count of 0 the loop and the filler branch both skip, and row stays unused.
    Element* row = nullptr;
    for (uint64_t player = 0; player < count; ++player) {
        if (player % 4 == 0) {
            row = menus::make_div(context, cards_container);
            row->set_display(Display::Flex);
            row->set_flex_direction(FlexDirection::Row);
            row->set_justify_content(JustifyContent::SpaceBetween);
            row->set_align_items(AlignItems::Center);
            row->set_width(100, Unit::Percent);
            row->set_gap(12, Unit::Dp);
            row->set_as_navigation_container(NavigationType::Horizontal);
        }
        PlayerCard* card = context.create_element<PlayerCard>(row, int(player), true);
        // In the scrolling layout every card gets these values. Otherwise bottom padding goes only
        // to players with another card four places later: with 6 players, players 0 and 1 get it
        // and players 2 to 5 do not.
        if (!tall) {
            card->set_margin_top(-20, Unit::Dp);
            card->set_padding_top(20, Unit::Dp);
            card->set_padding_bottom(20, Unit::Dp);
        } else if (player + 4 < count) {
            card->set_padding_bottom(20, Unit::Dp);
        }
        cards.push_back(card);
    }
    // Pads a partial last row out to four slots so SpaceBetween lines its cards up with the rows
    // above. With 6 players, 4 - 6 % 4 = 2 fillers of 128dp are added. With 4 or fewer players
    // there is only one row and no fillers.
    if (count > 4 && count % 4 != 0)
        for (uint64_t filler = 0; filler < 4 - count % 4; ++filler)
            menus::make_div(context, row)->set_width(128, Unit::Dp);
}

// While assigning, Keep is hidden and Retry stays disabled until the Update handler sees enough
// players. Once assignment is over, Keep and Reassign are shown and Confirm is hidden.
void AssignPlayersModal::update_buttons()
{
    if (tivrainput::is_assigning_players()) {
        keep_button->set_display(Display::None);
        keep_button->set_enabled(false);
        retry_button->set_enabled(false);
        retry_button->set_text("Retry");
        confirm_button->set_display(Display::Flex);
        return;
    }
    const bool enough = tivrainput::has_min_players_assigned();
    keep_button->set_display(Display::Flex);
    keep_button->set_enabled(enough);
    retry_button->set_enabled(true);
    retry_button->set_text("Reassign");
    (enough ? static_cast<Element*>(keep_button) : retry_button)->focus();
    confirm_button->set_display(Display::None);
}

// Enabled and focusable are always switched together, so a disabled trap can't be reached by
// navigation.
void AssignPlayersModal::set_focus_trap_enabled(bool on)
{
    focus_trap->set_enabled(on);
    focus_trap->set_focusable(on);
}

// While holding, the trap is focused on every update. On release it is disabled only once focus
// has already moved off it, so a trap that still has focus stays enabled until a later update.
void AssignPlayersModal::update_focus_trap(bool hold)
{
    if (hold) {
        if (!focus_trap->is_enabled())
            set_focus_trap_enabled(true);
        focus_trap->focus();
    } else if (focus_trap->is_enabled() && get_current_context().get_focused_element() != focus_trap) {
        set_focus_trap_enabled(false);
    }
}

void AssignPlayersModal::process_event(const Event& event)
{
    // A closed modal ignores all events and queues no more updates, which ends the update loop
    // started by open_assign_players_modal.
    if (!open)
        return;
    if (event.type == EventType::Update) {
        // The cards are rebuilt whenever the player count no longer matches the number of cards.
        if (cards.empty() || cards.size() != tivrainput::get_player_count())
            create_player_cards();
        for (PlayerCard* card : cards)
            card->update();
        // Once the assignment has the minimum number of players, the trap lets go and Confirm and
        // Retry become pressable.
        if (tivrainput::is_assigning_players()) {
            const bool enough = tivrainput::assignment_has_min_players();
            update_focus_trap(!enough);
            confirm_button->set_enabled(enough);
            retry_button->set_enabled(enough);
        } else {
            update_focus_trap(false);
        }
        queue_update();
    } else if (event.type == EventType::MenuAction) {
        // Back is ignored while players are still needed. Otherwise the first Back moves focus to
        // Keep, and a Back while Keep has focus finishes the assignment.
        if (tivrainput::assignment_needs_players())
            return;
        if (std::get<EventMenuAction>(event.data).action != MenuAction::Back)
            return;
        if (get_current_context().get_focused_element() == keep_button)
            tivrainput::finish_player_assignment();
        else
            keep_button->focus();
    }
}

// Opening the context makes it current for the constructor. This must run before the open and
// close functions, which do nothing while the global pointer is null.
void init_assign_players_modal()
{
    g_assign_players_context = create_context();
    g_assign_players_context.open();
    g_assign_players_context.create_element<AssignPlayersModal>(g_assign_players_context.get_root_element());
    g_assign_players_context.close();
}

AssignPlayersModal* get_assign_players_modal() { return g_assign_players_modal; }
ContextId get_assign_players_context() { return g_assign_players_context; }

void open_assign_players_modal()
{
    AssignPlayersModal* modal = g_assign_players_modal;
    if (!modal)
        return;
    // Whatever context was open is closed so the modal's context can be opened, then reopened at
    // the end so the caller's context is current again.
    const ContextId previous = try_close_current_context();
    if (!is_context_shown(g_assign_players_context))
        show_context(g_assign_players_context);
    g_assign_players_context.open();
    modal->open = true;
    modal->set_display(Display::Block);
    modal->create_player_cards();
    modal->update_buttons();
    modal->queue_update();
    g_assign_players_context.close();
    if (previous != kNullContext)
        previous.open();
}

void close_assign_players_modal()
{
    AssignPlayersModal* modal = g_assign_players_modal;
    if (!modal)
        return;
    // The input system's thread: the modal changes only under its context's lock, and the UI state's
    // lock comes first.
    std::lock_guard lock(get_ui_mutex());
    // Both flags are read first: shown decides whether to hide, and opened makes this call close
    // the context only if it was the one that opened it.
    const bool shown = is_context_shown(g_assign_players_context);
    const bool opened = g_assign_players_context.open_if_not_already();
    modal->open = false;
    if (shown)
        modal->set_display(Display::None);
    if (opened)
        g_assign_players_context.close();
    if (shown)
        hide_context(g_assign_players_context);
}

} // namespace tivraui
