/*
 * Wraps the tivra.h round, ceil and floor conversion macros in plain functions so that generated
 * code can call them by address. A table, indexed by conversion kind, pairs each wrapper with a
 * flag saying whether it takes a double or a float. The file also forwards reads and writes of the
 * coprocessor-1 control register, and reads of coprocessor-0 registers, to tivra natives.
 */
#include "float_helpers.hpp"

#include <tivra.h>

namespace N64Tivra::live {

namespace {

// The contract's conversions: a NaN or an out-of-range result gives the integer minimum.
int32_t round_w_s(float v) { return ROUND_W_S(v); }
int32_t round_w_d(double v) { return ROUND_W_D(v); }
int64_t round_l_s(float v) { return ROUND_L_S(v); }
int64_t round_l_d(double v) { return ROUND_L_D(v); }
int32_t ceil_w_s(float v) { return CEIL_W_S(v); }
int32_t ceil_w_d(double v) { return CEIL_W_D(v); }
int64_t ceil_l_s(float v) { return CEIL_L_S(v); }
int64_t ceil_l_d(double v) { return CEIL_L_D(v); }
int32_t floor_w_s(float v) { return FLOOR_W_S(v); }
int32_t floor_w_d(double v) { return FLOOR_W_D(v); }
int64_t floor_l_s(float v) { return FLOOR_L_S(v); }
int64_t floor_l_d(double v) { return FLOOR_L_D(v); }

// In the order of UnaryOpKind from RoundWS to FloorLD.
const FloatToInt helpers[] = {
    {reinterpret_cast<const void*>(&round_w_s), false}, {reinterpret_cast<const void*>(&round_w_d), true},
    {reinterpret_cast<const void*>(&round_l_s), false}, {reinterpret_cast<const void*>(&round_l_d), true},
    {reinterpret_cast<const void*>(&ceil_w_s), false},  {reinterpret_cast<const void*>(&ceil_w_d), true},
    {reinterpret_cast<const void*>(&ceil_l_s), false},  {reinterpret_cast<const void*>(&ceil_l_d), true},
    {reinterpret_cast<const void*>(&floor_w_s), false}, {reinterpret_cast<const void*>(&floor_w_d), true},
    {reinterpret_cast<const void*>(&floor_l_s), false}, {reinterpret_cast<const void*>(&floor_l_d), true},
};

// Ties the table length to the enum span, so adding a kind between RoundWS and FloorLD without a
// matching helper stops the build.
static_assert(static_cast<int>(UnaryOpKind::FloorLD) - static_cast<int>(UnaryOpKind::RoundWS) + 1 ==
              sizeof(helpers) / sizeof(helpers[0]));

} // namespace

const FloatToInt& float_to_int_helper(UnaryOpKind kind) {
    // Only kinds from RoundWS to FloorLD are valid, since the index is the kind minus RoundWS;
    // RoundWS maps to entry 0 and the kind two after it to entry 2, round_l_s.
    return helpers[static_cast<size_t>(kind) - static_cast<size_t>(UnaryOpKind::RoundWS)];
}

uint64_t read_cop1_cs() { return static_cast<uint64_t>(get_cop1_cs()); }

void write_cop1_cs(uint64_t value) { set_cop1_cs(value); }

uint64_t read_cop0(uint32_t reg) { return cop0_register_read(reg); }

} // namespace N64Tivra::live
