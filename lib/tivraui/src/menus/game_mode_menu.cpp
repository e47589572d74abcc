/*
 * Shows a full-screen overlay in the launcher where the player picks a game mode before a game
 * starts. open_game_mode_menu hides the options menu, creates the overlay on first use and hands
 * it the game; set_game only stores the game, and the option list is built on the next Update
 * pass. The list holds a base option with an empty mode id, then one option per enabled or
 * auto-enabled custom-gamemode mod. Each thumbnail is loaded under a name that is tracked for
 * release. Choosing an option closes the overlay, starts the game with that mode id and hides all
 * contexts. After a rebuild, a two-pass countdown delays scrolling to the selected option.
 */
#include "menu_elements.h"
#include <mutex>

#include "tivra/game_status.hpp"
#include "tivra/mod_registry.hpp"
#include "tivraui/button.h"
#include "tivraui/image.h"
#include "tivraui/label.h"
#include "tivraui/menus/launcher.h"
#include "tivraui/ui_state.h"

namespace tivraui {

namespace {

constexpr uint32_t kText = 7, kModalOverlay = 4, kSecondaryA80 = 31, kElevated = 60, kTransparent = 64;
constexpr uint32_t kGameModeOptionEvents =
    event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) | event_bit(EventType::Update);

// Copies the thumbnail bytes while holding the registry mutex; an empty vector means the mod has
// none.
std::vector<uint8_t> mod_thumbnail(const std::string& mod_id)
{
    std::lock_guard lock(tivra::mods::registry_mutex());
    return tivra::mods::registry().get_mod_thumbnail(mod_id);
}

} // namespace

// The overlay is created once and reused by later opens.
void LauncherMenu::open_game_mode_menu(const std::string& game_id, const std::string& display_name,
    std::span<const uint8_t> thumbnail)
{
    game_options_menu->hide();
    if (!game_mode_menu)
        game_mode_menu = get_current_context().create_element<GameModeMenu>(this);
    game_mode_menu->set_game(game_id, display_name, thumbnail);
}

// Thumbnail images are released on close and loaded again by the next build; focus returns to the
// start option when it exists.
void LauncherMenu::close_game_mode_menu()
{
    if (game_mode_menu) {
        game_mode_menu->hide();
        game_mode_menu->release_thumbnails();
    }
    game_options_menu->unhide();
    if (game_options_menu->start_option)
        game_options_menu->start_option->focus();
}

// A centered column with a header, an option list that scrolls past 612 dp, and a footer holding
// the back button.
GameModeMenu::GameModeMenu(ResourceId id, Element* parent) : Element(id, parent, event_bit(EventType::MenuAction), "div", false)
{
    ContextId context = get_current_context();
    set_display(Display::Flex);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_position(Position::Absolute);
    set_left(0, Unit::Dp);
    set_top(0, Unit::Dp);
    set_height(100, Unit::Percent);
    set_width(100, Unit::Percent);
    set_background_color(kModalOverlay);

    content = menus::make_div(context, this);
    content->set_position(Position::Relative);
    content->set_height_auto();
    content->set_width(100, Unit::Percent);
    content->set_max_width(1376, Unit::Dp);
    content->set_as_navigation_container(NavigationType::Vertical);

    Element* header = menus::make_div(context, content);
    header->set_display(Display::Flex);
    header->set_align_items(AlignItems::Center);
    header->set_justify_content(JustifyContent::Center);
    header->set_height(112, Unit::Dp);
    header->set_width(100, Unit::Percent);
    header->set_gap(16, Unit::Dp);

    Element* scroll = menus::make_div(context, content);
    scroll->set_position(Position::Relative);
    scroll->set_height_auto();
    scroll->set_max_height(612, Unit::Dp);
    scroll->set_width(100, Unit::Percent);
    scroll->set_overflow_y(Overflow::Scroll);

    option_list = menus::make_div(context, scroll);
    option_list->set_position(Position::Relative);
    option_list->set_height_auto();
    option_list->set_width(100, Unit::Percent);
    option_list->set_as_navigation_container(NavigationType::Vertical);

    Element* footer = menus::make_div(context, content);
    footer->set_display(Display::Flex);
    footer->set_justify_content(JustifyContent::SpaceBetween);
    footer->set_align_items(AlignItems::Center);
    footer->set_height(112, Unit::Dp);
    footer->set_width(100, Unit::Percent);
    footer->set_as_navigation_container(NavigationType::Horizontal);

    context.create_element<Label>(header, "Select Game Mode", 2u);

    Element* left = menus::make_div(context, footer);
    left->set_flex_grow(1);
    left->set_flex_shrink(1);
    left->set_flex_basis_auto();
    left->set_display(Display::Flex);
    left->set_flex_direction(FlexDirection::Row);
    left->set_justify_content(JustifyContent::FlexStart);
    left->set_align_items(AlignItems::Center);

    Button* back = context.create_element<Button>(left, "Go back", ButtonStyle::Basic, 48);
    back->set_width_auto();
    back->set_white_space(WhiteSpace::Nowrap);
    // Closes through the launcher, the same path the Back and Toggle actions take.
    back->add_pressed_callback([] { get_launcher_menu()->close_game_mode_menu(); });
}

GameModeMenu::~GameModeMenu() { release_thumbnails(); }

void GameModeMenu::release_thumbnails()
{
    // Clearing the set afterwards makes a repeated call a no-op.
    for (const std::string& name : loaded_thumbnails)
        release_image(name);
    loaded_thumbnails.clear();
}

void GameModeMenu::set_game(const std::string& game_id_, const std::string& display_name_, std::span<const uint8_t> thumbnail_)
{
    game_id = game_id_;
    display_name = display_name_;
    // std::span keeps only a view, so the caller's bytes must stay valid until the next Update
    // pass copies them in make_options.
    thumbnail = thumbnail_;
    unhide();
    option_list->clear_children();
    options.clear();
    // The options are built on the next Update pass, not here.
    needs_rebuild = true;
    queue_update();
}

void GameModeMenu::process_event(const Event& event)
{
    if (event.type == EventType::Update) {
        if (needs_rebuild) {
            make_options();
            needs_rebuild = false;
            // Example: with a countdown of 2, the next pass decrements it to 1 and queues again,
            // and the pass after that reaches 0 and scrolls to the option whose mode_id equals
            // selected_mode.
            scroll_countdown = 2;
            queue_update();
        } else if (scroll_countdown != 0) {
            if (--scroll_countdown != 0) {
                queue_update();
                return;
            }
            // selected_mode is empty when no latest mod was matched, which picks the base option,
            // since its mode_id is empty.
            for (GameModeOption* option : options) {
                if (option->mode_id == selected_mode) {
                    option->scroll_into_view(false);
                    break;
                }
            }
        }
        return;
    }
    if (event.type == EventType::MenuAction) {
        const MenuAction action = std::get<EventMenuAction>(event.data).action;
        if (action == MenuAction::Back || action == MenuAction::Toggle)
            get_launcher_menu()->close_game_mode_menu();
    }
}

void GameModeMenu::make_options()
{
    release_thumbnails();
    ContextId context = get_current_context();
    // The overlay is closed before the game starts; selected_mode records the choice.
    auto choose = [this](const std::string& mode) {
        selected_mode = mode;
        get_launcher_menu()->close_game_mode_menu();
        tivra::start_game(game_id, selected_mode);
        hide_all_contexts();
    };
    selected_mode.clear();
    const std::string latest = tivra::mods::get_latest_game_mode();

    const std::string base_name = "?/game/" + game_id + "/thumb";
    // The game thumbnail is queued only when bytes were given, and its copy is made here from the
    // stored span.
    if (!thumbnail.empty()) {
        queue_image_from_bytes_file(base_name, std::vector<uint8_t>(thumbnail.begin(), thumbnail.end()));
        loaded_thumbnails.insert(base_name);
    }
    GameModeOption* base = context.create_element<GameModeOption>(option_list, choose, std::string(), display_name, base_name);
    options.push_back(base);

    bool found_latest = false;
    for (const tivra::mods::ModDetails& details : tivra::mods::get_mod_details(get_game_mod_id())) {
        // Only mods marked as custom game modes that are enabled or auto-enabled become options.
        if (!details.custom_gamemode ||
            !(tivra::mods::is_mod_enabled(details.mod_id) || tivra::mods::is_mod_auto_enabled(details.mod_id)))
            continue;
        const std::string name = "?/mods/" + details.mod_id + "/thumb";
        if (std::vector<uint8_t> bytes = mod_thumbnail(details.mod_id); !bytes.empty()) {
            queue_image_from_bytes_file(name, bytes);
            loaded_thumbnails.insert(name);
        }
        GameModeOption* option = context.create_element<GameModeOption>(option_list, choose, details.mod_id, details.display_name, name);
        options.push_back(option);
        // The last used mode gets focus with an instant first scroll.
        if (details.mod_id == latest) {
            option->instant_scroll_once = true;
            option->focus();
            found_latest = true;
        }
    }
    // With no latest mode, or none matched, the base option gets focus and selected_mode stays
    // empty.
    if (!found_latest || latest.empty()) {
        base->instant_scroll_once = true;
        base->focus();
    } else {
        selected_mode = latest;
    }
}

// A clickable row showing a 120 dp thumbnail and the mode name; mode_id is passed to on_chosen
// when clicked.
GameModeOption::GameModeOption(ResourceId id, Element* parent, std::function<void(const std::string&)> on_chosen_,
    const std::string& mode_id_, const std::string& name, const std::string& thumbnail_src)
    : Element(id, parent, kGameModeOptionEvents, "div", false), mode_id(mode_id_), on_chosen(std::move(on_chosen_))
{
    ContextId context = get_current_context();
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    set_height(136, Unit::Dp);
    set_padding(8, Unit::Dp);
    set_border_left_width(2, Unit::Dp);
    set_border_color(kTransparent);
    set_background_color(kTransparent);
    set_cursor(Cursor::Pointer);
    set_color(kText);
    set_focusable(true);
    set_tab_index_auto();
    hover_style.set_background_color(kElevated);
    focus_style.set_color(kSecondaryA80);

    Image* image = context.create_element<Image>(this, thumbnail_src);
    image->set_width(120, Unit::Dp);
    image->set_height(120, Unit::Dp);
    image->set_min_width(120, Unit::Dp);
    image->set_min_height(120, Unit::Dp);

    Element* text = menus::make_div(context, this);
    text->set_display(Display::Flex);
    text->set_flex_direction(FlexDirection::Column);
    text->set_justify_content(JustifyContent::Center);
    text->set_align_items(AlignItems::FlexStart);
    text->set_width_auto();
    text->set_margin_left(16, Unit::Dp);
    text->set_padding_top(8, Unit::Dp);
    text->set_padding_bottom(8, Unit::Dp);
    text->set_height(120, Unit::Dp);
    text->set_max_height(120, Unit::Dp);
    text->set_overflow_y(Overflow::Hidden);
    context.create_element<Label>(text, name, 1u);

    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
}

void GameModeOption::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Click: on_chosen(mode_id); break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.data).active;
        set_style_enabled("focus", active);
        // Only the first focus after instant_scroll_once was set scrolls instantly; later ones are
        // smooth. The queued update starts the focus pulse.
        scroll_into_view(!instant_scroll_once);
        instant_scroll_once = false;
        queue_update();
        break;
    }
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.data).active); break;
    // Runs on every Update; the pulse itself depends on whether the option is focused.
    case EventType::Update: menus::pulse_while_focused(*this, focus_style); break;
    default: break;
    }
}

} // namespace tivraui
