// Encoders for the handful of MIPS instruction forms the tests assemble by hand.
#pragma once

#include <cstdint>

namespace mips_encode {

// Fields are shifted in without masking, so each register number and sa must be below 32 or its
// bits spill into the neighbouring field; the opcode field stays zero.
constexpr uint32_t r_type(uint32_t funct, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa = 0) {
    return rs << 21 | rt << 16 | rd << 11 | sa << 6 | funct;
}
constexpr uint32_t i_type(uint32_t opcode, uint32_t rs, uint32_t rt, uint16_t imm) {
    return opcode << 26 | rs << 21 | rt << 16 | imm;
}
// Only the 26 bits of target / 4 are kept, so the top four address bits are dropped; e.g.
// 0x80000010 >> 2 is 0x20000004, masked to 0x00000004.
constexpr uint32_t j_type(uint32_t opcode, uint32_t target) { return opcode << 26 | ((target >> 2) & 0x03FFFFFF); }
// Branch at address pc to target.
constexpr uint16_t branch_offset(uint32_t pc, uint32_t target) { return static_cast<uint16_t>((target - pc - 4) >> 2); }
// Opcode 17 is COP1; fmt selects the operand format of the floating-point operation.
constexpr uint32_t fpu(uint32_t fmt, uint32_t ft, uint32_t fs, uint32_t fd, uint32_t funct) {
    return 17u << 26 | fmt << 21 | ft << 16 | fs << 11 | fd << 6 | funct;
}

constexpr uint32_t nop = 0;
constexpr uint32_t jr_ra = r_type(8, 31, 0, 0);
// The signed immediate goes through uint16_t, so a negative value stays a 16-bit two's complement
// field and cannot sign-extend into rs or rt.
constexpr uint32_t addiu(uint32_t rt, uint32_t rs, int16_t imm) { return i_type(9, rs, rt, static_cast<uint16_t>(imm)); }
constexpr uint32_t addu(uint32_t rd, uint32_t rs, uint32_t rt) { return r_type(33, rs, rt, rd); }
constexpr uint32_t lui(uint32_t rt, uint16_t imm) { return i_type(15, 0, rt, imm); }
constexpr uint32_t lw(uint32_t rt, int16_t offset, uint32_t base) { return i_type(35, base, rt, static_cast<uint16_t>(offset)); }
constexpr uint32_t sw(uint32_t rt, int16_t offset, uint32_t base) { return i_type(43, base, rt, static_cast<uint16_t>(offset)); }
constexpr uint32_t jr(uint32_t rs) { return r_type(8, rs, 0, 0); }
constexpr uint32_t j(uint32_t target) { return j_type(2, target); }
constexpr uint32_t jal(uint32_t target) { return j_type(3, target); }
// The offset counts words from the delay slot: pc 0x80000000 to 0x80000010 gives (0x10 - 4) >> 2 =
// 3, and a branch to itself wraps to 0xFFFF, which is -1.
constexpr uint32_t beq(uint32_t rs, uint32_t rt, uint32_t pc, uint32_t target) {
    return i_type(4, rs, rt, branch_offset(pc, target));
}
// Opcode 20 is the branch-likely form, whose delay slot runs only when the branch is taken.
constexpr uint32_t beql(uint32_t rs, uint32_t rt, uint32_t pc, uint32_t target) {
    return i_type(20, rs, rt, branch_offset(pc, target));
}
constexpr uint32_t bne(uint32_t rs, uint32_t rt, uint32_t pc, uint32_t target) {
    return i_type(5, rs, rt, branch_offset(pc, target));
}

} // namespace mips_encode
