// The settings' mods page: the selected game's mods in load order, a details panel for the chosen
// one with its switch and its "Configure" button, rows that reorder by dragging, and a footer that
// installs mods, rescans the folder and opens it. Mod state lives in the mod registry; the page
// keeps a copy of the details for display.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tivra/mod_registry.hpp"
#include "tivraui/element.h"

namespace tivraui {

class Button;
class IconButton;
class Image;
class Label;
class Modal;
class ScrollContainer;
class Toggle;

// The texture name of a mod's thumbnail: "?/mods/<mod id>/thumb".
std::string get_mod_thumbnail_source(const std::string& mod_id);
// Enabled, or enabled because an enabled mod requires it.
bool is_mod_effectively_enabled(const std::string& mod_id);

class ModDetailsPanel : public Element {
public:
    ModDetailsPanel(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "ModDetailsPanel"; }

    // Shows one mod. The note explains a locked switch: the block reason's text, or that another
    // enabled mod requires this one.
    void set_mod_details(const tivra::mods::ModDetails& details, const std::string& thumbnail, bool checked,
        bool toggle_enabled, bool show_note, bool configure_enabled, int32_t block_reason);
    void set_mod_toggled_callback(std::function<void(bool)> callback) { mod_toggled = std::move(callback); }
    void set_mod_configure_pressed_callback(std::function<void()> callback) { configure_pressed = std::move(callback); }
    void disable_toggle();

    Toggle* get_enable_toggle() const { return enable_toggle; }
    Button* get_configure_button() const { return configure_button; }
    Label* get_title() const { return title; }
    Label* get_version() const { return version; }
    Label* get_authors() const { return authors; }
    Label* get_note() const { return note; }

private:
    tivra::mods::ModDetails details;
    Image* thumbnail = nullptr;
    Label* title = nullptr;
    Label* version = nullptr;
    Label* description = nullptr;
    Label* authors = nullptr;
    Toggle* enable_toggle = nullptr;
    Label* note = nullptr;
    Button* configure_button = nullptr;
    std::function<void(bool)> mod_toggled;
    std::function<void()> configure_pressed;
};

// The look of one row: thumbnail, name and short description, with state styles.
class ModEntryView : public Element {
public:
    ModEntryView(ResourceId id, Element* parent);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ModEntryView"; }

    void set_mod_details(const tivra::mods::ModDetails& details);
    void set_mod_thumbnail(const std::string& source);
    void set_mod_enabled(bool enabled);
    void set_selected(bool selected);
    void set_focused(bool focused);
    Label* get_name_label() const { return name_label; }

private:
    Image* thumbnail = nullptr;
    Label* name_label = nullptr;
    Label* description_label = nullptr;
    Style checked_style{kNullResource}, hover_style{kNullResource}, checked_hover_style{kNullResource},
        focus_style{kNullResource};
};

// A focusable, draggable row around a view: focus selects it, drags reorder it.
class ModEntryButton : public Element {
public:
    ModEntryButton(ResourceId id, Element* parent, uint32_t index);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ModEntryButton"; }

    void set_mod_details(const tivra::mods::ModDetails& details) { view->set_mod_details(details); }
    void set_mod_thumbnail(const std::string& source) { view->set_mod_thumbnail(source); }
    void set_mod_enabled(bool enabled) { view->set_mod_enabled(enabled); }
    void set_selected(bool selected);
    void set_focused(bool focused);
    void set_mod_selected_callback(std::function<void(uint32_t)> callback) { selected = std::move(callback); }
    void set_mod_drag_callback(std::function<void(uint32_t, const EventDrag&)> callback) { dragged = std::move(callback); }
    ModEntryView* get_view() const { return view; }

private:
    uint32_t index;
    ModEntryView* view = nullptr;
    std::function<void(uint32_t)> selected;
    std::function<void(uint32_t, const EventDrag&)> dragged;
};

// The gap around rows; it opens, animated, where a dragged row would land.
class ModEntrySpacer : public Element {
public:
    ModEntrySpacer(ResourceId id, Element* parent);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ModEntrySpacer"; }

    void set_target_height(float height, bool animate);
    void set_highlighted(bool highlighted);
    float get_target_height() const { return target_height; }
    bool is_highlighted() const { return highlighted; }

private:
    void step_height();

    float current_height = 0;
    float target_height = 0;
    bool highlighted = false;
    int64_t last_step_time = 0;
};

class ModMenu : public Element {
public:
    // Throws std::runtime_error when no game mod id was set.
    ModMenu(ResourceId id, Element* parent);
    ~ModMenu() override;
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ModMenu"; }

    void refresh_mods(bool scan);
    void create_mod_list();
    void mod_selected(int32_t index);
    void mod_enabled_toggled(bool enabled);
    void mod_dragged(uint32_t index, const EventDrag& drag);
    void mod_configure_requested();
    void open_install_dialog();
    // Asks for a refresh on the next update event.
    void request_refresh(bool scan);

    int32_t get_selected_index() const { return selected_index; }
    const std::vector<ModEntryButton*>& get_entries() const { return entries; }
    const std::vector<ModEntrySpacer*>& get_spacers() const { return spacers; }
    const std::vector<tivra::mods::ModDetails>& get_mod_details() const { return mod_details; }
    ModDetailsPanel* get_details_panel() const { return details_panel; }
    Element* get_body() const { return body; }
    Element* get_empty_state() const { return empty_state; }
    Button* get_install_button() const { return install_button; }
    IconButton* get_refresh_button() const { return refresh_button; }
    Button* get_open_folder_button() const { return open_folder_button; }
    ModEntryView* get_drag_preview() const { return drag_preview; }
    uint32_t get_drop_index() const { return drop_index; }

private:
    ModEntrySpacer* drop_spacer(uint32_t dragged) const;

    Element* body = nullptr;
    ScrollContainer* list = nullptr;
    ModDetailsPanel* details_panel = nullptr;
    Element* empty_state = nullptr;
    Button* install_button = nullptr;
    IconButton* refresh_button = nullptr;
    Button* open_folder_button = nullptr;
    int32_t selected_index = -1;
    std::vector<ModEntryButton*> entries;
    std::vector<ModEntrySpacer*> spacers;
    std::vector<float> entry_tops;
    ModEntryView* drag_preview = nullptr;
    float drag_start_x = 0, drag_start_y = 0;
    float dragged_entry_left = 0, dragged_entry_top = 0;
    uint32_t drop_index = 0;
    std::vector<tivra::mods::ModDetails> mod_details;
    std::unordered_set<std::string> thumbnail_names;
    std::string game_mod_id;
    bool refresh_pending = false;
    bool refresh_with_scan = false;
};

// The page that exists now, or null.
ModMenu* get_mod_menu();
// A rebuild of the page's list on its next update, with a rescan of the folder when asked and no
// game runs; nothing without a page. Any thread.
void update_mod_list(bool scan_mods);
// Only an update of the page (it then locks what a running game forbids); nothing without a page.
void queue_mod_menu_update();
// Opens the mods folder in the desktop's file browser; the path goes as one argument, never
// through a shell.
void open_mods_folder();
// The modal in which one mod's options are edited; made once, in a context of its own.
Modal* ensure_mod_config_modal();

} // namespace tivraui
