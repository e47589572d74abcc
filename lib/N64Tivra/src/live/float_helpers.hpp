// Natives that generated code calls for the float-to-integer conversions the processor
// has no single instruction for, and for the control registers.
#pragma once

#include <N64Tivra/generator.hpp>

#include <cstdint>

namespace N64Tivra::live {

struct FloatToInt {
    const void* function; // takes the float or double in xmm0, returns the integer in rax
    bool is_double;
};

// The helper of a round, ceil or floor conversion kind.
const FloatToInt& float_to_int_helper(UnaryOpKind kind);

// The rounding-mode field of the control register, mapped onto the host's rounding mode.
uint64_t read_cop1_cs();
void write_cop1_cs(uint64_t value);

// A coprocessor-0 register other than Status, by the contract's rule.
uint64_t read_cop0(uint32_t reg);

} // namespace N64Tivra::live
