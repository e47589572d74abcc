/*
 * Builds one player's card in the player menu: a square tile whose icon shows how that player is
 * assigned and, on full-size cards, a profile picker and an edit button. The constructor lays the
 * elements out once. update() is meant to run repeatedly; it refreshes the icon, the tile colors,
 * the assignment flash and an add-player pill from the tivrainput state. Compact cards read the
 * in-progress assignment table while players are being assigned, and full cards read the committed
 * one.
 */
#include <chrono>
#include <string>

#include "tivraui/button.h"
#include "tivraui/label.h"
#include "tivraui/menus/players.h"
#include "tivraui/pill_button.h"
#include "tivraui/select.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/profiles.h"

namespace tivraui {

using tivrainput::InputDevice;

namespace {

constexpr uint32_t kText = 7, kTextDim = 9, kPrimaryL = 17, kPrimaryA20 = 20, kBorderSoft = 57, kTransparent = 64;

// Returns true at the first index below the player count that is valid in the in-progress table,
// which is what the second argument true selects; a zero count gives false.
bool any_player_assigned()
{
    for (uint64_t player = 0; player < tivrainput::get_player_count(); ++player)
        if (tivrainput::is_player_index_valid(uint32_t(player), true))
            return true;
    return false;
}

// Profile ids in picker order: the assigned controller's own profile when one is found, or the
// player's keyboard profile (created if needed), then the device's default, then every custom
// profile. Each option's value is the id as a decimal string, and the change callback reads it
// back with std::stoi.
std::vector<SelectOption> profile_entries(int player, InputDevice device)
{
    std::vector<int32_t> profiles;
    if (device == InputDevice::Controller) {
        SDL_GameController* controller = tivrainput::get_player_assignment(player, false).controller;
        if (const int32_t own = controller ? tivrainput::find_controller_profile(controller) : -1; own >= 0)
            profiles.push_back(own);
        profiles.push_back(tivrainput::get_default_controller_profile());
    } else {
        profiles.push_back(tivrainput::get_or_create_keyboard_player_profile(player));
        profiles.push_back(tivrainput::get_default_keyboard_profile());
    }
    for (int32_t profile : tivrainput::get_custom_profiles(device))
        profiles.push_back(profile);
    std::vector<SelectOption> entries;
    for (int32_t profile : profiles)
        entries.push_back({tivrainput::get_profile_name(profile), std::to_string(profile)});
    return entries;
}

} // namespace

PlayerCard::PlayerCard(ResourceId id, Element* parent, int player_, bool compact_)
    : Element(id, parent, event_bit(EventType::Focus), "div", false), player(player_), compact(compact_)
{
    const ContextId context = get_current_context();
    // Compact cards use a 128 dp tile with a 64 dp icon; full cards use 256 dp and 128 dp.
    const float size = compact ? 128 : 256, icon_size = compact ? 64 : 128;
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::FlexStart);
    set_justify_content(JustifyContent::FlexStart);
    set_width(size, Unit::Dp);
    set_height_auto();
    set_gap(8, Unit::Dp);
    if (!compact) {
        set_as_navigation_container(NavigationType::GridColumn);
        set_padding_top(64, Unit::Dp);
        set_padding_bottom(64, Unit::Dp);
        context.create_element<Label>(this, "Player " + std::to_string(player + 1), LabelStyle::Normal);
    }
    square = context.create_element<Element>(this, 0u, std::string_view("div"), false);
    square->set_display(Display::Flex);
    square->set_position(Position::Relative);
    square->set_flex_direction(FlexDirection::Column);
    square->set_align_items(AlignItems::Center);
    square->set_justify_content(JustifyContent::Center);
    square->set_width(size, Unit::Dp);
    square->set_height(size, Unit::Dp);
    square->set_border_color(kBorderSoft);
    square->set_border_width(theme::border_width, Unit::Dp);
    square->set_border_radius(theme::border_radius_small, Unit::Dp);
    square->set_background_color(kTransparent);
    if (compact) {
        Label* tag = context.create_element<Label>(square, "P" + std::to_string(player + 1), LabelStyle::Small);
        tag->set_position(Position::Absolute);
        tag->set_top(8, Unit::Dp);
        tag->set_left(8, Unit::Dp);
        tag->set_color(kTextDim);
    }
    icon = context.create_element<Svg>(square, "icons/RecordBorder.svg");
    icon->set_width(icon_size, Unit::Dp);
    icon->set_height(icon_size, Unit::Dp);
    icon->set_image_color(kTextDim);
    icon->set_display(Display::None);
    // Compact cards stop here, so they never get the profile picker or the edit button.
    if (compact)
        return;
    update_device_icon();
    context.create_element<Label>(this, "Profile", LabelStyle::Normal)->set_margin_top(8, Unit::Dp);
    // Any assignment state other than Controller gets the keyboard profile list.
    const InputDevice device = tivrainput::get_player_assignment_state(player, false) == InputDevice::Controller
        ? InputDevice::Controller
        : InputDevice::Keyboard;
    const int32_t current = tivrainput::get_player_profile(player, device);
    select = context.create_element<Select>(this, profile_entries(player, device), std::to_string(current));
    select->add_change_callback([this](const SelectOption& option, int) {
        if (profile_changed_callback)
            profile_changed_callback(player, std::stoi(option.value));
    });
    select->set_width(100, Unit::Percent);
    edit_button = context.create_element<Button>(this, "Edit Profile", ButtonStyle::Secondary, 48);
    edit_button->set_width(100, Unit::Percent);
    edit_button->add_pressed_callback([this] {
        if (edit_profile_callback)
            edit_profile_callback(player);
    });
    // Validity is read once, from the committed table, when the card is built.
    const bool valid = tivrainput::is_player_index_valid(player, false);
    select->set_enabled(valid);
    edit_button->set_enabled(valid);
}

// Only compact cards read the in-progress table, and only while assignment runs.
bool PlayerCard::reads_in_progress_table() const { return compact && tivrainput::is_assigning_players(); }

// icon_state becomes 2 for a controller and 1 for an assignment with no controller pointer. A full
// card's unassigned player gets 0 with the icon hidden. A compact card's unassigned player gets 4
// (spinner) if it is next to be assigned and 3 otherwise.
void PlayerCard::update_device_icon()
{
    const bool in_progress = reads_in_progress_table();
    if (tivrainput::is_player_index_valid(player, in_progress)) {
        const bool controller = tivrainput::get_player_assignment(player, in_progress).controller != nullptr;
        icon_state = controller ? 2 : 1;
        icon->set_src(controller ? "icons/Cont.svg" : "icons/Keyboard.svg");
        icon->set_display(Display::Block);
    } else if (!compact) {
        icon_state = 0;
        icon->set_display(Display::None);
    } else {
        const bool next = tivrainput::is_next_player_to_assign(player);
        icon_state = next ? 4 : 3;
        icon->set_src(next ? "icons/RecordSpinner.svg" : "icons/RecordBorder.svg");
        icon->set_display(Display::Block);
    }
}

void PlayerCard::update()
{
    update_device_icon();
    if (icon_state == 4) {
        // The spinner turns half a revolution per second of the steady clock: at 2000 ms the angle
        // is 2000 × 0.001 × 360 × 0.5 = 360 degrees.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
        icon->set_rotation(float(ms) * 0.001f * 360.f * 0.5f);
    } else {
        icon->set_rotation(0);
    }
    const bool next = tivrainput::is_next_player_to_assign(player);
    if (next) {
        // The pill is made once, only on the card that is next and only after some player is
        // assigned; pressing it adds a keyboard player.
        if (any_player_assigned() && !add_player_pill) {
            add_player_pill = get_current_context().create_element<PillButton>(square, "", "icons/PlusKeyboard.svg", ButtonStyle::Tertiary, 32);
            add_player_pill->set_position(Position::Absolute);
            add_player_pill->set_right(4, Unit::Dp);
            add_player_pill->set_bottom(4, Unit::Dp);
            add_player_pill->add_pressed_callback([] { tivrainput::add_keyboard_player(); });
        }
        // was_next limits scrolling to the update on which the card becomes next.
        if (!was_next)
            scroll_into_view(true);
    } else if (add_player_pill) {
        // The pointer is cleared so that a later turn creates a fresh pill.
        square->remove_child(add_player_pill->get_resource_id(), true);
        add_player_pill = nullptr;
    }
    was_next = next;
    if (tivrainput::is_player_index_valid(player, reads_in_progress_table())) {
        square->set_background_color(kPrimaryA20);
        // The raw age is divided by 1,000,000 as an integer and then by 1000. A raw 100,000,000
        // gives 0.1, so g = 0.6, the scale is 1.09 and the second color value is 33 + 200 = 233.
        const float age = float(tivrainput::get_player_assignment_age(player) / 1'000'000) / 1000.f;
        // A zero age gets no flash, and from 0.25 on the icon rests at scale 1.
        if (age > 0 && age < 0.25f) {
            const float g = 1 - 4 * age;
            icon->set_scale_2d(1 + 0.15f * g, 1 + 0.15f * g);
            icon->set_image_color(kText, int32_t(55 * g) + 200);
        } else {
            icon->set_scale_2d(1, 1);
            icon->set_image_color(kText, 200);
        }
    } else if (next) {
        icon->set_scale_2d(1.1f, 1.1f);
        square->set_background_color(kPrimaryL, 51);
        icon->set_image_color(kPrimaryL);
    } else {
        icon->set_scale_2d(1, 1);
        square->set_background_color(kTransparent);
        icon->set_image_color(kTextDim);
    }
}

void PlayerCard::process_event(const Event& event)
{
    // A pending focus request is served on the next Update. focusing marks the Focus event that
    // follows as one the card asked for.
    if (event.type == EventType::Update && focus_request) {
        focus_request = false;
        if (edit_button) {
            focusing = true;
            edit_button->focus();
        }
    } else if (event.type == EventType::Focus && !compact && std::get<EventFocus>(event.data).active) {
        // Focus that comes from the request passes false to scroll_into_view, and any other focus
        // passes true.
        scroll_into_view(!focusing);
        focusing = false;
    }
}

} // namespace tivraui
