// Default bindings of every game input, one table for keyboards and one for controllers.
// The tables may be replaced during start-up and become read-only at their first read.
#pragma once

#include "tivrainput/game_input.h"
#include "tivrainput/input_device.h"

#include <vector>

namespace tivrainput {

// The default list of the device (Controller or Keyboard) for the input; the shared empty
// list for any other device or an input without an entry. Marks the defaults as used.
const std::vector<InputField>& get_default_mapping(InputDevice device, GameInput input);

// Replace the controller or keyboard list of an input. Throw std::runtime_error once the
// defaults have been read.
void set_default_mapping(GameInput input, const std::vector<InputField>& list);
void set_default_keyboard_mapping(GameInput input, const std::vector<InputField>& list);

} // namespace tivrainput
