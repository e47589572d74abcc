// The kind of device a binding profile or a player slot belongs to.
#pragma once

#include <cstdint>

namespace tivrainput {

enum class InputDevice : int32_t {
    Controller = 0,
    Keyboard = 1,
    COUNT = 2,
};

} // namespace tivrainput
