// Decoding of 32-bit VR4300 instruction words into identifiers. Encodings the VR4300
// reserves (MIPS IV and later additions among them) decode as invalid.
#include <N64Tivra/mips/instruction.hpp>

#include <array>

namespace N64Tivra::mips {

namespace {

using enum InstrId;

// Indexed by the SPECIAL function field (the low 6 bits). The row comments give the index of each
// row's first entry.
constexpr std::array<InstrId, 64> special_ids = {
    sll,  invalid, srl,   sra,    sllv,   invalid, srlv,  srav,    // 0
    jr,   jalr,    invalid, invalid, syscall, break_, invalid, sync,  // 8
    mfhi, mthi,    mflo,  mtlo,   dsllv,  invalid, dsrlv, dsrav,   // 16
    mult, multu,   div,   divu,   dmult,  dmultu,  ddiv,  ddivu,   // 24
    add,  addu,    sub,   subu,   and_,   or_,     xor_,  nor,     // 32
    invalid, invalid, slt, sltu,  dadd,   daddu,   dsub,  dsubu,   // 40
    tge,  tgeu,    tlt,   tltu,   teq,    invalid, tne,   invalid, // 48
    dsll, invalid, dsrl,  dsra,   dsll32, invalid, dsrl32, dsra32, // 56
};

// Indexed by the top 6 bits. decode handles entries 0, 1, 4 and 16–18 itself, so those slots here
// are only fallbacks.
constexpr std::array<InstrId, 64> opcode_ids = {
    invalid, invalid, j,     jal,   beq,   bne,   blez,  bgtz,     // 0 (SPECIAL, REGIMM)
    addi,    addiu,   slti,  sltiu, andi,  ori,   xori,  lui,      // 8
    invalid, invalid, invalid, invalid, beql, bnel, blezl, bgtzl,  // 16 (COP0-2)
    daddi,   daddiu,  ldl,   ldr,   invalid, invalid, invalid, invalid, // 24
    lb,      lh,      lwl,   lw,    lbu,   lhu,   lwr,   lwu,      // 32
    sb,      sh,      swl,   sw,    sdl,   sdr,   swr,   cache,    // 40
    ll,      lwc1,    lwc2,  invalid, lld, ldc1,  ldc2,  ld,       // 48
    sc,      swc1,    swc2,  invalid, scd, sdc1,  sdc2,  sd,       // 56
};

// Values of rt with no case, such as 13 or 15, decode as invalid.
InstrId decode_regimm(uint32_t rt) {
    switch (rt) {
    case 0: return bltz;
    case 1: return bgez;
    case 2: return bltzl;
    case 3: return bgezl;
    case 8: return tgei;
    case 9: return tgeiu;
    case 10: return tlti;
    case 11: return tltiu;
    case 12: return teqi;
    case 14: return tnei;
    case 16: return bltzal;
    case 17: return bgezal;
    case 18: return bltzall;
    case 19: return bgezall;
    default: return invalid;
    }
}

// Relies on the identifiers of a group being consecutive in InstrId. For example, bc0f + 3 is the
// identifier three places after bc0f.
InstrId offset_id(InstrId base, uint32_t offset) {
    return static_cast<InstrId>(static_cast<uint32_t>(base) + offset);
}

InstrId decode_cop0(uint32_t word) {
    uint32_t rs = (word >> 21) & 31;
    // With rs at 16 or above, the function field selects the operation instead of rs.
    if (rs >= 16) {
        switch (word & 63) {
        case 1: return tlbr;
        case 2: return tlbwi;
        case 6: return tlbwr;
        case 8: return tlbp;
        case 24: return eret;
        default: return invalid;
        }
    }
    switch (rs) {
    case 0: return mfc0;
    case 1: return dmfc0;
    case 2: return cfc0;
    case 4: return mtc0;
    case 5: return dmtc0;
    case 6: return ctc0;
    // Bits 16–17 pick one of four consecutive identifiers starting at bc0f.
    case 8: return offset_id(bc0f, (word >> 16) & 3);
    default: return invalid;
    }
}

// Arithmetic and comparisons of one format, keyed by the function field. The .s and .d
// groups share one layout in the identifier list.
InstrId decode_fpu_arith(uint32_t funct, bool is_double) {
    InstrId base = is_double ? add_d : add_s;
    if (funct < 16) {
        // Function values 0–15 map directly onto 16 consecutive identifiers from add_s or add_d.
        // Values 48–63 map onto the comparison group.
        return offset_id(base, funct);
    }
    if (funct >= 48) {
        return offset_id(is_double ? c_f_d : c_f_s, funct - 48);
    }
    switch (funct) {
    // A conversion into the operand's own format is invalid, so cvt_s_d exists only for .d and
    // cvt_d_s only for .s.
    case 32: return is_double ? cvt_s_d : invalid;
    case 33: return is_double ? invalid : cvt_d_s;
    case 36: return is_double ? cvt_w_d : cvt_w_s;
    case 37: return is_double ? cvt_l_d : cvt_l_s;
    default: return invalid;
    }
}

InstrId decode_cop1(uint32_t word) {
    uint32_t fmt = (word >> 21) & 31;
    uint32_t funct = word & 63;
    switch (fmt) {
    case 0: return mfc1;
    case 1: return dmfc1;
    case 2: return cfc1;
    case 4: return mtc1;
    case 5: return dmtc1;
    case 6: return ctc1;
    case 8: return offset_id(bc1f, (word >> 16) & 3);
    case 16: return decode_fpu_arith(funct, false);
    case 17: return decode_fpu_arith(funct, true);
    // Word and long sources have only the two conversions to float and double.
    case 20: return funct == 32 ? cvt_s_w : funct == 33 ? cvt_d_w : invalid;
    case 21: return funct == 32 ? cvt_s_l : funct == 33 ? cvt_d_l : invalid;
    default: return invalid;
    }
}

InstrId decode_cop2(uint32_t word) {
    switch ((word >> 21) & 31) {
    case 0: return mfc2;
    case 2: return cfc2;
    case 4: return mtc2;
    case 6: return ctc2;
    default: return invalid;
    }
}

} // namespace

InstrId decode(uint32_t word) {
    // Checked first because an all-zero word would otherwise decode through special_ids as sll.
    if (word == 0) {
        return nop;
    }
    uint32_t opcode = word >> 26;
    uint32_t rs = (word >> 21) & 31;
    uint32_t rt = (word >> 16) & 31;
    switch (opcode) {
    case 0: {
        InstrId id = special_ids[word & 63];
        // subu with rs = 0 is reported as the negu alias.
        if (id == subu && rs == 0) {
            return negu;
        }
        return id;
    }
    case 1: return decode_regimm(rt);
    // beq with both registers 0 always branches, so it decodes as b.
    case 4: return rs == 0 && rt == 0 ? b : beq;
    case 16: return decode_cop0(word);
    case 17: return decode_cop1(word);
    case 18: return decode_cop2(word);
    default: return opcode_ids[opcode];
    }
}

Instruction::Instruction(uint32_t word, uint32_t address) : word_(word), address_(address), id_(decode(word)) {}

uint32_t Instruction::target() const {
    if (id_ == j || id_ == jal) {
        // The top 4 bits come from the delay slot's address. For example, address 0x80001000 with
        // index 0x400 gives 0x80000000 | 0x1000 = 0x80001000.
        return ((address_ + 4) & 0xF0000000u) | (instr_index() << 2);
    }
    if (is_branch()) {
        // The offset is in instructions, relative to the delay slot. For example, offset -1 at
        // 0x80001000 gives 0x80001004 - 4 = 0x80001000. Non-branch, non-jump instructions get 0.
        return address_ + 4 + (static_cast<uint32_t>(static_cast<int32_t>(signed_immediate())) << 2);
    }
    return 0;
}

} // namespace N64Tivra::mips
