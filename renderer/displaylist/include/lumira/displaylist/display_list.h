// One display-list command as it lies in emulated memory: two 32-bit words in host order,
// the command byte in bits 24-31 of w0. Handlers name their fields through p0 and p1.
#pragma once

#include <cstdint>

namespace Lumira {

struct DisplayList {
    uint32_t w0;
    uint32_t w1;

    static constexpr uint32_t field(uint32_t word, uint32_t shift, uint32_t width) {
        return (word >> (shift % 32)) & ~(0xFFFFFFFFull << (width % 32 == 0 ? 32 : width % 32));
    }
    constexpr uint32_t p0(uint32_t shift, uint32_t width) const { return field(w0, shift, width); }
    constexpr uint32_t p1(uint32_t shift, uint32_t width) const { return field(w1, shift, width); }
    constexpr uint8_t command() const { return uint8_t(w0 >> 24); }
};

static_assert(sizeof(DisplayList) == 8);

class State;

// A command handler: reads the command at *cursor; may consume continuation records by
// advancing the cursor, jump by setting it to the target - 1, or end the list with null.
using GBIFunction = void (*)(State *state, DisplayList **cursor);
// A microcode's hook, run when a task starts with it or a command loads it.
using GBIResetFunction = void (*)(State *state);

} // namespace Lumira
