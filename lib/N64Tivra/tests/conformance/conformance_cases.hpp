// The instruction conformance table: every instruction form the decoder knows, run on
// stated inputs, with the results the VR4300's rules give (worked out here, by hand or by
// the byte-lane and predicate rules of the processor manual, never from the translator).
// The build step translates the cases to C text; the test runs them through the contract's
// forms, that C text and the live generator.
#pragma once

#include <N64Tivra/mips/instr_id.hpp>
#include <N64Tivra/symbol_context.hpp>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace conformance {

using N64Tivra::mips::InstrId;

// Machine layout of every case: rs = a0 (r4), rt = a1 (r5), rd = v0 (r2), second result
// v1 (r3, starts at 0); fs = f4, ft = f6, fd = f2, every other slot n holds fpr_fill | n; data words from data_base; the helper function at
// helper_vram sets v1 to 7 and returns; case k's function starts at case_vram(k).
inline constexpr uint32_t data_base = 0x80001000;
inline constexpr uint32_t data_words[4] = {0x81828384, 0x05060708, 0x191A1B1C, 0xF0E0D0C0};
inline constexpr uint32_t helper_vram = 0x80010000;
inline constexpr uint32_t case_stride = 0x40;
inline constexpr uint32_t case_vram(size_t k) { return helper_vram + case_stride * static_cast<uint32_t>(k + 1); }
inline constexpr uint64_t initial_d = 0x123456789ABCDEF0ull;
inline constexpr uint64_t fpr_fill = 0xA0A0A0A000000000ull;

constexpr uint64_t sx(uint32_t v) { return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v))); }
inline uint64_t f32(float v) { return std::bit_cast<uint32_t>(v); }
inline uint64_t f64(double v) { return std::bit_cast<uint64_t>(v); }

struct Inputs {
    uint64_t a = 0, b = 0, d = initial_d, t9 = 0;
    uint64_t fs = 0, ft = 0, fd = 0x1111111122222222ull;
    unsigned rounding = 0; // the control register's rounding field
    uint32_t status = 0;
};

struct Check {
    enum Where {
        Gpr,     // index = register, value = 64 bits
        Fpr,     // index = register, value = the whole 8-byte slot
        FprWord, // index = register (FR = 0 views), value = its 32-bit word
        FprNaN,  // index = register, value = 4 or 8: the word or slot holds a NaN
        Word,    // index = console address, value = the 32-bit word there
        Trap,    // value = the address the trap report names
        NoTrap,
        Count,   // index = register: the timer's count, read while the case ran
    };
    Where where;
    uint32_t index;
    uint64_t value;
};

struct Case {
    std::string name;
    std::vector<uint32_t> words; // jr ra and its delay slot follow
    Inputs in;
    std::vector<Check> checks;
};

// Encoders.
constexpr uint32_t r_type(uint32_t funct, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa = 0) {
    return rs << 21 | rt << 16 | rd << 11 | sa << 6 | funct;
}
constexpr uint32_t i_type(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) {
    return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF);
}
constexpr uint32_t regimm(uint32_t code, uint32_t rs, uint32_t imm) { return i_type(1, rs, code, imm); }
constexpr uint32_t fpu(uint32_t fmt, uint32_t ft, uint32_t fs, uint32_t fd, uint32_t funct) {
    return 17u << 26 | fmt << 21 | ft << 16 | fs << 11 | fd << 6 | funct;
}
constexpr uint32_t cop(uint32_t n, uint32_t sub, uint32_t rt, uint32_t rd) { return (16 + n) << 26 | sub << 21 | rt << 16 | rd << 11; }
constexpr uint32_t ori_v0_1 = i_type(13, 0, 2, 1);
constexpr uint32_t ori_v1_1 = i_type(13, 0, 3, 1);
constexpr uint32_t mflo_v0 = r_type(18, 0, 0, 2);
constexpr uint32_t mfhi_v1 = r_type(16, 0, 0, 3);
constexpr uint32_t fmt_s = 16, fmt_d = 17, fmt_w = 20, fmt_l = 21;

// Big-endian byte view of the data words, the manual's model of memory.
inline uint8_t data_byte(uint32_t address) {
    const uint32_t word = data_words[(address - data_base) / 4 % 4];
    return static_cast<uint8_t>(word >> (8 * (3 - address % 4)));
}

// Partial loads and stores by byte lanes, as the manual draws them: the register's bytes
// numbered from its most significant, memory bytes by address.
inline uint64_t load_left(uint32_t address, uint64_t old, unsigned size) {
    const unsigned k = address % size;
    const unsigned top = 8 * size;
    for (unsigned j = 0; j + k < size; j++) {
        const unsigned shift = top - 8 - 8 * j;
        old = (old & ~(uint64_t{0xFF} << shift)) | uint64_t{data_byte(address + j)} << shift;
    }
    return size == 4 ? sx(static_cast<uint32_t>(old)) : old;
}
inline uint64_t load_right(uint32_t address, uint64_t old, unsigned size) {
    const unsigned k = address % size;
    for (unsigned j = 0; j <= k; j++) {
        const unsigned shift = 8 * j;
        old = (old & ~(uint64_t{0xFF} << shift)) | uint64_t{data_byte(address - j)} << shift;
    }
    return size == 4 ? sx(static_cast<uint32_t>(old)) : old;
}
// The data words after a partial store of value's low `size` bytes at address.
inline std::vector<uint32_t> store_partial(uint32_t address, uint64_t value, unsigned size, bool left) {
    std::vector<uint8_t> bytes;
    for (uint32_t a = data_base; a < data_base + 16; a++) {
        bytes.push_back(data_byte(a));
    }
    const unsigned k = address % size;
    auto reg_byte = [&](unsigned j) { return static_cast<uint8_t>(value >> (8 * (size - 1 - j))); };
    if (left) {
        for (unsigned j = 0; j + k < size; j++) {
            bytes[address - data_base + j] = reg_byte(j);
        }
    } else {
        for (unsigned j = 0; j <= k; j++) {
            bytes[address - data_base - j] = reg_byte(size - 1 - j);
        }
    }
    std::vector<uint32_t> words;
    for (size_t w = 0; w < 4; w++) {
        words.push_back(uint32_t{bytes[4 * w]} << 24 | uint32_t{bytes[4 * w + 1]} << 16 | uint32_t{bytes[4 * w + 2]} << 8 |
                        bytes[4 * w + 3]);
    }
    return words;
}

// The compare predicate of condition code cond (the low four bits of the function field):
// bit 0 holds when unordered, bit 1 when equal, bit 2 when less.
inline bool predicate(unsigned cond, double fs, double ft) {
    const bool unordered = fs != fs || ft != ft;
    return ((cond & 1) && unordered) || ((cond & 2) && !unordered && fs == ft) || ((cond & 4) && !unordered && fs < ft);
}

std::vector<Case> cases();

// The forms no case runs because neither path translates them (no TLB, exceptions or
// coprocessor 2 here): both refuse them.
inline const std::vector<uint32_t>& refused_words() {
    static const std::vector<uint32_t> words = {
        0x42000018,          // eret
        0x42000001,          // tlbr
        0x42000002,          // tlbwi
        0x42000006,          // tlbwr
        0x42000008,          // tlbp
        cop(0, 2, 2, 3),     // cfc0
        cop(0, 6, 2, 3),     // ctc0
        cop(0, 4, 2, 13),    // mtc0 of Cause
        cop(0, 5, 2, 12),    // dmtc0
        0x41010001,          // bc0t
        0x41000000,          // bc0f
        0x41020001,          // bc0fl
        0x41030001,          // bc0tl
        i_type(50, 4, 2, 0), // lwc2
        i_type(54, 4, 2, 0), // ldc2
        i_type(58, 4, 2, 0), // swc2
        i_type(62, 4, 2, 0), // sdc2
        cop(2, 0, 2, 3),     // mfc2
        cop(2, 4, 2, 3),     // mtc2
        cop(2, 2, 2, 3),     // cfc2
        cop(2, 6, 2, 3),     // ctc2
        cop(1, 6, 2, 0),     // ctc1 of the implementation register
        0x70000000,          // invalid (no such opcode on this processor)
    };
    return words;
}

// One section: the helper, then every case with jr ra and nop appended.
N64Tivra::SymbolContext make_context(const std::vector<Case>& all);

} // namespace conformance
