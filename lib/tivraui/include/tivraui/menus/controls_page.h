// The controls page: the two binding slots of every game input of a binding profile, the switch
// between the keyboard and controller profiles, and resetting a profile to its defaults. With several
// players it first shows one card per player, whose profile can be chosen or edited.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "tivraui/button.h"
#include "tivraui/config_page.h"
#include "tivrainput/game_input.h"
#include "tivrainput/input_device.h"

namespace tivraui {

class IconToggle;
class Label;
class PlayerCard;

// One binding slot: the binding's glyph or name, a question mark for one that has no name, and a
// pulsing record mark while the input system waits for the new binding.
class BindingButton : public Element {
public:
    BindingButton(ResourceId id, Element* parent, const std::string& binding);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "BindingButton"; }
    void add_pressed_callback(std::function<void()> callback);
    void set_binding(const std::string& text);
    void set_recording(bool on);
    bool is_recording() const { return recording; }
    const std::string& get_binding() const { return binding_text; }

private:
    bool recording = false;
    std::string binding_text;
    Element* glyph = nullptr;
    Svg* question = nullptr;
    Element* record_indicator = nullptr;
    Element* record_dot = nullptr;
    Style hover_style{kNullResource}, focus_style{kNullResource}, disabled_style{kNullResource}, hover_disabled_style{kNullResource};
    std::vector<std::function<void()>> pressed_callbacks;
};

struct GameInputContext {
    std::string name;
    std::string description;
    tivrainput::GameInput input;
    bool clearable;
};

// Extends a row's box on every side, so scrolling it into view leaves room around the row.
class ScrollBuffer : public Element {
public:
    ScrollBuffer(ResourceId id, Element* parent, float margin);
    std::string_view get_type_name() const override { return "ScrollBuffer"; }
};

class GameInputRow : public Element {
public:
    GameInputRow(ResourceId id, Element* parent, const GameInputContext& context, std::function<void()> on_focus,
        std::function<void(tivrainput::GameInput, int)> on_bind, std::function<void(tivrainput::GameInput, bool)> on_clear_or_reset);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "GameInputRow"; }
    void update_bindings(const std::vector<tivrainput::InputField>& bindings);
    void focus_first_binding();
    tivrainput::GameInput get_input() const { return input; }
    BindingButton* get_binding_button(int slot) const { return buttons[slot]; }

private:
    tivrainput::GameInput input;
    tivrainput::InputField shown[2];
    ScrollBuffer* scroll_buffer = nullptr;
    BindingButton* buttons[2] = {};
    Style active_style{kNullResource};
    std::function<void()> on_focus;
};

class GameInputRowsWrapper : public Element {
public:
    GameInputRowsWrapper(ResourceId id, Element* parent, const std::string& title, bool menu_group);
    std::string_view get_type_name() const override { return "GameInputRowsWrapper"; }
    bool is_menu_group() const { return menu_group; }

private:
    bool menu_group;
};

class ConfigPageControls : public ConfigPage {
public:
    ConfigPageControls(ResourceId id, Element* parent);
    ~ConfigPageControls() override;
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "ConfigPageControls"; }

    void render();
    // Any thread: the page renders again at its next update.
    void request_render() { render_requests++; }
    void update_control_mappings();
    void start_binding(tivrainput::GameInput input, int slot);
    void clear_or_reset_binding(tivrainput::GameInput input, bool reset);
    void show_input_description(tivrainput::GameInput input);
    // A card's "Edit Profile": the rows show that player's profile; a player without a device is not edited.
    void edit_player(int32_t player);
    void set_player_profile_from_card(int32_t player, int32_t profile);

    const std::vector<GameInputRow*>& get_rows() const { return rows; }
    const std::vector<PlayerCard*>& get_player_cards() const { return player_cards; }
    IconToggle* get_device_toggle() const { return device_toggle; }
    Button* get_reset_button() const { return reset_button; }
    Button* get_go_back_button() const { return go_back_button; }
    Button* get_assign_players_button() const { return assign_players_button; }
    Label* get_profile_label() const { return profile_label; }
    int32_t get_edited_profile() const { return edited_profile; }
    bool is_editing() const { return editing; }

private:
    struct InputGroup {
        std::string title;
        std::vector<GameInputContext> inputs;
    };

    void render_header();
    void render_body();
    void render_body_mappings();
    void render_body_players();
    void render_control_mappings();
    void render_footer();
    void build_input_groups();
    void select_single_player_profile();
    tivrainput::InputDevice get_device_type() const;

    int32_t rendered = 0;
    std::atomic<int32_t> render_requests = 0;
    int32_t selected_player = 0;
    int32_t edited_profile = -1;
    // Read once: a change takes effect when the page is next created.
    uint64_t player_count = 1;
    bool multiplayer = false;
    bool editing = true;
    uint8_t device_toggle_value = 0;
    bool binding = false;
    bool binding_menu_input = false;
    bool focus_first_row = false;
    bool focus_player_card = false;
    InputGroup groups[2];
    std::vector<PlayerCard*> player_cards;
    std::vector<GameInputRowsWrapper*> wrappers;
    std::vector<GameInputRow*> rows;
    IconToggle* device_toggle = nullptr;
    Button* reset_button = nullptr;
    Element* description = nullptr;
    Label* profile_label = nullptr;
    std::string profile_label_text;
    Button* go_back_button = nullptr;
    Button* assign_players_button = nullptr;
};

// The live controls page, for the input system's requests to render it again.
extern std::atomic<ConfigPageControls*> g_config_page_controls;

} // namespace tivraui
