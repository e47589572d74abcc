// The vocabulary of player input: the bindable game inputs, their names and descriptions,
// the binding record and the display texts of keys, controller buttons and axes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace tivrainput {

enum class GameInput : uint32_t {
    Y_AXIS_POS,
    Y_AXIS_NEG,
    X_AXIS_NEG,
    X_AXIS_POS,
    A,
    B,
    Z,
    L,
    R,
    START,
    C_UP,
    C_DOWN,
    C_LEFT,
    C_RIGHT,
    DPAD_UP,
    DPAD_DOWN,
    DPAD_LEFT,
    DPAD_RIGHT,
    TOGGLE_MENU,
    ACCEPT_MENU,
    BACK_MENU,
    APPLY_MENU,
    TAB_LEFT_MENU,
    TAB_RIGHT_MENU,
    COUNT,
};
inline constexpr size_t num_game_inputs = static_cast<size_t>(GameInput::COUNT);

enum class InputType : uint32_t {
    None = 0,
    Keyboard = 1,
    ControllerDigital = 3,
    ControllerAnalog = 4,
};

// One binding. For ControllerAnalog the id is +(axis + 1) for the positive direction of an
// SDL game-controller axis and -(axis + 1) for the negative one.
struct InputField {
    uint32_t input_type = 0;
    int32_t input_id = 0;

    std::string to_string() const;
    bool operator==(const InputField&) const = default;
};

// Table accessors throw std::out_of_range for an input above 23.
const std::string& get_input_name(GameInput input);
void set_input_name(GameInput input, std::string text);
const std::string& get_input_description(GameInput input);
void set_input_description(GameInput input, std::string text);
const std::string& get_input_enum_name(GameInput input);
bool is_input_disabled(GameInput input);
void set_input_disabled(GameInput input, bool disabled);
bool is_menu_input(GameInput input);
bool can_clear_input(GameInput input);

// Display texts by SDL scancode, mostly code points of the UI's input-prompt icon font.
extern const std::unordered_map<int32_t, std::string> keyboard_key_glyphs;

std::string keyboard_key_to_string(int32_t scancode);
std::string controller_button_to_string(int32_t button);
std::string controller_axis_to_string(int32_t axis_id);

// Ties a menu input to its keyboard key and to the UI library's key identifier.
struct MenuActionKey {
    int action;
    GameInput input;
    int32_t sdl_keycode;
    int ui_key_identifier;
};
// Keyed by the UI library's key identifier.
extern const std::unordered_map<int, MenuActionKey> menu_action_keys;
// The game input of a menu action number; COUNT for a number without a row.
GameInput menu_action_input(int action);

} // namespace tivrainput
