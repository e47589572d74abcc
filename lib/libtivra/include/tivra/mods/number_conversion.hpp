// Conversions of JSON and option numbers that are defined for every input.
#pragma once

#include <cstdint>
#include <limits>

namespace tivra::mods {

// Truncates toward zero; NaN and values outside the signed 32-bit range give
// -2147483648, the result the console's and the host's conversion instructions give.
inline int32_t truncate_to_int32(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) {
        return static_cast<int32_t>(value);
    }
    return std::numeric_limits<int32_t>::min();
}

} // namespace tivra::mods
