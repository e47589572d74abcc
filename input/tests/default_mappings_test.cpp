/*
 * Checks the built-in default bindings for each game input on keyboard and controller, and the
 * rule that defaults can be replaced only until something first reads them. get_default_mapping
 * returns a list of InputField values for a device and an input. set_default_mapping changes the
 * controller list and set_default_keyboard_mapping changes the keyboard list.
 */
#include "tivrainput/default_mappings.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tivrainput;

namespace {

// Input types as InputField uses them. Keyboard fields hold a key id and digital fields a button
// id. Analog fields hold a signed axis id whose sign picks the direction, so {analog, -2} and
// {analog, 2} are opposite halves of one axis.
constexpr uint32_t keyboard = 1, digital = 3, analog = 4;

TEST(DefaultMappings, TablesCoverEveryInput) {
    // A controller input may list more than one field, as C_UP pairs an analog half-axis with a
    // digital button.
    struct Case {
        GameInput input;
        std::vector<InputField> keyboard;
        std::vector<InputField> controller;
    };
    const Case cases[] = {
        {GameInput::Y_AXIS_POS, {{keyboard, 26}}, {{analog, -2}}},
        {GameInput::X_AXIS_NEG, {{keyboard, 4}}, {{analog, -1}}},
        {GameInput::B, {{keyboard, 225}}, {{digital, 2}}},
        {GameInput::Z, {{keyboard, 20}}, {{analog, 5}}},
        {GameInput::C_UP, {{keyboard, 82}}, {{analog, -4}, {digital, 8}}},
        {GameInput::C_RIGHT, {{keyboard, 79}}, {{analog, 3}, {digital, 1}}},
        {GameInput::DPAD_LEFT, {{keyboard, 13}}, {{digital, 13}}},
        {GameInput::TOGGLE_MENU, {{keyboard, 41}}, {{digital, 4}}},
        {GameInput::APPLY_MENU, {{keyboard, 9}}, {{digital, 3}, {digital, 6}}},
        {GameInput::TAB_RIGHT_MENU, {{keyboard, 108}}, {{digital, 10}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get_default_mapping(InputDevice::Keyboard, c.input), c.keyboard) << get_input_enum_name(c.input);
        EXPECT_EQ(get_default_mapping(InputDevice::Controller, c.input), c.controller)
            << get_input_enum_name(c.input);
    }
    // Beyond the sampled rows, every input from 0 to num_game_inputs - 1 must have at least one
    // default on both devices.
    for (uint32_t i = 0; i < num_game_inputs; i++) {
        EXPECT_FALSE(get_default_mapping(InputDevice::Keyboard, static_cast<GameInput>(i)).empty());
        EXPECT_FALSE(get_default_mapping(InputDevice::Controller, static_cast<GameInput>(i)).empty());
    }
    // COUNT, whether as the device or as the input, is out of range and yields an empty list
    // instead of throwing.
    EXPECT_TRUE(get_default_mapping(InputDevice::COUNT, GameInput::A).empty());
    EXPECT_TRUE(get_default_mapping(InputDevice::Keyboard, GameInput::COUNT).empty());
}

TEST(DefaultMappings, ReplacedBeforeFirstRead) {
    // These writes come before any read in this test, and an empty keyboard list is stored as
    // given and reads back empty.
    set_default_mapping(GameInput::L, {{digital, 8}});
    set_default_keyboard_mapping(GameInput::A, {});
    EXPECT_EQ(get_default_mapping(InputDevice::Controller, GameInput::L), (std::vector<InputField>{{digital, 8}}));
    EXPECT_TRUE(get_default_mapping(InputDevice::Keyboard, GameInput::A).empty());
}

TEST(DefaultMappings, ReadOnlyAfterAnyRead) {
    // Even a read with an out-of-range device counts as use and locks the tables.
    get_default_mapping(InputDevice::COUNT, GameInput::A);
    EXPECT_THROW(
        {
            try {
                set_default_mapping(GameInput::R, {});
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Cannot set default mapping after it has been used.");
                throw;
            }
        },
        std::runtime_error);
    // The keyboard setter is locked too, and the failed write leaves R's single default controller
    // field in place.
    EXPECT_THROW(set_default_keyboard_mapping(GameInput::R, {}), std::runtime_error);
    EXPECT_EQ(get_default_mapping(InputDevice::Controller, GameInput::R).size(), 1u);
}

} // namespace
