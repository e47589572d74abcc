/*
 * Builds a modal layer: a hidden, full-cover element holding an overlay, a centred window that is
 * a wrapping vertical navigation container, a header and a body. open and close show or hide the
 * modal's context and toggle display inside it. set_menu_action binds a MenuAction to a handler
 * and label, and MenuAction events run that handler. Each change rebuilds a hint bar at the
 * overlay's bottom listing labelled actions with their bindings on the current prompt device, and
 * Update events rebuild it when that device changes.
 */
#include "tivraui/modal.h"

#include "tivrainput/game_input.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/profiles.h"
#include "tivraui/label.h"
#include "tivraui/menu_actions.h"
#include "tivraui/ui_state.h"

namespace tivraui {

namespace {

Element* div(ContextId context, Element* parent) { return context.create_element<Element>(parent, 0u, std::string_view("div"), false); }

constexpr uint32_t kOverlayEvents = event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                                    event_bit(EventType::Enable);

// The order of the hints, left to right.
constexpr MenuAction kHintOrder[] = {MenuAction::Accept, MenuAction::Back, MenuAction::Toggle, MenuAction::TabLeft, MenuAction::TabRight,
    MenuAction::Apply};
constexpr uint32_t kHintTypography = 5;

// Unbound fields are hidden, and so are keyboard bindings on a reserved menu scancode; every other
// binding is shown.
bool shown_binding(const tivrainput::InputField& field)
{
    if (field.input_type == uint32_t(tivrainput::InputType::None))
        return false;
    return field.input_type != uint32_t(tivrainput::InputType::Keyboard) || !is_reserved_menu_scancode(uint32_t(field.input_id));
}

} // namespace

// In single-player mode the device follows controller mode, with the default profile. Otherwise it
// is player 0's assigned device with that player's profile, and any other assignment gives None.
PromptDevice get_prompt_device()
{
    PromptDevice device{PromptDevice::None, -1};
    if (tivrainput::is_single_player_mode()) {
        device = is_controller_mode() ? PromptDevice{PromptDevice::Controller, tivrainput::get_default_controller_profile()}
                                      : PromptDevice{PromptDevice::Keyboard, tivrainput::get_default_keyboard_profile()};
    } else {
        const tivrainput::InputDevice assigned = tivrainput::get_player_assignment_state(0, false);
        if (assigned == tivrainput::InputDevice::Controller || assigned == tivrainput::InputDevice::Keyboard)
            device = {int32_t(assigned), tivrainput::get_player_profile(0, assigned)};
    }
    // Without a profile (none registered yet) there is nothing to show.
    return device.profile < 0 ? PromptDevice{PromptDevice::None, -1} : device;
}


// The overlay covers the whole modal and listens for click, focus, hover and enable events.
ModalOverlay::ModalOverlay(ResourceId id, Element* parent, Modal* owner) : Element(id, parent, kOverlayEvents, "div", false), modal(owner)
{
    set_display(Display::Block);
    set_position(Position::Absolute);
    set_inset(0, Unit::Dp);
    set_background_color(3u, -1);
}

// The modal starts hidden and listens only for menu actions. The overlay must exist before
// set_menu_action runs last, since that builds the hint bar under it; Toggle closes the modal with
// the label "Close".
Modal::Modal(ResourceId id, Element* parent, ContextId modal_context, ModalType type)
    : Element(id, parent, event_bit(EventType::MenuAction), "div", false), modal_type(type), context(modal_context)
{
    set_display(Display::None);
    set_position(Position::Absolute);
    set_inset(0, Unit::Dp);
    overlay = context.create_element<ModalOverlay>(this, this);
    Element* centre = div(context, overlay);
    centre->set_display(Display::Flex);
    centre->set_position(Position::Absolute);
    centre->set_inset(0, Unit::Dp);
    centre->set_padding(64, Unit::Dp);
    centre->set_align_items(AlignItems::Center);
    centre->set_justify_content(JustifyContent::Center);
    window = div(context, centre);
    window->set_display(Display::Flex);
    window->set_position(Position::Relative);
    window->set_flex_with_basis(1, 1, 100, Unit::Percent);
    window->set_flex_direction(FlexDirection::Column);
    window->set_width(100, Unit::Percent);
    window->set_max_width(1920, Unit::Dp);
    window->set_height(100, Unit::Percent);
    window->set_margin_auto();
    window->set_border_width(theme::border_width, Unit::Dp);
    window->set_border_radius(theme::border_radius_large, Unit::Dp);
    window->set_border_color(56u, -1);
    window->set_background_color(4u, -1);
    window->set_as_navigation_container(NavigationType::Vertical);
    window->set_nav_wrapping(true);
    header = context.create_element<ConfigHeaderFooter>(window, true);
    header->set_padding_top(0, Unit::Dp);
    header->set_padding_bottom(0, Unit::Dp);
    header->set_padding_left(8, Unit::Dp);
    header->set_padding_right(8, Unit::Dp);
    header->set_border_top_left_radius(theme::border_radius_large, Unit::Dp);
    header->set_border_top_right_radius(theme::border_radius_large, Unit::Dp);
    body = div(context, window);
    body->set_display(Display::Flex);
    body->set_position(Position::Relative);
    body->set_flex(1, 1);
    body->set_flex_direction(FlexDirection::Row);
    body->set_width(100, Unit::Percent);
    set_menu_action(MenuAction::Toggle, [this] { close(); }, "Close");
}

// The context is opened only to set display and is closed again only if this call opened it; open_
// lets Update events know the modal is showing.
void Modal::open()
{
    if (!is_context_shown(context))
        show_context(context);
    open_ = true;
    const bool opened = context.open_if_not_already();
    set_display(Display::Block);
    if (opened)
        context.close();
}

// Hiding happens only if the context is shown, but open_ is cleared and on_close runs every time,
// and the result is always true.
bool Modal::close()
{
    if (is_context_shown(context)) {
        const bool opened = context.open_if_not_already();
        set_display(Display::None);
        if (opened)
            context.close();
        hide_context(context);
    }
    open_ = false;
    if (on_close)
        on_close();
    return true;
}

// A second call for the same action replaces its handler and label.
void Modal::set_menu_action(MenuAction action, std::function<void()> handler, std::string label)
{
    menu_actions[action] = {std::move(handler), std::move(label)};
    rebuild_hint_bar();
}

void Modal::remove_menu_action(MenuAction action)
{
    menu_actions.erase(action);
    rebuild_hint_bar();
}

void Modal::rebuild_hint_bar()
{
    // The bar is built once under the overlay and later only emptied, so its layout properties are
    // set a single time.
    if (hint_bar) {
        hint_bar->clear_children();
    } else {
        hint_bar = div(context, overlay);
        hint_bar->set_position(Position::Absolute);
        hint_bar->set_bottom(0, Unit::Dp);
        hint_bar->set_margin_left_auto();
        hint_bar->set_margin_right_auto();
        hint_bar->set_padding_left(64, Unit::Dp);
        hint_bar->set_padding_right(64, Unit::Dp);
        hint_bar->set_width(100, Unit::Percent);
        hint_bar->set_max_width(2048, Unit::Dp);
        hint_bar->set_height(64, Unit::Dp);
        hint_bar->set_display(Display::Flex);
        hint_bar->set_justify_content(JustifyContent::FlexStart);
        hint_bar->set_align_items(AlignItems::Center);
        hint_bar->set_gap(32, Unit::Dp);
    }
    // The device is stored so process_event can detect a change; with no device the bar stays
    // empty.
    prompt_device = get_prompt_device();
    if (prompt_device.kind == PromptDevice::None)
        return;
    for (MenuAction action : kHintOrder) {
        const auto it = menu_actions.find(action);
        // Actions without a label, like unregistered ones, get no hint.
        if (it == menu_actions.end() || it->second.label.empty())
            continue;
        const auto input = tivrainput::GameInput(get_menu_action_input(action));
        // Input indices at or past COUNT are skipped.
        if (input >= tivrainput::GameInput::COUNT)
            continue;
        std::vector<tivrainput::InputField> bindings;
        // Up to two binding slots are read; an action whose slots are all hidden gets no hint at
        // all.
        for (int slot : {0, 1})
            if (const tivrainput::InputField field = tivrainput::get_profile_binding(prompt_device.profile, input, slot); shown_binding(field))
                bindings.push_back(field);
        if (bindings.empty())
            continue;
        Element* hint = context.create_element<Element>(hint_bar, 0u, std::string_view("span"), false);
        hint->set_display(Display::Flex);
        hint->set_flex_direction(FlexDirection::Row);
        hint->set_align_items(AlignItems::Center);
        hint->set_gap(4, Unit::Dp);
        hint->set_color(15u);
        // Each hint is the label with a colon, followed by one glyph label per shown binding in
        // the prompt font.
        context.create_label_with_typography(hint, it->second.label + ":", kHintTypography);
        for (const tivrainput::InputField& field : bindings) {
            Label* glyph = context.create_label_with_typography(hint, field.to_string(), kHintTypography);
            glyph->set_font_family("promptfont");
            glyph->set_font_style(FontStyle::Normal);
            glyph->set_font_weight(400);
        }
    }
}

void Modal::process_event(const Event& event)
{
    if (event.type == EventType::MenuAction) {
        // Unregistered actions are ignored.
        const auto it = menu_actions.find(std::get<EventMenuAction>(event.data).action);
        if (it != menu_actions.end())
            it->second.handler();
    } else if (event.type == EventType::Update) {
        // An open modal follows changes of the input device every frame.
        if (open_ && get_prompt_device() != prompt_device)
            rebuild_hint_bar();
        // Re-queues an update for this element, so the device check repeats.
        queue_update();
    }
}

} // namespace tivraui
