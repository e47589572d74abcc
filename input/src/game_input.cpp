/*
 * Holds the display name, description and fixed enum name of every GameInput, indexed by the
 * enum's numeric value, plus a mutex-guarded set of disabled inputs. It also turns a binding's
 * numeric id into a display string. Keyboard scancodes go through a lookup map built once at
 * startup, while controller buttons and signed axis ids go through fixed code point tables, each
 * encoded as UTF-8. Names and descriptions can be edited at runtime; detail::reset_game_inputs
 * restores them and empties the disabled set.
 */
#include "tivrainput/game_input.h"

#include "state_reset.h"

#include <array>
#include <mutex>
#include <set>
#include <stdexcept>

namespace tivrainput {
namespace {

constexpr const char* unknown_text = "UNKNOWN";

// All three string tables follow GameInput order, so index i here, in the descriptions and in
// input_enum_names refers to the same input; reordering one without the others mislabels inputs.
const std::array<std::string, num_game_inputs> builtin_input_names = {
    "Up", "Down", "Left", "Right", "A", "B", "Z", "L", "R", "Start", "C Up", "C Down", "C Left", "C Right",
    "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right", "Toggle Menu", "Accept (Menu)", "Back (Menu)",
    "Apply (Menu)", "Tab Left (Menu)", "Tab Right (Menu)",
};

const std::array<std::string, num_game_inputs> builtin_input_descriptions = {
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "Open or close this configuration menu from in game.",
    "In the tivra interface, performs the action for the currently highlighted item. Like pressing a button, or "
    "toggling a switch.",
    "In the tivra interface, returns to the header or backs out to a previous menu.",
    "In the tivra interface, if changes are made to a configuration that requires applying your settings, this "
    "will apply the current changes.",
    "In the tivra interface, switches the active tab to the one on the left of the current tab.",
    "In the tivra interface, switches the active tab to the one on the right of the current tab.",
};

const std::array<std::string, num_game_inputs> input_enum_names = {
    "Y_AXIS_POS", "Y_AXIS_NEG", "X_AXIS_NEG", "X_AXIS_POS", "A", "B", "Z", "L", "R", "START", "C_UP", "C_DOWN",
    "C_LEFT", "C_RIGHT", "DPAD_UP", "DPAD_DOWN", "DPAD_LEFT", "DPAD_RIGHT", "TOGGLE_MENU", "ACCEPT_MENU",
    "BACK_MENU", "APPLY_MENU", "TAB_LEFT_MENU", "TAB_RIGHT_MENU",
};

// Mutable copies of the builtin tables; set_input_name and set_input_description write here
// without taking a lock, unlike the disabled set below.
std::array<std::string, num_game_inputs> input_names = builtin_input_names;
std::array<std::string, num_game_inputs> input_descriptions = builtin_input_descriptions;

std::mutex disabled_mutex;
std::set<GameInput> disabled_inputs;

// The enum's numeric value is the table index, and the .at lookups that use it throw
// std::out_of_range for GameInput::COUNT or any value past the tables.
size_t index_of(GameInput input) {
    return static_cast<size_t>(input);
}

// Encodes one code point as one to three UTF-8 bytes, enough for every code point passed in this
// file since all are below 0x10000. Example: 0x2460 gives 0xE2 0x91 0xA0.
std::string utf8(char32_t code_point) {
    std::string out;
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

// Scancodes 4 to 29 and 30 to 38 map onto consecutive code points, scancode 39 takes the code
// point just before the second run, and the twelve-step loop fills 58 to 69 with consecutive code
// points and 104 to 115 with the plain text F13 to F24.
std::unordered_map<int32_t, std::string> build_key_glyphs() {
    std::unordered_map<int32_t, std::string> glyphs;
    for (int32_t i = 0; i < 26; i++) {
        glyphs[4 + i] = utf8(0xFF21 + i);
    }
    for (int32_t i = 0; i < 9; i++) {
        glyphs[30 + i] = utf8(0xFF11 + i);
    }
    glyphs[39] = utf8(0xFF10);
    for (int32_t i = 0; i < 12; i++) {
        glyphs[58 + i] = utf8(0x2460 + i);
        glyphs[104 + i] = "F" + std::to_string(13 + i);
    }
    // None of these scancodes falls inside the ranges filled above, so no entry here overwrites
    // one.
    const std::pair<int32_t, char32_t> single[] = {
        {80, 0x23F4}, {82, 0x23F6}, {79, 0x23F5}, {81, 0x23F7}, {41, 0x242F}, {70, 0x2430}, {71, 0x2431},
        {72, 0x2432}, {73, 0x2434}, {74, 0x2435}, {75, 0x2436}, {76, 0x2437}, {77, 0x2438}, {78, 0x2439},
        {44, 0x243A}, {42, 0x242D}, {43, 0x242B}, {40, 0x242E}, {57, 0x242C}, {83, 0x2433},
    };
    for (const auto& [scancode, code_point] : single) {
        glyphs[scancode] = utf8(code_point);
    }
    // Scancodes 225 and 229 share one glyph and are told apart by an L or R prefix.
    glyphs[225] = "L" + utf8(0x2429);
    glyphs[229] = "R" + utf8(0x2429);
    return glyphs;
}

// Indexed directly by controller button number, so only buttons 0 to 20 have a glyph.
constexpr std::array<char32_t, 21> button_glyphs = {
    0x21A7, 0x21A6, 0x21A4, 0x21A5, 0x21FA, 0x21F9, 0x21FB, 0x21BA, 0x21BB, 0x2198, 0x2199,
    0x219F, 0x21A1, 0x219E, 0x21A0, 0x21E5, 0x2276, 0x2277, 0x2278, 0x2279, 0x21E7,
};

// Positive and negative glyph of axis ids 1 to 6.
constexpr std::array<std::pair<char32_t, char32_t>, 6> axis_glyphs = {{
    {0x21C0, 0x21BC}, {0x21C2, 0x21BE}, {0x21C1, 0x21BD}, {0x21C3, 0x21BF}, {0x2196, 0x21DC}, {0x2197, 0x21DD},
}};

} // namespace

const std::unordered_map<int32_t, std::string> keyboard_key_glyphs = build_key_glyphs();

// Keyed by the same number stored as each row's last field; menu_action_input searches by the
// row's action number instead.
const std::unordered_map<int, MenuActionKey> menu_action_keys = {
    {72, {1, GameInput::ACCEPT_MENU, 13, 72}},
    {17, {2, GameInput::APPLY_MENU, 102, 17}},
    {121, {3, GameInput::BACK_MENU, 0x4000006A, 121}},
    {81, {4, GameInput::TOGGLE_MENU, 27, 81}},
    {122, {5, GameInput::TAB_LEFT_MENU, 0x4000006B, 122}},
    {123, {6, GameInput::TAB_RIGHT_MENU, 0x4000006C, 123}},
};

void detail::reset_game_inputs() {
    input_names = builtin_input_names;
    input_descriptions = builtin_input_descriptions;
    std::lock_guard lock(disabled_mutex);
    disabled_inputs.clear();
}

// Linear scan over the rows; returns GameInput::COUNT when no row has the given action, a value
// the name getters reject by throwing.
GameInput menu_action_input(int action) {
    for (const auto& [identifier, row] : menu_action_keys) {
        if (row.action == action) {
            return row.input;
        }
    }
    return GameInput::COUNT;
}

const std::string& get_input_name(GameInput input) {
    return input_names.at(index_of(input));
}

void set_input_name(GameInput input, std::string text) {
    input_names.at(index_of(input)) = std::move(text);
}

const std::string& get_input_description(GameInput input) {
    return input_descriptions.at(index_of(input));
}

void set_input_description(GameInput input, std::string text) {
    input_descriptions.at(index_of(input)) = std::move(text);
}

const std::string& get_input_enum_name(GameInput input) {
    return input_enum_names.at(index_of(input));
}

bool is_input_disabled(GameInput input) {
    std::lock_guard lock(disabled_mutex);
    return disabled_inputs.contains(input);
}

void set_input_disabled(GameInput input, bool disabled) {
    std::lock_guard lock(disabled_mutex);
    if (disabled) {
        disabled_inputs.insert(input);
    } else {
        disabled_inputs.erase(input);
    }
}

// Relies on the six menu inputs holding the last enum values before COUNT, from TOGGLE_MENU
// onward, as the name tables above also list them.
bool is_menu_input(GameInput input) {
    return input >= GameInput::TOGGLE_MENU && input < GameInput::COUNT;
}

// TOGGLE_MENU and ACCEPT_MENU are the only inputs that report false here.
bool can_clear_input(GameInput input) {
    return input != GameInput::TOGGLE_MENU && input != GameInput::ACCEPT_MENU;
}

std::string keyboard_key_to_string(int32_t scancode) {
    auto it = keyboard_key_glyphs.find(scancode);
    return it == keyboard_key_glyphs.end() ? unknown_text : it->second;
}

std::string controller_button_to_string(int32_t button) {
    if (button < 0 || button >= static_cast<int32_t>(button_glyphs.size())) {
        return unknown_text;
    }
    return utf8(button_glyphs[button]);
}

// The sign picks the glyph and the magnitude picks the pair, computed in 64 bits so negating the
// smallest int32_t cannot overflow. Example: -3 selects the negative glyph of the third pair; 0
// and anything past 6 either way give UNKNOWN.
std::string controller_axis_to_string(int32_t axis_id) {
    int64_t magnitude = axis_id < 0 ? -static_cast<int64_t>(axis_id) : axis_id;
    if (magnitude < 1 || magnitude > 6) {
        return unknown_text;
    }
    const auto& [positive, negative] = axis_glyphs[magnitude - 1];
    return utf8(axis_id > 0 ? positive : negative);
}

// A None binding renders as an empty string, while an input_type value outside the four
// enumerators falls out of the switch and renders as UNKNOWN.
std::string InputField::to_string() const {
    switch (static_cast<InputType>(input_type)) {
    case InputType::None:
        return "";
    case InputType::Keyboard:
        return keyboard_key_to_string(input_id);
    case InputType::ControllerDigital:
        return controller_button_to_string(input_id);
    case InputType::ControllerAnalog:
        return controller_axis_to_string(input_id);
    }
    return unknown_text;
}

} // namespace tivrainput
