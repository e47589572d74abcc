#include "tivraui/modal.h"

#include "tivraui/ui_state.h"

namespace tivraui {

namespace {

Element* div(ContextId context, Element* parent) { return context.create_element<Element>(parent, 0u, std::string_view("div"), false); }

constexpr uint32_t kOverlayEvents = event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                                    event_bit(EventType::Enable);

} // namespace

ModalOverlay::ModalOverlay(ResourceId id, Element* parent, Modal* owner) : Element(id, parent, kOverlayEvents, "div", false), modal(owner)
{
    set_display(Display::Block);
    set_position(Position::Absolute);
    set_inset(0, Unit::Dp);
    set_background_color(3u, -1);
}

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
    header = div(context, window);
    header->set_display(Display::Flex);
    header->set_justify_content(JustifyContent::SpaceBetween);
    header->set_align_items(AlignItems::Center);
    header->set_padding_left(8, Unit::Dp);
    header->set_padding_right(8, Unit::Dp);
    header->set_border_top_left_radius(theme::border_radius_large, Unit::Dp);
    header->set_border_top_right_radius(theme::border_radius_large, Unit::Dp);
    header_left = div(context, header);
    header_left->set_display(Display::Flex);
    header_right = div(context, header);
    header_right->set_display(Display::Flex);
    body = div(context, window);
    body->set_display(Display::Flex);
    body->set_position(Position::Relative);
    body->set_flex(1, 1);
    body->set_flex_direction(FlexDirection::Row);
    body->set_width(100, Unit::Percent);
    set_menu_action(MenuAction::Toggle, [this] { close(); }, "Close");
}

Modal* Modal::create(ModalType type)
{
    const ContextId context = create_context();
    context.open();
    Modal* modal = context.create_element<Modal>(context.get_root_element(), context, type);
    context.close();
    return modal;
}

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

void Modal::set_menu_action(MenuAction action, std::function<void()> handler, std::string label)
{
    menu_actions[action] = {std::move(handler), std::move(label)};
}

void Modal::remove_menu_action(MenuAction action) { menu_actions.erase(action); }

void Modal::process_event(const Event& event)
{
    if (event.type == EventType::MenuAction) {
        const auto it = menu_actions.find(std::get<EventMenuAction>(event.data).action);
        if (it != menu_actions.end())
            it->second.handler();
    } else if (event.type == EventType::Update) {
        queue_update();
    }
}

} // namespace tivraui
