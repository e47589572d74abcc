// The launcher: the first screen, with the game's menu of entries, and the chooser of custom game modes
// that mods offer. It lives in a context of its own, built once at UI start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "tivraui/element.h"

namespace tivraui {

class Label;
class Image;
class Svg;
class GameOptionsMenu;
class GameModeMenu;

enum class GameOptionsMenuPosition : uint32_t { Left = 0, Center = 1, Right = 2 };

// One entry of the game's menu: a label and an action run on click while enabled.
class GameOption : public Element {
public:
    GameOption(ResourceId id, Element* parent, const std::string& label, std::function<void()> action,
        GameOptionsMenuPosition position);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "GameOption"; }
    void set_label(const std::string& text);
    void set_action(std::function<void()> action);
    const std::string& get_label() const { return label_text; }

private:
    std::string label_text;
    std::function<void()> action;
    Label* label = nullptr;
    Style hover_style{kNullResource}, focus_style{kNullResource}, disabled_style{kNullResource},
        hover_disabled_style{kNullResource};
};

class GameOptionsMenu : public Element {
public:
    GameOptionsMenu(ResourceId id, Element* parent, std::string game_id, std::string mod_game_id,
        std::string display_name, std::span<const uint8_t> thumbnail, GameOptionsMenuPosition position);
    std::string_view get_type_name() const override { return "GameOptionsMenu"; }

    GameOption* add_option(const std::string& label, std::function<void()> action);
    GameOption* add_start_game_or_load_rom_option(const std::string& load_label, const std::string& start_label);
    GameOption* add_setup_controls_option(const std::string& label);
    GameOption* add_settings_option(const std::string& label);
    GameOption* add_mods_option(const std::string& label);
    GameOption* add_exit_option(const std::string& label);
    // "Load ROM"/"Start Game", "Controls", "Settings", "Mods", "Exit", top to bottom.
    void add_default_options();

    std::vector<GameOption*> options;
    GameOption* start_option = nullptr;
    std::string game_id;
    std::string mod_game_id;
    std::string display_name;
    std::span<const uint8_t> thumbnail;
    bool rom_valid = false;
    GameOptionsMenuPosition position;

private:
    GameOption* add_settings_tab_option(const std::string& label, const std::string& tab_id);
    void select_rom(std::function<void(bool)> on_done);
};

class LauncherMenu : public Element {
public:
    LauncherMenu(ResourceId id, Element* parent, ContextId context);
    std::string_view get_type_name() const override { return "LauncherMenu"; }

    GameOptionsMenu* init_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
        const std::string& display_name, std::span<const uint8_t> thumbnail, GameOptionsMenuPosition position);
    void remove_default_title();
    Svg* set_background_svg(const std::string& src);
    void open_game_mode_menu(const std::string& game_id, const std::string& display_name, std::span<const uint8_t> thumbnail);
    void close_game_mode_menu();

    Element* background = nullptr;
    Svg* background_svg = nullptr;
    Element* menu_area = nullptr;
    Label* version_label = nullptr;
    Element* title = nullptr;
    GameOptionsMenu* game_options_menu = nullptr;
    GameModeMenu* game_mode_menu = nullptr;
};

// One choice of the game-mode chooser: a thumbnail and a name.
class GameModeOption : public Element {
public:
    GameModeOption(ResourceId id, Element* parent, std::function<void(const std::string&)> on_chosen,
        const std::string& mode_id, const std::string& name, const std::string& thumbnail_src);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "GameModeOption"; }

    std::string mode_id;
    bool instant_scroll_once = false;

private:
    std::function<void(const std::string&)> on_chosen;
    Style hover_style{kNullResource}, focus_style{kNullResource};
};

class GameModeMenu : public Element {
public:
    GameModeMenu(ResourceId id, Element* parent);
    ~GameModeMenu() override;
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "GameModeMenu"; }

    void set_game(const std::string& game_id, const std::string& display_name, std::span<const uint8_t> thumbnail);
    void make_options();
    void release_thumbnails();

    Element* content = nullptr;
    Element* option_list = nullptr;
    std::vector<GameModeOption*> options;
    bool needs_rebuild = false;
    uint32_t scroll_countdown = 0;
    std::string game_id;
    std::string display_name;
    std::span<const uint8_t> thumbnail;
    std::string selected_mode;
    std::unordered_set<std::string> loaded_thumbnails;
};

ContextId get_launcher_context_id();
LauncherMenu* get_launcher_menu();
void register_launcher_init_callback(std::function<void(LauncherMenu*)> callback);
void register_launcher_update_callback(std::function<void(LauncherMenu*)> callback);
// Builds the launcher context and its menu; once, at UI start-up.
void init_launcher_menu();
// Runs the update callback with the launcher context open; once per drawn frame while it is shown.
void update_launcher_menu();
// The first registered game's menu, centred, with the standard entries.
void build_default_launcher(LauncherMenu* launcher);

// The mod game id whose mods the menus show.
void update_game_mod_id(const std::string& mod_game_id);
std::string get_game_mod_id();

} // namespace tivraui
