/*
 * Builds the launcher screen: a full-size LauncherMenu holding a background layer, a centred
 * title, an inset menu area and a version label, with one GameOptionsMenu placed in the area. The
 * GameOptionsMenu lays out GameOption buttons in a vertical, wrapping navigation column anchored
 * left, centre or right. Each GameOption runs its stored action when clicked while enabled. Every
 * element is created through the current context, so the context that is current at each call
 * receives the new elements.
 */
#include "menu_elements.h"
#include "tivraui/menus/launcher.h"

#include "tivra/game_image.hpp"
#include "tivra/version.hpp"
#include "tivraui/button.h"
#include "tivraui/label.h"
#include "tivraui/program_config.h"

namespace tivraui {

namespace {

constexpr uint32_t kGameOptionEvents =
    event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) | event_bit(EventType::Enable);

// The colours and type sizes of the theme that the launcher draws with.
constexpr uint32_t kBackground1 = 0, kTextActive = 8, kTextDim = 9, kPrimary = 16, kElevated = 60, kTransparent = 64;

JustifyContent label_alignment(GameOptionsMenuPosition position)
{
    switch (position) {
    case GameOptionsMenuPosition::Left: return JustifyContent::FlexStart;
    case GameOptionsMenuPosition::Right: return JustifyContent::FlexEnd;
    // Center also ends up in this default case.
    default: return JustifyContent::Center;
    }
}

// Accepts only the underlying values 0 to 2. For any other value the constructor leaves
// justify-content unset.
bool known_position(GameOptionsMenuPosition position) { return uint32_t(position) <= 2; }

} // namespace

GameOption::GameOption(ResourceId id, Element* parent, const std::string& label_text_, std::function<void()> action_,
    GameOptionsMenuPosition position)
    : Element(id, parent, kGameOptionEvents, "button", false), label_text(label_text_), action(std::move(action_))
{
    set_opacity(1.f);
    set_cursor(Cursor::Pointer);
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_align_items(AlignItems::Center);
    if (known_position(position))
        set_justify_content(label_alignment(position));
    set_height_auto();
    // A disabled option drops out of the tab order and shows no pointer cursor.
    disabled_style.set_tab_index_none();
    disabled_style.set_cursor(Cursor::None);
    // The label keeps its own copy of the text, and set_label updates both copies.
    label = get_current_context().create_element<Label>(this, label_text, 3u);

    set_width(100, Unit::Percent);
    set_padding(16, Unit::Dp);
    set_border_radius(theme::border_radius_small, Unit::Dp);
    set_background_color(kTransparent);
    set_color(kTextDim);
    hover_style.set_background_color(kElevated);
    hover_style.set_color(kTextActive);
    focus_style.set_background_color(kElevated);
    focus_style.set_color(kTextActive);
    disabled_style.set_opacity(0.5f);
    disabled_style.set_background_color(kTransparent);
    hover_disabled_style.set_opacity(0.5f);
    hover_disabled_style.set_background_color(kTransparent);
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    // A hovered disabled option keeps the disabled look instead of the hover highlight.
    add_style_for_states(&hover_disabled_style, {"hover", "disabled"});
}

void GameOption::process_event(const Event& event)
{
    switch (event.type) {
    case EventType::Click:
        // A disabled option ignores clicks, and hover is shown only while the option is enabled,
        // so the disabled and hover looks never mix.
        if (is_enabled())
            action();
        break;
    case EventType::Focus: menus::track_focus(*this, event); break;
    case EventType::Hover:
        set_style_enabled("hover", std::get<EventHover>(event.data).active && is_enabled());
        break;
    case EventType::Enable:
        show_enabled_state(*this, std::get<EventEnable>(event.data).active);
        break;
    case EventType::Update: menus::pulse_while_focused(*this, focus_style); break;
    default: break;
    }
}

void GameOption::set_label(const std::string& text)
{
    label_text = text;
    label->set_text(text);
}

void GameOption::set_action(std::function<void()> new_action) { action = std::move(new_action); }

// The thumbnail is stored as a std::span, which doesn't own its bytes, so they must stay alive as
// long as the menu. rom_valid is read from tivra::is_rom_valid once, here; after that only the
// start option's callback changes it.
GameOptionsMenu::GameOptionsMenu(ResourceId id, Element* parent, std::string game_id_, std::string mod_game_id_,
    std::string display_name_, std::span<const uint8_t> thumbnail_, GameOptionsMenuPosition position_)
    : Element(id, parent, 0, "div", false), game_id(std::move(game_id_)), mod_game_id(std::move(mod_game_id_)),
      display_name(std::move(display_name_)), thumbnail(thumbnail_), rom_valid(tivra::is_rom_valid(game_id)),
      position(position_)
{
    set_position(Position::Absolute);
    set_display(Display::Flex);
    set_height_auto();
    set_width(50, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_gap(8, Unit::Dp);
    set_align_items(AlignItems::Center);
    set_as_navigation_container(NavigationType::Vertical);
    set_nav_wrapping(true);
    // Center puts the middle of the column on the middle of the area by shifting it left by half
    // its own width. A value outside these three cases sets no offsets.
    switch (position) {
    case GameOptionsMenuPosition::Left:
        set_left(24, Unit::Dp);
        set_bottom(24, Unit::Dp);
        break;
    case GameOptionsMenuPosition::Center:
        set_left(50, Unit::Percent);
        set_bottom(25, Unit::Percent);
        set_translate_2d(-50, 0, Unit::Percent);
        break;
    case GameOptionsMenuPosition::Right:
        set_right(24, Unit::Dp);
        set_bottom(24, Unit::Dp);
        break;
    }
}

GameOption* GameOptionsMenu::add_option(const std::string& label, std::function<void()> action)
{
    // Each option is given the menu's position, so its label lines up with the column.
    GameOption* option = get_current_context().create_element<GameOption>(this, label, std::move(action), position);
    options.push_back(option);
    return option;
}

LauncherMenu::LauncherMenu(ResourceId id, Element* parent, ContextId context) : Element(id, parent, 0, "div", false)
{
    set_position(Position::Relative);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    set_background_color(kBackground1);

    // The background is created first and covers the whole launcher. set_background_svg fills it
    // later.
    background = menus::make_div(context, this);
    background->set_position(Position::Absolute);
    background->set_top(0, Unit::Dp);
    background->set_left(0, Unit::Dp);
    background->set_height(100, Unit::Percent);
    background->set_width(100, Unit::Percent);

    title = menus::make_div(context, this);
    title->set_position(Position::Absolute);
    title->set_top(25, Unit::Percent);
    title->set_left(50, Unit::Percent);
    // The -50% translate on both axes centres the title on the point 50% across and 25% down.
    title->set_translate_2d(-50, -50, Unit::Percent);
    title->set_width_auto();
    title->set_height_auto();
    Label* name = context.create_element<Label>(title, programconfig::get_program_name(), 0u);
    name->set_color(kPrimary);

    // The menu area is inset 24dp from every edge, and game options menus are placed inside it.
    menu_area = menus::make_div(context, this);
    menu_area->set_position(Position::Absolute);
    menu_area->set_top(24, Unit::Dp);
    menu_area->set_right(24, Unit::Dp);
    menu_area->set_bottom(24, Unit::Dp);
    menu_area->set_left(24, Unit::Dp);

    version_label = context.create_element<Label>(this, "v" + tivra::get_project_version().to_string(), LabelStyle::Normal);
    version_label->set_position(Position::Absolute);
    version_label->set_bottom(4, Unit::Dp);
    version_label->set_left(4, Unit::Dp);
}

GameOptionsMenu* LauncherMenu::init_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
    const std::string& display_name, std::span<const uint8_t> thumbnail, GameOptionsMenuPosition position)
{
    // A replaced menu leaves the list but stays hidden under the area until the context goes.
    if (game_options_menu) {
        game_options_menu->hide();
        menu_area->remove_child(game_options_menu->get_resource_id(), false);
    }
    game_options_menu = get_current_context().create_element<GameOptionsMenu>(menu_area, game_id, mod_game_id,
        display_name, thumbnail, position);
    // Creating a menu also makes its mod id the active one.
    update_game_mod_id(mod_game_id);
    return game_options_menu;
}

void LauncherMenu::remove_default_title()
{
    // Once the title is gone, further calls do nothing.
    if (!title)
        return;
    remove_child(title->get_resource_id(), true);
    title = nullptr;
}

Svg* LauncherMenu::set_background_svg(const std::string& src)
{
    if (background_svg) {
        // Clearing the whole background layer removes the old SVG together with any other child
        // added there.
        background->clear_children();
        background_svg = nullptr;
    }
    background_svg = get_current_context().create_element<Svg>(background, src);
    background_svg->set_position(Position::Absolute);
    background_svg->set_top(50, Unit::Percent);
    background_svg->set_left(0, Unit::Dp);
    background_svg->set_height_auto();
    background_svg->set_width(100, Unit::Percent);
    // Setting top to 50% and translating by -50% centres the image vertically while it spans the
    // full width.
    background_svg->set_translate_2d(0, -50, Unit::Percent);
    return background_svg;
}

} // namespace tivraui
