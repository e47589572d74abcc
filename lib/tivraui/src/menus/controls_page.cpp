/*
 * Builds the controls settings page. In single-player mode it shows the binding list directly,
 * with a footer toggle that switches between the keyboard and controller default profiles. In
 * multiplayer it shows one card per player, and switches to the binding list for a player's
 * profile when that card requests editing. Rows start binding scans through tivrainput; the page's
 * Update pass polls for the end of a scan and refreshes the shown bindings. Re-rendering is
 * deferred: header, body and footer are rebuilt on an Update pass when render_requests differs
 * from rendered. While the page exists, g_config_page_controls points at it.
 */
#include "menu_elements.h"
#include <map>

#include "settings_modal.h"
#include "tivraui/label.h"
#include "tivraui/menus/controls_page.h"
#include "tivraui/menus/players.h"
#include "tivraui/toggle.h"
#include "tivrainput/binding_scan.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/profiles.h"

namespace tivraui {

using tivrainput::GameInput;
using tivrainput::InputDevice;

// Set by the ConfigPageControls constructor and reset to null by its destructor.
std::atomic<ConfigPageControls*> g_config_page_controls = nullptr;

namespace {

constexpr uint32_t kPrimaryL = 17, kElevatedSoft = 61, kTransparent = 64;
// Sets the grid width in render_body_players; kCardWidth sizes the spacers so they take up a
// card's space.
constexpr uint64_t kCardsPerRow = 4;
constexpr float kCardWidth = 256, kCardGap = 64;

} // namespace

// Reaches margin dp beyond its parent on every side and ignores the pointer, so scrolling it into
// view also brings that margin around the row into view.
ScrollBuffer::ScrollBuffer(ResourceId id, Element* parent, float margin) : Element(id, parent, 0, "div", false)
{
    set_position(Position::Absolute);
    set_inset(-margin, Unit::Dp);
    set_pointer_events(PointerEvents::None);
}

GameInputRowsWrapper::GameInputRowsWrapper(ResourceId id, Element* parent, const std::string& title, bool menu_group_)
    : Element(id, parent, 0, "div", false), menu_group(menu_group_)
{
    set_display(Display::Block);
    // An empty title, used for the ungrouped inputs, gives a wrapper with no heading.
    if (title.empty())
        return;
    Label* label = get_current_context().create_element<Label>(this, title, 5u);
    label->set_margin_top(24, Unit::Dp);
    label->set_margin_left(20, Unit::Dp);
    label->set_margin_bottom(8, Unit::Dp);
    label->set_color(kPrimaryL);
}

// Lays out the input name, two binding buttons for slots 0 and 1, and a clear or reset button,
// with the ScrollBuffer on top.
GameInputRow::GameInputRow(ResourceId id, Element* parent, const GameInputContext& context_, std::function<void()> on_focus_,
    std::function<void(GameInput, int)> on_bind, std::function<void(GameInput, bool)> on_clear_or_reset)
    : Element(id, parent, event_bit(EventType::Focus) | event_bit(EventType::Hover), "div", false), input(context_.input),
      on_focus(std::move(on_focus_))
{
    const ContextId context = get_current_context();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height(64, Unit::Dp);
    set_padding_top(4, Unit::Dp);
    set_padding_right(16, Unit::Dp);
    set_padding_bottom(4, Unit::Dp);
    set_padding_left(20, Unit::Dp);
    set_border_radius(theme::border_radius_small, Unit::Dp);
    set_background_color(kTransparent);
    active_style.set_background_color(kElevatedSoft);
    add_style(&active_style, "cont_opt_active");

    Label* name = context.create_element<Label>(this, context_.name, 4u);
    name->set_flex_with_basis(2, 1, 300, Unit::Percent);
    name->set_height_auto();

    Element* slots = menus::make_div(context, this);
    slots->set_display(Display::Flex);
    slots->set_position(Position::Relative);
    slots->set_flex_with_basis(2, 1, 400, Unit::Percent);
    slots->set_flex_direction(FlexDirection::Row);
    slots->set_align_items(AlignItems::Center);
    slots->set_justify_content(JustifyContent::SpaceBetween);
    slots->set_width(100, Unit::Percent);
    slots->set_height(56, Unit::Dp);
    slots->set_padding_right(12, Unit::Dp);
    slots->set_padding_left(4, Unit::Dp);
    slots->set_gap(4, Unit::Dp);
    for (int slot = 0; slot < 2; ++slot) {
        buttons[slot] = context.create_element<BindingButton>(slots, std::string());
        // Each callback captures its own slot by value, so a press reports the row's input
        // together with that button's slot.
        buttons[slot]->add_pressed_callback([this, on_bind, slot] { on_bind(input, slot); });
    }
    buttons[0]->set_as_primary_focus(true);

    IconButton* action = context_.clearable
        ? context.create_element<IconButton>(this, std::string("icons/Trash.svg"), ButtonStyle::Danger, 56)
        : context.create_element<IconButton>(this, std::string("icons/Reset.svg"), ButtonStyle::Warning, 56);
    // Clearable inputs get the trash button and pass reset=false; the others get the reset button
    // and pass reset=true.
    const bool reset = !context_.clearable;
    action->add_pressed_callback([this, on_clear_or_reset, reset] { on_clear_or_reset(input, reset); });
    scroll_buffer = context.create_element<ScrollBuffer>(this, 16.f);
}

// Focus and hover both highlight the row and call on_focus, which shows the input's description;
// only focus scrolls.
void GameInputRow::process_event(const Event& event)
{
    if (event.type == EventType::Focus) {
        const bool active = std::get<EventFocus>(event.data).active;
        set_style_enabled("cont_opt_active", active);
        if (active)
            on_focus();
        // Runs on both gaining and losing focus; scrolling the buffer keeps the 16 dp margin
        // around the row visible.
        scroll_buffer->scroll_into_view(false);
    } else if (event.type == EventType::Hover) {
        const bool active = std::get<EventHover>(event.data).active;
        set_style_enabled("cont_opt_active", active);
        if (active)
            on_focus();
    }
}

void GameInputRow::update_bindings(const std::vector<tivrainput::InputField>& bindings)
{
    // If fewer than two bindings are given, the remaining slots are left as they are.
    for (size_t slot = 0; slot < 2 && slot < bindings.size(); ++slot) {
        buttons[slot]->set_recording(false);
        // shown caches the last binding per slot, so set_binding runs only for a slot whose
        // binding changed.
        if (bindings[slot] != shown[slot]) {
            buttons[slot]->set_binding(bindings[slot].to_string());
            shown[slot] = bindings[slot];
        }
    }
}

void GameInputRow::focus_first_binding() { buttons[0]->focus(); }

ConfigPageControls::ConfigPageControls(ResourceId id, Element* parent) : ConfigPage(id, parent, event_bit(EventType::Update))
{
    // The mode is read once here; a page built in one mode stays in it.
    multiplayer = !tivrainput::is_single_player_mode();
    player_count = multiplayer ? tivrainput::get_player_count() : 1;
    // A single player always sees the mappings.
    editing = !multiplayer;
    set_as_navigation_container(NavigationType::Vertical);
    render();
    queue_update();
    // Published only after the first render has run.
    g_config_page_controls = this;
}

ConfigPageControls::~ConfigPageControls() { g_config_page_controls = nullptr; }

// Each part reads multiplayer and editing, so all three are brought to the same mode together.
void ConfigPageControls::render()
{
    render_header();
    render_body();
    render_footer();
}

// Header widgets are created once and then hidden or shown on each render, while the body is
// cleared and rebuilt.
void ConfigPageControls::render_header()
{
    if (!multiplayer) {
        hide_header();
        return;
    }
    const ContextId context = get_current_context();
    show_header();
    header->set_as_navigation_container(NavigationType::Horizontal);
    if (editing) {
        const std::string text = "Editing: " + tivrainput::get_profile_name(edited_profile);
        if (!profile_label) {
            profile_label = context.create_element<Label>(header->left, text, LabelStyle::Large);
        } else if (text != profile_label_text) {
            profile_label->set_text(text);
        }
        profile_label_text = text;
        profile_label->unhide();
        if (!go_back_button) {
            go_back_button = context.create_element<Button>(header->right, "Go back", ButtonStyle::Tertiary, 72);
            go_back_button->set_as_primary_focus(true);
            go_back_button->add_pressed_callback([this] {
                // Leaving edit mode sets focus_player_card, so the next players render puts focus
                // back on the card of selected_player.
                editing = false;
                focus_player_card = true;
                request_render();
            });
        }
        go_back_button->unhide();
        if (assign_players_button)
            assign_players_button->hide();
        return;
    }
    if (profile_label)
        profile_label->hide();
    if (!assign_players_button) {
        assign_players_button = context.create_element<Button>(header->right, "Assign players", ButtonStyle::Primary, 72);
        assign_players_button->set_as_primary_focus(true);
        assign_players_button->add_pressed_callback([] {
            // Assignment starts only when the minimum number of players is not assigned yet; the
            // modal opens either way.
            if (!tivrainput::has_min_players_assigned())
                tivrainput::start_player_assignment();
            open_assign_players_modal();
        });
    }
    if (go_back_button)
        go_back_button->hide();
    assign_players_button->unhide();
}

void ConfigPageControls::render_body()
{
    if (!multiplayer || editing) {
        // The right pane holds the input description, so it is shown only with the mappings.
        body->right->set_display(Display::Flex);
        render_body_mappings();
    } else {
        body->right->set_display(Display::None);
        render_body_players();
    }
}

void ConfigPageControls::render_body_players()
{
    const ContextId context = get_current_context();
    body->set_as_navigation_container(NavigationType::Horizontal);
    body->set_max_height(100, Unit::Percent);
    Element* left = body->left;
    // The left pane is replaced by cards, so the mapping rows, wrappers and description pointer
    // are dropped too; a null description makes show_input_description do nothing.
    left->clear_children();
    rows.clear();
    wrappers.clear();
    description = nullptr;
    player_cards.clear();
    left->set_display(Display::Block);
    left->set_padding_top(0, Unit::Dp);
    left->set_padding_bottom(0, Unit::Dp);
    left->set_padding_left(64, Unit::Dp);
    left->set_padding_right(64, Unit::Dp);
    left->set_as_navigation_container(NavigationType::GridColumn);
    left->set_position(Position::Relative);
    left->set_height_auto();
    left->set_max_height(100, Unit::Percent);
    left->set_overflow_y(Overflow::Auto);
    // Rows of four cards; past four players the last row is filled with spacers so the cards stay in columns.
    const uint64_t row_count = (player_count + kCardsPerRow - 1) / kCardsPerRow;
    Element* row = nullptr;
    for (uint64_t slot = 0; slot < row_count * kCardsPerRow; ++slot) {
        if (slot >= player_count && player_count <= kCardsPerRow)
            break;
        if (slot % kCardsPerRow == 0) {
            row = menus::make_div(context, left);
            row->set_as_navigation_container(NavigationType::GridRow);
            row->set_display(Display::Flex);
            row->set_flex_direction(FlexDirection::Row);
            row->set_justify_content(JustifyContent::Center);
            row->set_align_items(AlignItems::Center);
            row->set_width(100, Unit::Percent);
            row->set_height_auto();
            row->set_gap(kCardGap, Unit::Dp);
            // Each row gets a bottom margin of minus the gap; after the loop the last row's margin
            // is set back to zero.
            row->set_margin_bottom(-kCardGap, Unit::Dp);
        }
        if (slot >= player_count) {
            menus::make_div(context, row)->set_width(kCardWidth, Unit::Dp);
            continue;
        }
        // The card's index is its player number, which the card passes back in both callbacks.
        PlayerCard* card = context.create_element<PlayerCard>(row, int(slot), false);
        card->profile_changed_callback = [this](int player, int profile) { set_player_profile_from_card(player, profile); };
        card->edit_profile_callback = [this](int player) { edit_player(player); };
        if (slot == 0)
            card->set_as_primary_focus(true);
        player_cards.push_back(card);
    }
    if (row)
        row->set_margin_bottom(0, Unit::Dp);
    // One-shot: the flag is cleared whether or not selected_player is in range.
    if (focus_player_card) {
        focus_player_card = false;
        if (selected_player >= 0 && size_t(selected_player) < player_cards.size()) {
            player_cards[size_t(selected_player)]->focus_request = true;
            player_cards[size_t(selected_player)]->queue_update();
        }
    }
}

void ConfigPageControls::render_body_mappings()
{
    const ContextId context = get_current_context();
    body->set_as_navigation_container(NavigationType::Horizontal);
    // Runs before the right pane is rebuilt, so update_control_mappings runs while description
    // still holds the previous element or null.
    render_control_mappings();
    body->right->clear_children();
    description = context.create_element<Element>(body->right, 0u, std::string_view("p"), true);
    description->set_text("");
}

void ConfigPageControls::render_control_mappings()
{
    const ContextId context = get_current_context();
    Element* left = body->left;
    left->clear_children();
    left->set_display(Display::Block);
    left->set_padding(0, Unit::Dp);
    left->set_as_navigation_container(NavigationType::Vertical);
    left->set_position(Position::Relative);
    left->set_height(100, Unit::Percent);
    left->set_max_height(100, Unit::Percent);
    left->set_overflow_y(Overflow::Auto);
    Element* list = menus::make_div(context, left);
    list->set_display(Display::Block);
    list->set_width(100, Unit::Percent);
    list->set_max_height(100, Unit::Percent);
    list->set_overflow_y(Overflow::Scroll);
    list->set_as_navigation_container(NavigationType::GridColumn);
    list->set_padding_left(8, Unit::Dp);
    list->set_padding_right(8, Unit::Dp);
    rows.clear();
    // Groups are rebuilt on every render, so a change in which inputs are disabled takes effect on
    // the next render.
    build_input_groups();
    // Sets edited_profile before update_control_mappings reads it.
    select_single_player_profile();
    wrappers.clear();
    for (const InputGroup& group : groups) {
        if (group.inputs.empty())
            continue;
        // Only groups[1] is compared by address as the menu group; empty groups get no wrapper, so
        // wrappers can hold fewer than two entries.
        GameInputRowsWrapper* wrapper = context.create_element<GameInputRowsWrapper>(list, group.title, &group == &groups[1]);
        wrappers.push_back(wrapper);
        for (const GameInputContext& input : group.inputs) {
            // The focus handler captures the input by value, and the bind and clear handlers
            // receive it from the row.
            GameInputRow* row = context.create_element<GameInputRow>(wrapper, input,
                [this, game_input = input.input] { show_input_description(game_input); },
                [this](GameInput game_input, int slot) { start_binding(game_input, slot); },
                [this](GameInput game_input, bool reset) { clear_or_reset_binding(game_input, reset); });
            row->set_as_navigation_container(NavigationType::GridRow);
            rows.push_back(row);
        }
    }
    update_control_mappings();
    // One-shot focus set by edit_player, cleared once a first row exists to take it.
    if (focus_first_row && !rows.empty()) {
        rows.front()->focus_first_binding();
        focus_first_row = false;
    }
}

void ConfigPageControls::build_input_groups()
{
    // groups[0] holds the non-menu inputs under no title; groups[1] holds the menu inputs.
    groups[0] = {"", {}};
    groups[1] = {"Menu Inputs", {}};
    for (size_t i = 0; i < tivrainput::num_game_inputs; ++i) {
        const GameInput input = GameInput(i);
        if (tivrainput::is_input_disabled(input))
            continue;
        GameInputContext context{tivrainput::get_input_name(input), tivrainput::get_input_description(input), input,
            tivrainput::can_clear_input(input)};
        groups[tivrainput::is_menu_input(input) ? 1 : 0].inputs.push_back(std::move(context));
    }
}

void ConfigPageControls::select_single_player_profile()
{
    if (multiplayer)
        return;
    // A toggle value of 1 selects the keyboard default profile and any other value the controller
    // default; in multiplayer edited_profile is left to edit_player.
    edited_profile = device_toggle_value == 1 ? tivrainput::get_default_keyboard_profile()
                                              : tivrainput::get_default_controller_profile();
}

InputDevice ConfigPageControls::get_device_type() const
{
    // Multiplayer uses the device assigned to selected_player; single player casts the toggle
    // value.
    return multiplayer ? tivrainput::get_player_assignment_state(uint32_t(selected_player), false) : InputDevice(device_toggle_value);
}

void ConfigPageControls::update_control_mappings()
{
    if (!multiplayer) {
        selected_player = 0;
        select_single_player_profile();
    } else if (!editing) {
        // In multiplayer, the player cards are shown while not editing and there are no rows to
        // fill.
        return;
    }
    for (GameInputRowsWrapper* wrapper : wrappers) {
        wrapper->set_margin_top(0, Unit::Dp);
        wrapper->set_margin_bottom(0, Unit::Dp);
        if (wrapper->is_menu_group()) {
            // Menu inputs are bound on controllers only.
            if (get_device_type() == InputDevice::Keyboard)
                wrapper->hide();
            else
                wrapper->unhide();
            // Only the first menu wrapper is checked.
            break;
        }
    }
    std::vector<GameInputRowsWrapper*> shown;
    for (GameInputRowsWrapper* wrapper : wrappers)
        if (wrapper->get_display() != Display::None)
            shown.push_back(wrapper);
    // Only the first and last visible wrappers get the outer 8 dp margins; all margins were zeroed
    // above.
    if (!shown.empty()) {
        shown.front()->set_margin_top(8, Unit::Dp);
        shown.back()->set_margin_bottom(8, Unit::Dp);
    }
    // Gives each input its slot 0 and slot 1 bindings in order; rows were built from these same
    // groups, so at() finds every row's input.
    std::map<GameInput, std::vector<tivrainput::InputField>> bindings;
    for (const InputGroup& group : groups)
        for (const GameInputContext& input : group.inputs)
            for (int slot = 0; slot < 2; ++slot)
                bindings[input.input].push_back(tivrainput::get_profile_binding(edited_profile, input.input, slot));
    for (GameInputRow* row : rows)
        row->update_bindings(bindings.at(row->get_input()));
}

void ConfigPageControls::start_binding(GameInput input, int slot)
{
    // binding is polled in process_event; binding_menu_input decides whether the hint bar is
    // rebuilt when the scan ends.
    tivrainput::start_scanning_input(selected_player, input, slot, get_device_type());
    binding = true;
    binding_menu_input = tivrainput::is_menu_input(input);
}

void ConfigPageControls::clear_or_reset_binding(GameInput input, bool reset)
{
    // Reset needs the device to pick its defaults, while clear needs only the profile; either way
    // the rows refresh at once.
    if (reset)
        tivrainput::reset_input_binding(edited_profile, get_device_type(), input);
    else
        tivrainput::clear_input_binding(edited_profile, input);
    update_control_mappings();
}

void ConfigPageControls::show_input_description(GameInput input)
{
    if (!description)
        return;
    // Searches both groups in order; an unknown input clears the text.
    for (const InputGroup& group : groups)
        for (const GameInputContext& context : group.inputs)
            if (context.input == input) {
                description->set_text(context.description);
                return;
            }
    description->set_text("");
}

void ConfigPageControls::edit_player(int32_t player)
{
    // Recorded before the device check, so an unassigned player, whose device is COUNT, changes
    // selected_player without entering edit mode.
    selected_player = player;
    const InputDevice device = tivrainput::get_player_assignment_state(uint32_t(player), false);
    if (device == InputDevice::COUNT)
        return;
    edited_profile = tivrainput::get_player_profile(player, device);
    editing = true;
    focus_first_row = true;
    request_render();
}

void ConfigPageControls::set_player_profile_from_card(int32_t player, int32_t profile)
{
    const InputDevice device = tivrainput::get_player_assignment_state(uint32_t(player), false);
    // Profile changes for a player without an assigned device are ignored.
    if (device != InputDevice::COUNT)
        tivrainput::set_player_profile(player, profile, device);
}

void ConfigPageControls::render_footer()
{
    if (multiplayer && !editing) {
        hide_footer();
        return;
    }
    const ContextId context = get_current_context();
    show_footer();
    footer->set_as_navigation_container(NavigationType::Horizontal);
    footer->left->clear_children();
    // The footer's left side was just cleared, so the old toggle pointer is dropped; in
    // multiplayer it stays null.
    device_toggle = nullptr;
    if (!multiplayer) {
        device_toggle = context.create_element<IconToggle>(footer->left, "icons/Cont.svg", "icons/Keyboard.svg", true);
        device_toggle->set_checked(device_toggle_value == 1);
        // Switching devices only refreshes the mappings; update_control_mappings then selects the
        // matching default profile.
        device_toggle->add_checked_callback([this](bool keyboard) {
            device_toggle_value = keyboard ? 1 : 0;
            update_control_mappings();
        });
    }
    footer->right->clear_children();
    reset_button = context.create_element<Button>(footer->right, "Reset to defaults", ButtonStyle::Warning, 72);
    reset_button->add_pressed_callback([this] {
        // Resets the whole profile for the current device, not a single input.
        tivrainput::reset_profile_bindings(edited_profile, get_device_type());
        update_control_mappings();
    });
}

void ConfigPageControls::process_event(const Event& event)
{
    if (event.type != EventType::Update)
        return;
    // The end of a scan is found by polling, since start_binding only starts it.
    if (binding && !tivrainput::is_scanning_input()) {
        binding = false;
        update_control_mappings();
        // The modal's hint bar shows the menu bindings. A page shown outside the modal has no bar.
        if (binding_menu_input && config::settings_modal_exists())
            config::rebuild_modal_hint_bar();
    }
    // Several requests made since the last pass lead to a single render.
    if (const int32_t requested = render_requests; requested != rendered) {
        rendered = requested;
        render();
    }
    // Re-queued on every pass, so scan polling and render requests keep being checked.
    queue_update();
}

namespace config {

void create_controls_page(ContextId context, Element* parent) { context.create_element<ConfigPageControls>(parent); }

} // namespace config

} // namespace tivraui
