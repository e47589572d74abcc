/*
 * Checks how an InputField is shown as text, and the names, groups, disable flags and menu keys
 * attached to each game input. Text depends first on input_type: types 1, 3 and 4 each have their
 * own table and type 0 shows nothing. Any other type, or an id outside its table, shows "UNKNOWN".
 */
#include "tivrainput/game_input.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tivrainput;

namespace {

// Shorthand that builds an InputField from a type and an id.
InputField field(uint32_t type, int32_t id) {
    return {type, id};
}

TEST(GameInput, BindingTexts) {
    struct Case {
        InputField field;
        const char* text;
    };
    // Keyboard ids go through a glyph table, so 224 is unknown although 225 is known. Digital ids
    // run from 0 to 20, and analog ids from 1 to 6 in either sign; 0, ±7 and INT32_MIN show as
    // unknown.
    const Case cases[] = {
        {field(0, 17), ""},
        {field(2, 4), "UNKNOWN"},
        {field(5, 4), "UNKNOWN"},
        {field(1, 4), "\uFF21"},
        {field(1, 29), "\uFF3A"},
        {field(1, 30), "\uFF11"},
        {field(1, 39), "\uFF10"},
        {field(1, 58), "\u2460"},
        {field(1, 69), "\u246B"},
        {field(1, 104), "F13"},
        {field(1, 115), "F24"},
        {field(1, 82), "\u23F6"},
        {field(1, 44), "\u243A"},
        {field(1, 225), "L\u2429"},
        {field(1, 229), "R\u2429"},
        {field(1, 224), "UNKNOWN"},
        {field(3, 0), "\u21A7"},
        {field(3, 14), "\u21A0"},
        {field(3, 20), "\u21E7"},
        {field(3, 21), "UNKNOWN"},
        {field(3, -1), "UNKNOWN"},
        {field(4, 1), "\u21C0"},
        {field(4, -1), "\u21BC"},
        {field(4, -4), "\u21BF"},
        {field(4, 6), "\u2197"},
        {field(4, -6), "\u21DD"},
        {field(4, 0), "UNKNOWN"},
        {field(4, 7), "UNKNOWN"},
        {field(4, -7), "UNKNOWN"},
        {field(4, INT32_MIN), "UNKNOWN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.field.to_string(), c.text) << c.field.input_type << "/" << c.field.input_id;
    }
    // The keyboard glyph table has exactly 82 entries.
    EXPECT_EQ(keyboard_key_glyphs.size(), 82u);
}

TEST(GameInput, NamesAndGroups) {
    EXPECT_EQ(get_input_name(GameInput::X_AXIS_NEG), "Left");
    EXPECT_EQ(get_input_enum_name(GameInput::X_AXIS_NEG), "X_AXIS_NEG");
    EXPECT_EQ(get_input_name(GameInput::TAB_RIGHT_MENU), "Tab Right (Menu)");
    EXPECT_EQ(get_input_description(GameInput::A), "");
    EXPECT_EQ(get_input_description(GameInput::TOGGLE_MENU), "Open or close this configuration menu from in game.");
    // An input at or beyond COUNT, such as 200, throws std::out_of_range instead of returning an
    // empty name.
    EXPECT_THROW(get_input_name(GameInput::COUNT), std::out_of_range);
    EXPECT_THROW(get_input_enum_name(static_cast<GameInput>(200)), std::out_of_range);

    // Names can be replaced at run time, and later reads return the new name.
    set_input_name(GameInput::A, "Jump");
    EXPECT_EQ(get_input_name(GameInput::A), "Jump");

    // Of all game inputs, 6 are menu inputs and 22 can be cleared, and none starts disabled.
    int menu = 0, clearable = 0;
    for (uint32_t i = 0; i < num_game_inputs; i++) {
        auto input = static_cast<GameInput>(i);
        menu += is_menu_input(input);
        clearable += can_clear_input(input);
        EXPECT_FALSE(is_input_disabled(input));
    }
    EXPECT_EQ(menu, 6);
    EXPECT_EQ(clearable, 22);
    EXPECT_FALSE(is_menu_input(GameInput::DPAD_RIGHT));
    EXPECT_FALSE(can_clear_input(GameInput::ACCEPT_MENU));

    // The disable flag is per input and can be switched back off.
    set_input_disabled(GameInput::Z, true);
    EXPECT_TRUE(is_input_disabled(GameInput::Z));
    set_input_disabled(GameInput::Z, false);
    EXPECT_FALSE(is_input_disabled(GameInput::Z));
}

TEST(GameInput, MenuActionKeys) {
    ASSERT_EQ(menu_action_keys.size(), 6u);
    // menu_action_keys is looked up by key id with at(); the entry under 81 has action 4, maps to
    // TOGGLE_MENU and carries key code 27.
    const MenuActionKey& escape = menu_action_keys.at(81);
    EXPECT_EQ(escape.action, 4);
    EXPECT_EQ(escape.input, GameInput::TOGGLE_MENU);
    EXPECT_EQ(escape.sdl_keycode, 27);
    EXPECT_EQ(menu_action_keys.at(123).sdl_keycode, 0x4000006C);
    EXPECT_EQ(menu_action_input(1), GameInput::ACCEPT_MENU);
    // An action with no menu input maps to COUNT.
    EXPECT_EQ(menu_action_input(7), GameInput::COUNT);
}

} // namespace
