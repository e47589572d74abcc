/*
 * Keeps the default bindings of each device, which are used to fill new profiles and reset
 * existing ones. The built-in tables are copied into editable ones that start-up code may change
 * through the two setters. The first get_default_mapping call latches defaults_used, and after
 * that a setter throws std::runtime_error. Because the tables cannot change after the latch, the
 * references get_default_mapping returns stay valid until reset_default_mappings restores the
 * built-ins and clears the latch.
 */
#include "tivrainput/default_mappings.h"

#include "state_reset.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace tivrainput {
namespace {

using MappingTable = std::unordered_map<GameInput, std::vector<InputField>>;

// Each helper tags an id with its binding type.
InputField key(int32_t scancode) {
    return {static_cast<uint32_t>(InputType::Keyboard), scancode};
}

InputField button(int32_t sdl_button) {
    return {static_cast<uint32_t>(InputType::ControllerDigital), sdl_button};
}

// The sign of an axis id picks the direction and its magnitude is the SDL axis index plus one, the
// same form a binding scan stores, so no axis id is 0.
InputField axis(int32_t axis_id) {
    return {static_cast<uint32_t>(InputType::ControllerAnalog), axis_id};
}

const MappingTable builtin_keyboard_defaults = {
    {GameInput::Y_AXIS_POS, {key(26)}},  {GameInput::Y_AXIS_NEG, {key(22)}},
    {GameInput::X_AXIS_NEG, {key(4)}},   {GameInput::X_AXIS_POS, {key(7)}},
    {GameInput::A, {key(44)}},           {GameInput::B, {key(225)}},
    {GameInput::Z, {key(20)}},           {GameInput::L, {key(8)}},
    {GameInput::R, {key(21)}},           {GameInput::START, {key(40)}},
    {GameInput::C_UP, {key(82)}},        {GameInput::C_DOWN, {key(81)}},
    {GameInput::C_LEFT, {key(80)}},      {GameInput::C_RIGHT, {key(79)}},
    {GameInput::DPAD_UP, {key(12)}},     {GameInput::DPAD_DOWN, {key(14)}},
    {GameInput::DPAD_LEFT, {key(13)}},   {GameInput::DPAD_RIGHT, {key(15)}},
    {GameInput::TOGGLE_MENU, {key(41)}}, {GameInput::ACCEPT_MENU, {key(40)}},
    {GameInput::BACK_MENU, {key(106)}},  {GameInput::APPLY_MENU, {key(9)}},
    {GameInput::TAB_LEFT_MENU, {key(107)}}, {GameInput::TAB_RIGHT_MENU, {key(108)}},
};

// A list of two entries fills slot 0 and slot 1 of that input.
const MappingTable builtin_controller_defaults = {
    {GameInput::Y_AXIS_POS, {axis(-2)}},
    {GameInput::Y_AXIS_NEG, {axis(2)}},
    {GameInput::X_AXIS_NEG, {axis(-1)}},
    {GameInput::X_AXIS_POS, {axis(1)}},
    {GameInput::A, {button(0)}},
    {GameInput::B, {button(2)}},
    {GameInput::Z, {axis(5)}},
    {GameInput::L, {button(9)}},
    {GameInput::R, {axis(6)}},
    {GameInput::START, {button(6)}},
    {GameInput::C_UP, {axis(-4), button(8)}},
    {GameInput::C_DOWN, {axis(4), button(10)}},
    {GameInput::C_LEFT, {axis(-3), button(3)}},
    {GameInput::C_RIGHT, {axis(3), button(1)}},
    {GameInput::DPAD_UP, {button(11)}},
    {GameInput::DPAD_DOWN, {button(12)}},
    {GameInput::DPAD_LEFT, {button(13)}},
    {GameInput::DPAD_RIGHT, {button(14)}},
    {GameInput::TOGGLE_MENU, {button(4)}},
    {GameInput::ACCEPT_MENU, {button(0)}},
    {GameInput::BACK_MENU, {button(2)}},
    {GameInput::APPLY_MENU, {button(3), button(6)}},
    {GameInput::TAB_LEFT_MENU, {button(9)}},
    {GameInput::TAB_RIGHT_MENU, {button(10)}},
};

MappingTable keyboard_defaults = builtin_keyboard_defaults;
MappingTable controller_defaults = builtin_controller_defaults;

// Returned for an unknown device or input, so the caller always gets a valid, empty reference.
const std::vector<InputField> empty_mapping;

// Setters run during single-threaded start-up; the flag makes later readers on other
// threads see the final tables.
std::atomic<bool> defaults_used = false;
std::mutex setter_mutex;

void replace(MappingTable& table, GameInput input, const std::vector<InputField>& list) {
    std::lock_guard lock(setter_mutex);
    // Checked under the same lock that get_default_mapping takes to set the flag, so a setter
    // either finishes before the first read or throws.
    if (defaults_used.load()) {
        throw std::runtime_error("Cannot set default mapping after it has been used.");
    }
    table[input] = list;
}

} // namespace

void detail::reset_default_mappings() {
    std::lock_guard lock(setter_mutex);
    keyboard_defaults = builtin_keyboard_defaults;
    controller_defaults = builtin_controller_defaults;
    defaults_used = false;
}

const std::vector<InputField>& get_default_mapping(InputDevice device, GameInput input) {
    // Once the flag is latched, readers skip the lock. The acquire load pairs with the store made
    // under the lock, so a reader sees every edit a setter made earlier.
    if (!defaults_used.load(std::memory_order_acquire)) {
        std::lock_guard lock(setter_mutex);
        defaults_used.store(true);
    }
    const MappingTable* table = nullptr;
    if (device == InputDevice::Keyboard) {
        table = &keyboard_defaults;
    } else if (device == InputDevice::Controller) {
        table = &controller_defaults;
    } else {
        return empty_mapping;
    }
    auto it = table->find(input);
    return it == table->end() ? empty_mapping : it->second;
}

// Changes only the controller table; keyboard defaults go through set_default_keyboard_mapping.
void set_default_mapping(GameInput input, const std::vector<InputField>& list) {
    replace(controller_defaults, input, list);
}

void set_default_keyboard_mapping(GameInput input, const std::vector<InputField>& list) {
    replace(keyboard_defaults, input, list);
}

} // namespace tivrainput
