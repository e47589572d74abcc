/*
 * Builds the conformance cases. Each case is a name, a few MIPS words, the register and FPU inputs
 * it starts from, and checks on registers, memory or traps after it runs. integer_cases,
 * memory_cases, control_cases and float_cases append to one Table in that order, and cases() hands
 * back its vector. A case's index fixes its address through case_vram, so address-dependent
 * encodings and expected trap addresses read Table::vram before their add. make_context turns the
 * vector into a symbol context: a helper and each case become functions in one relocatable
 * section, each ending in jr ra and a nop.
 */
#include "conformance_cases.hpp"

#include <fmt/format.h>

#include <cmath>

namespace conformance {

namespace {

constexpr uint64_t ones = ~uint64_t{0};
constexpr uint64_t min64 = 0x8000000000000000ull;
constexpr uint32_t min32 = 0x80000000u;
// jr with rs 31. make_context appends this word after every function's words.
constexpr uint32_t jr_ra = r_type(8, 31, 0, 0);
constexpr uint32_t addiu_v0_1 = i_type(9, 2, 2, 1); // v0 += 1: shows how often a delay slot ran

const double nan_d = std::nan("");
const float inf_f = INFINITY;
const double inf_d = INFINITY;

Check gpr(uint32_t reg, uint64_t value) { return {Check::Gpr, reg, value}; }
Check fpr(uint32_t reg, uint64_t value) { return {Check::Fpr, reg, value}; }
// Keeps only the low 32 bits, so a word check compares just the register's word even when given a
// wider value.
Check fword(uint32_t reg, uint64_t value) { return {Check::FprWord, reg, value & 0xFFFFFFFF}; }
Check word(uint32_t address, uint32_t value) { return {Check::Word, address, value}; }
// The address of the instruction expected to trap; the register field is unused and left 0.
Check trap(uint32_t vram) { return {Check::Trap, 0, vram}; }
Check no_trap() { return {Check::NoTrap, 0, 0}; }
Check v0(uint64_t value) { return gpr(2, value); }

// Sets only a and b, so every other input keeps its default. With default inputs v0 starts at
// initial_d, as the sync and nop cases check.
Inputs ab(uint64_t a, uint64_t b) { return {.a = a, .b = b}; }

struct Table {
    std::vector<Case> all;
    // The address the next added case will occupy, because case_vram is given the current count.
    // It must be read before the matching add, which argument evaluation guarantees when it is
    // used inside the add call.
    uint32_t vram() const { return case_vram(all.size()); }
    void add(std::string name, std::vector<uint32_t> words, Inputs in, std::vector<Check> checks) {
        all.push_back({std::move(name), std::move(words), in, std::move(checks)});
    }
};

// R-type rows read a from register 4 (rs) and b from register 5 (rt) and write register 2, so v0
// holds the result. For example, addu of 0x7FFFFFFF and 1 gives 0x80000000, sign-extended to
// 0xFFFFFFFF80000000.
void integer_cases(Table& t) {
    struct Alu {
        const char* name;
        uint32_t funct;
        uint64_t a, b, result;
    };
    const Alu alu[] = {
        {"addu wraps to the sign", 33, sx(0x7FFFFFFF), 1, sx(min32)},
        {"add does not trap here", 32, sx(0x7FFFFFFF), 1, sx(min32)},
        {"subu", 35, 0, 1, ones},
        {"sub", 34, sx(min32), 1, 0x7FFFFFFF},
        {"and", 36, 0xFF00FF00FF00FF00, 0x0FF00FF00FF00FF0, 0x0F000F000F000F00},
        {"or", 37, 0xFF00FF00FF00FF00, 0x0FF00FF00FF00FF0, 0xFFF0FFF0FFF0FFF0},
        {"xor", 38, 0xFF00FF00FF00FF00, 0x0FF00FF00FF00FF0, 0xF0F0F0F0F0F0F0F0},
        {"nor", 39, 0xFF00FF00FF00FF00, 0x0FF00FF00FF00FF0, 0x000F000F000F000F},
        {"slt signed", 42, ones, 1, 1},
        {"slt false", 42, 1, ones, 0},
        {"sltu unsigned", 43, ones, 1, 0},
        {"sltu true", 43, 1, ones, 1},
        {"dadd", 44, 0x7FFFFFFFFFFFFFFF, 1, min64},
        {"daddu carries past 32 bits", 45, 0xFFFFFFFF, 1, 0x100000000},
        {"dsub", 46, 0, 1, ones},
        {"dsubu", 47, min64, 1, 0x7FFFFFFFFFFFFFFF},
    };
    for (const Alu& c : alu) {
        t.add(c.name, {r_type(c.funct, 4, 5, 2)}, ab(c.a, c.b), {v0(c.result)});
    }
    // subu from r0: 0 minus 0xFFFFFFFF80000000 wraps to the same 32-bit minimum, sign-extended
    // again.
    t.add("negu of the minimum", {r_type(35, 0, 5, 2)}, ab(0, sx(min32)), {v0(sx(min32))});

    struct Shift {
        const char* name;
        uint32_t funct, sa;
        uint64_t a, b, result;
    };
    // The shifted value is b in rt, and variable shifts take their amount from a in rs. So sllv by
    // 36 shifts by 36 mod 32 = 4, turning 0x0FFFFFFF into 0xFFFFFFF0 before sign extension. dsrav
    // by 127 shifts by 63, turning the 64-bit minimum into all ones.
    const Shift shifts[] = {
        {"sll into the sign", 0, 4, 0, 0x0FFFFFFF, sx(0xFFFFFFF0)},
        {"sll 0 sign-extends the low word", 0, 0, 0, 0x0000000180000000, sx(min32)},
        {"srl", 2, 4, 0, sx(min32), 0x08000000},
        {"srl 0", 2, 0, 0, sx(min32), sx(min32)},
        {"sra", 3, 4, 0, sx(min32), sx(0xF8000000)},
        {"sllv takes the amount modulo 32", 4, 0, 36, 0x0FFFFFFF, sx(0xFFFFFFF0)},
        {"srlv", 6, 0, 33, sx(min32), 0x40000000},
        {"srav", 7, 0, 31, sx(min32), ones},
        {"dsll", 56, 4, 0, 0x0100000000000001, 0x1000000000000010},
        {"dsrl", 58, 4, 0, min64, 0x0800000000000000},
        {"dsra", 59, 4, 0, min64, 0xF800000000000000},
        {"dsll32 0", 60, 0, 0, 1, 0x100000000},
        {"dsll32 31", 60, 31, 0, 1, min64},
        {"dsrl32", 62, 0, 0, min64, 0x80000000},
        {"dsra32", 63, 0, 0, min64, sx(min32)},
        {"dsllv takes the amount modulo 64", 20, 0, 68, 1, 16},
        {"dsrlv", 22, 0, 63, min64, 1},
        {"dsrav", 23, 0, 127, min64, ones},
    };
    for (const Shift& c : shifts) {
        t.add(c.name, {r_type(c.funct, 4, 5, 2, c.sa)}, ab(c.a, c.b), {v0(c.result)});
    }

    struct Imm {
        const char* name;
        uint32_t opcode, imm;
        uint64_t a, result;
    };
    const Imm imms[] = {
        {"addi does not trap here", 8, 1, sx(0x7FFFFFFF), sx(min32)},
        {"addiu", 9, 0xFFFF, 5, 4},
        {"slti", 10, 0, ones, 1},
        {"slti of the lowest immediate", 10, 0x8000, 0, 0},
        {"sltiu compares the sign-extended immediate unsigned", 11, 0xFFFF, 5, 1},
        {"sltiu false", 11, 0xFFFF, ones, 0},
        {"andi zero-extends", 12, 0x8000, ones, 0x8000},
        {"ori", 13, 0x8001, sx(min32), sx(0x80008001)},
        {"xori", 14, 0xFFFF, ones, 0xFFFFFFFFFFFF0000},
        {"lui into the sign", 15, 0x8000, 0, sx(min32)},
        {"lui", 15, 0x7FFF, 0, 0x7FFF0000},
        {"daddi", 24, 1, 0x7FFFFFFF, 0x80000000},
        {"daddiu", 25, 1, 0x7FFFFFFFFFFFFFFF, min64},
    };
    for (const Imm& c : imms) {
        // lui gets rs 0 since it reads no source register; the other rows read a from r4. daddi of
        // 0x7FFFFFFF and 1 gives 0x80000000 without sign extension because the add is 64-bit.
        t.add(c.name, {i_type(c.opcode, c.opcode == 15 ? 0 : 4, 2, c.imm)}, ab(c.a, 0), {v0(c.result)});
    }

    struct MulDiv {
        const char* name;
        uint32_t funct;
        uint64_t a, b, lo, hi;
    };
    // For division by zero the rows expect lo = -1 for a nonnegative dividend and lo = 1 for a
    // negative one, with hi equal to the dividend each time. INT_MIN / -1 leaves lo at the minimum
    // and hi at 0. divu 0xFFFFFFF0 / 3 gives 0x55555550, since 3 × 0x55555550 = 0xFFFFFFF0.
    const MulDiv muldiv[] = {
        {"mult", 24, sx(min32), 0x7FFFFFFF, sx(min32), sx(0xC0000000)},
        {"multu", 25, sx(0xFFFFFFFF), sx(0xFFFFFFFF), 1, sx(0xFFFFFFFE)},
        {"div", 26, 7, 2, 3, 1},
        {"div rounds toward zero", 26, sx(static_cast<uint32_t>(-7)), 2, sx(static_cast<uint32_t>(-3)), ones},
        {"div by zero", 26, 7, 0, ones, 7},
        {"div of a negative by zero", 26, sx(static_cast<uint32_t>(-7)), 0, 1, sx(static_cast<uint32_t>(-7))},
        {"div of zero by zero", 26, 0, 0, ones, 0},
        {"div INT_MIN by -1", 26, sx(min32), ones, sx(min32), 0},
        {"divu by zero", 27, 7, 0, ones, 7},
        {"divu", 27, sx(0xFFFFFFF0), 3, 0x55555550, 0},
        {"divu of the top bit by zero", 27, sx(min32), 0, ones, sx(min32)},
        {"divu by all ones", 27, sx(min32), ones, 0, sx(min32)},
        {"dmult", 28, min64, static_cast<uint64_t>(-3), min64, 1},
        {"dmultu", 29, ones, ones, 1, 0xFFFFFFFFFFFFFFFE},
        {"ddiv INT64_MIN by -1", 30, min64, ones, min64, 0},
        {"ddiv by zero", 30, static_cast<uint64_t>(-9), 0, 1, static_cast<uint64_t>(-9)},
        {"ddiv", 30, static_cast<uint64_t>(-9), 4, static_cast<uint64_t>(-2), ones},
        {"ddivu by zero", 31, ones, 0, ones, ones},
        {"ddivu", 31, ones, 10, 1844674407370955161, 5},
    };
    for (const MulDiv& c : muldiv) {
        // mflo_v0 and mfhi_v1 follow the operation, so the v0 check is lo and the register 3 check
        // is hi.
        t.add(c.name, {r_type(c.funct, 4, 5, 0), mflo_v0, mfhi_v1}, ab(c.a, c.b), {v0(c.lo), gpr(3, c.hi)});
    }
    // mthi from a0 and mtlo from a1, then mfhi into v0 and mflo into v1, so v0 gets a and v1 gets
    // b.
    t.add("mthi, mtlo, mfhi, mflo",
          {r_type(17, 4, 0, 0), r_type(19, 5, 0, 0), r_type(16, 0, 0, 2), r_type(18, 0, 0, 3)}, ab(0x1111, 0x2222),
          {v0(0x1111), gpr(3, 0x2222)});
}

void memory_cases(Table& t) {
    // Register 4 holds data_base sign-extended, the form a 32-bit address takes in a 64-bit
    // register.
    const uint64_t base = sx(data_base);
    struct Load {
        const char* name;
        uint32_t opcode;
        int offset;
        uint64_t result;
    };
    // Expected values read the data big-endian. lb at 0 sign-extends the byte 0x81 to
    // 0xFFFFFFFFFFFFFF81 while lbu keeps 0x81, and lw at 0 gives 0x81828384 sign-extended.
    const Load loads[] = {
        {"lb sign-extends", 32, 0, 0xFFFFFFFFFFFFFF81},
        {"lb", 32, 4, 0x05},
        {"lbu", 36, 0, 0x81},
        {"lbu last lane", 36, 3, 0x84},
        {"lh sign-extends", 33, 0, 0xFFFFFFFFFFFF8182},
        {"lh upper lane", 33, 2, 0xFFFFFFFFFFFF8384},
        {"lh", 33, 6, 0x0708},
        {"lhu", 37, 0, 0x8182},
        {"lw sign-extends", 35, 0, sx(0x81828384)},
        {"lw", 35, 4, 0x05060708},
        {"lwu", 39, 0, 0x81828384},
        {"ld", 55, 0, 0x8182838405060708},
        {"ld second", 55, 8, 0x191A1B1CF0E0D0C0},
        {"ll loads like lw", 48, 0, sx(0x81828384)},
        {"lld loads like ld", 52, 8, 0x191A1B1CF0E0D0C0},
        // Partial loads worked by hand from the byte lanes.
        {"lwl at +1", 34, 1, 0xFFFFFFFF828384F0},
        {"lwr at +2 sign-extends", 38, 2, 0xFFFFFFFF9A818283},
        {"lwr at +0 sign-extends", 38, 0, 0xFFFFFFFF9ABCDE81},
        {"ldl at +3", 26, 3, 0x8405060708BCDEF0},
        {"ldr at +4", 27, 4, 0x1234568182838405},
    };
    // These hand-worked rows guard the load_left and load_right model used by the loop below: an
    // error in the model would disagree with them.
    for (const Load& c : loads) {
        t.add(c.name, {i_type(c.opcode, 4, 2, static_cast<uint32_t>(c.offset))}, ab(base, 0), {v0(c.result)});
    }
    // base + 8 with offset -8 reaches data_base itself, so the result matches lw at 0.
    t.add("lw with a negative offset", {i_type(35, 4, 2, static_cast<uint32_t>(-8))}, ab(base + 8, 0),
          {v0(sx(0x81828384))});
    // Every offset of the partial loads, by the byte-lane model.
    for (unsigned k = 0; k < 8; k++) {
        // Offsets 0 to 3 for the word forms and 0 to 7 for the doubleword forms. v0 starts at
        // initial_d, so the bytes a partial load leaves alone are checked too.
        const uint32_t address = data_base + k;
        if (k < 4) {
            t.add(fmt::format("lwl at +{}", k), {i_type(34, 4, 2, k)}, ab(base, 0), {v0(load_left(address, initial_d, 4))});
            t.add(fmt::format("lwr at +{}", k), {i_type(38, 4, 2, k)}, ab(base, 0), {v0(load_right(address, initial_d, 4))});
        }
        t.add(fmt::format("ldl at +{}", k), {i_type(26, 4, 2, k)}, ab(base, 0), {v0(load_left(address, initial_d, 8))});
        t.add(fmt::format("ldr at +{}", k), {i_type(27, 4, 2, k)}, ab(base, 0), {v0(load_right(address, initial_d, 8))});
    }
    // base + 5 with offset -2 gives the unaligned address data_base + 3, which the expected value
    // is modelled at.
    t.add("lwl from an unaligned base", {i_type(34, 4, 2, static_cast<uint32_t>(-2))}, ab(base + 5, 0),
          {v0(load_left(data_base + 3, initial_d, 4))});

    // Checks the first four data words, so each store case also shows its neighbours unchanged.
    // The vector passed in needs at least four entries.
    auto words_after = [](std::vector<uint32_t> words) {
        std::vector<Check> checks;
        for (uint32_t w = 0; w < 4; w++) {
            checks.push_back(word(data_base + 4 * w, words[w]));
        }
        return checks;
    };
    // Copies data_words and replaces one word, giving memory as it should be after a single-word
    // store.
    auto stored = [&](size_t index, uint32_t value) {
        std::vector<uint32_t> words(std::begin(data_words), std::end(data_words));
        words[index] = value;
        return words;
    };
    // sb at offset 1 writes the low byte 0xAB into the second byte of word 0, so 0x81828384
    // becomes 0x81AB8384. sh at 2 puts 0xBEEF into the low half.
    t.add("sb", {i_type(40, 4, 5, 1)}, ab(base, 0x12345678AB), words_after(stored(0, 0x81AB8384)));
    t.add("sh", {i_type(41, 4, 5, 2)}, ab(base, 0x1234BEEF), words_after(stored(0, 0x8182BEEF)));
    t.add("sw", {i_type(43, 4, 5, 4)}, ab(base, 0x11111111CAFEF00D), words_after(stored(1, 0xCAFEF00D)));
    {
        // sd at offset 8 fills words 2 and 3, high half first. add takes its checks by value, so
        // the scd case below extends the same list with r5 == 1, the success value sc and scd
        // leave in rt.
        std::vector<Check> checks = words_after(stored(2, 0x01020304));
        checks[3] = word(data_base + 12, 0x05060708);
        t.add("sd", {i_type(63, 4, 5, 8)}, ab(base, 0x0102030405060708), checks);
        checks.push_back(gpr(5, 1));
        t.add("scd stores and succeeds", {i_type(60, 4, 5, 8)}, ab(base, 0x0102030405060708), checks);
    }
    {
        std::vector<Check> checks = words_after(stored(1, 0xCAFEF00D));
        checks.push_back(gpr(5, 1));
        t.add("sc stores and succeeds", {i_type(56, 4, 5, 4)}, ab(base, 0xCAFEF00D), checks);
    }
    const uint64_t value = 0x1122334455667788;
    // Worked from value's low word 0x55667788. swl at +1 writes its top three bytes into bytes 1
    // to 3; swr at +2 writes 0x667788 into bytes 0 to 2; sdr at +0 writes only the lowest byte,
    // 0x88, into byte 0.
    t.add("swl at +1 by hand", {i_type(42, 4, 5, 1)}, ab(base, value), words_after(stored(0, 0x81556677)));
    t.add("swr at +2 by hand", {i_type(46, 4, 5, 2)}, ab(base, value), words_after(stored(0, 0x66778884)));
    t.add("sdr at +0 by hand", {i_type(45, 4, 5, 0)}, ab(base, value), words_after(stored(0, 0x88828384)));
    // Every offset is checked against store_partial, with true selecting the left form.
    for (unsigned k = 0; k < 8; k++) {
        const uint32_t address = data_base + k;
        if (k < 4) {
            t.add(fmt::format("swl at +{}", k), {i_type(42, 4, 5, k)}, ab(base, value),
                  words_after(store_partial(address, value, 4, true)));
            t.add(fmt::format("swr at +{}", k), {i_type(46, 4, 5, k)}, ab(base, value),
                  words_after(store_partial(address, value, 4, false)));
        }
        t.add(fmt::format("sdl at +{}", k), {i_type(44, 4, 5, k)}, ab(base, value),
              words_after(store_partial(address, value, 8, true)));
        t.add(fmt::format("sdr at +{}", k), {i_type(45, 4, 5, k)}, ab(base, value),
              words_after(store_partial(address, value, 8, false)));
    }

    // r4 holds base for the FPU loads and stores. lwc1 to f2 leaves f3's word as it was, and lwc1
    // to f3 lands in the upper half of f2's 64-bit slot.
    Inputs fp = ab(base, 0);
    t.add("lwc1", {i_type(49, 4, 2, 4)}, fp, {fword(2, 0x05060708), fword(3, 0x11111111)});
    t.add("lwc1 to an odd register fills the upper word", {i_type(49, 4, 3, 4)}, fp, {fpr(2, 0x0506070822222222)});
    t.add("ldc1", {i_type(53, 4, 2, 0)}, fp, {fpr(2, 0x8182838405060708)});
    // fs is loaded into f4, which the stores name as rt. swc1 stores its low word at +4; sdc1
    // stores its high word at +8 and its low word at +12.
    fp.fs = 0xAABBCCDD01020304;
    t.add("swc1", {i_type(57, 4, 4, 4)}, fp, words_after(stored(1, 0x01020304)));
    std::vector<Check> sdc1 = words_after(stored(2, 0xAABBCCDD));
    sdc1[3] = word(data_base + 12, 0x01020304);
    t.add("sdc1", {i_type(61, 4, 4, 8)}, fp, sdc1);
    // These instructions are checked only by v0 keeping initial_d; cache also leaves data word 0
    // as it was.
    t.add("sync does nothing", {r_type(15, 0, 0, 0)}, {}, {v0(initial_d)});
    t.add("cache does nothing", {i_type(47, 4, 1, 0)}, ab(base, 0), {v0(initial_d), word(data_base, data_words[0])});
    t.add("nop", {0}, {}, {v0(initial_d)});
}

void control_cases(Table& t) {
    struct Branch {
        const char* name;
        uint32_t word;
        uint64_t a, b;
        bool taken, likely;
    };
    const uint64_t m1 = ones;
    const Branch branches[] = {
        {"beq taken", i_type(4, 4, 5, 2), 5, 5, true, false},
        {"beq compares 64 bits", i_type(4, 4, 5, 2), 0x100000005, 5, false, false},
        {"bne", i_type(5, 4, 5, 2), 5, 6, true, false},
        {"bne not taken", i_type(5, 4, 5, 2), 5, 5, false, false},
        {"blez of zero", i_type(6, 4, 0, 2), 0, 0, true, false},
        {"blez of one", i_type(6, 4, 0, 2), 1, 0, false, false},
        {"bgtz", i_type(7, 4, 0, 2), 1, 0, true, false},
        {"bgtz of a negative", i_type(7, 4, 0, 2), m1, 0, false, false},
        {"bltz", regimm(0, 4, 2), m1, 0, true, false},
        {"bltz of zero", regimm(0, 4, 2), 0, 0, false, false},
        {"bgez of zero", regimm(1, 4, 2), 0, 0, true, false},
        {"bgez of a negative", regimm(1, 4, 2), m1, 0, false, false},
        {"beql taken", i_type(20, 4, 5, 2), 5, 5, true, true},
        {"beql skips its delay slot", i_type(20, 4, 5, 2), 5, 6, false, true},
        {"bnel", i_type(21, 4, 5, 2), 5, 6, true, true},
        {"bnel not taken", i_type(21, 4, 5, 2), 5, 5, false, true},
        {"blezl", i_type(22, 4, 0, 2), m1, 0, true, true},
        {"blezl not taken", i_type(22, 4, 0, 2), 1, 0, false, true},
        {"bgtzl", i_type(23, 4, 0, 2), 1, 0, true, true},
        {"bgtzl not taken", i_type(23, 4, 0, 2), 0, 0, false, true},
        {"bltzl", regimm(2, 4, 2), m1, 0, true, true},
        {"bltzl not taken", regimm(2, 4, 2), 0, 0, false, true},
        {"bgezl", regimm(3, 4, 2), 0, 0, true, true},
        {"bgezl not taken", regimm(3, 4, 2), m1, 0, false, true},
        {"b", i_type(4, 0, 0, 2), 0, 0, true, false},
    };
    // branch to the jr ra; delay slot: v1 = 1; fall-through: v0 += 1.
    for (const Branch& c : branches) {
        // d = 0 starts v0 at zero so it counts fall-through runs. Offset 2 from the delay slot
        // reaches the jr ra appended after the three words. A taken branch therefore skips
        // addiu_v0_1 (v0 = 0) and a not-taken one runs it (v0 = 1). v1 is 1 whenever the delay
        // slot ran, which for a likely branch happens only when taken.
        Inputs in = ab(c.a, c.b);
        in.d = 0;
        t.add(c.name, {c.word, ori_v1_1, addiu_v0_1}, in,
              {v0(c.taken ? 0 : 1), gpr(3, c.likely && !c.taken ? 0 : 1)});
    }
    struct Cop1Branch {
        const char* name;
        uint32_t code;
        bool equal, taken, likely;
    };
    const Cop1Branch cop1_branches[] = {
        {"bc1f", 0, false, true, false}, {"bc1f not taken", 0, true, false, false},
        {"bc1t", 1, true, true, false},  {"bc1t not taken", 1, false, false, false},
        {"bc1fl", 2, false, true, true}, {"bc1fl not taken", 2, true, false, true},
        {"bc1tl", 3, true, true, true},  {"bc1tl not taken", 3, false, false, true},
    };
    for (const Cop1Branch& c : cop1_branches) {
        // Funct 50 compares f4 = 1.0 with f6 = 1.0 or 2.0 and sets the condition. The bc1 word
        // then carries code 0 to 3 in rt, matching the f, t, fl and tl row names.
        Inputs in{.d = 0, .fs = f32(1.0f), .ft = f32(c.equal ? 1.0f : 2.0f)};
        t.add(c.name, {fpu(fmt_s, 6, 4, 0, 50), i_type(17, 8, c.code, 2), ori_v1_1, addiu_v0_1}, in,
              {v0(c.taken ? 0 : 1), gpr(3, c.likely && !c.taken ? 0 : 1)});
    }
    Inputs zero_d{.d = 0};
    // Target vram + 12 is the appended jr ra at word index 3. j holds the target shifted right by
    // 2 in its 26-bit field. v0 stays 0 while the delay slot sets v1.
    t.add("j", {2u << 26 | ((t.vram() + 12) >> 2 & 0x03FFFFFF), ori_v1_1, addiu_v0_1}, zero_d, {v0(0), gpr(3, 1)});
    // The helper sets v1 to 7 and the delay slot raises v0 once. The call returns to word index 2,
    // the appended jr ra, so the addiu does not run again.
    t.add("jal runs its delay slot once, then the callee", {3u << 26 | (helper_vram >> 2 & 0x03FFFFFF), addiu_v0_1},
          zero_d, {v0(1), gpr(3, 7)});
    // t9 holds the helper's address for the jalr and jr rows.
    Inputs through_t9{.d = 0, .t9 = sx(helper_vram)};
    t.add("jalr", {r_type(9, 25, 0, 31), addiu_v0_1}, through_t9, {v0(1), gpr(3, 7)});
    // jr through t9 never comes back here. Of the two addiu_v0_1 only the delay-slot one runs, so
    // v0 ends at 1, and the helper's v1 = 7 shows it ran.
    t.add("jr through another register is a tail call", {r_type(8, 25, 0, 0), addiu_v0_1, addiu_v0_1}, through_t9,
          {v0(1), gpr(3, 7)});
    struct Link {
        const char* name;
        uint32_t code;
        uint64_t a;
        bool taken, likely;
    };
    const Link links[] = {
        {"bgezal calls", 17, 0, true, false},     {"bltzal not taken", 16, 0, false, false},
        {"bltzall calls", 18, m1, true, true},    {"bgezall not taken skips its slot", 19, m1, false, true},
    };
    for (const Link& c : links) {
        Inputs in = ab(c.a, 0);
        in.d = 0;
        // Word offset from the delay slot at vram + 4 to the helper, in unsigned arithmetic, which
        // wraps to the two's-complement value if the helper lies lower. A taken link runs the
        // helper (v1 = 7). v0 is 1 unless a likely branch is not taken and skips its slot.
        const uint32_t to_helper = (helper_vram - t.vram() - 4) / 4;
        t.add(c.name, {regimm(c.code, 4, to_helper), addiu_v0_1}, in,
              {v0(c.likely && !c.taken ? 0 : 1), gpr(3, c.taken ? 7 : 0)});
    }
    // The handler leaves the syscall's own address in v1, and the translated code returns right
    // after it, so addiu_v0_1 never runs and v0 stays 0.
    t.add("syscall reaches the handler, then returns", {r_type(12, 0, 0, 0), addiu_v0_1}, zero_d,
          {gpr(3, sx(t.vram())), v0(0)});
    t.add("break", {r_type(13, 0, 0, 0)}, {}, {trap(t.vram())});

    struct Trap {
        const char* name;
        uint32_t word;
        uint64_t a, b;
        bool traps;
    };
    // Immediate forms sign-extend their 16 bits: 0xFFFB is -5 and 0xFFFE is -2, while 0xFFFF
    // becomes all ones, so tgeiu and tltiu compare against the largest unsigned value. teq's 7 <<
    // 6 fills the code field.
    const Trap traps[] = {
        {"teq", r_type(52, 4, 5, 0) | 7u << 6, 5, 5, true},
        {"teq not equal", r_type(52, 4, 5, 0), 5, 6, false},
        {"teq compares 64 bits", r_type(52, 4, 5, 0), 0x100000005, 5, false},
        {"tne", r_type(54, 4, 5, 0), 5, 6, true},
        {"tne equal", r_type(54, 4, 5, 0), 5, 5, false},
        {"tge signed", r_type(48, 4, 5, 0), m1, 1, false},
        {"tge", r_type(48, 4, 5, 0), 1, m1, true},
        {"tge equal", r_type(48, 4, 5, 0), 3, 3, true},
        {"tgeu unsigned", r_type(49, 4, 5, 0), m1, 1, true},
        {"tgeu", r_type(49, 4, 5, 0), 1, m1, false},
        {"tlt signed", r_type(50, 4, 5, 0), m1, 1, true},
        {"tlt equal", r_type(50, 4, 5, 0), 1, 1, false},
        {"tltu unsigned", r_type(51, 4, 5, 0), m1, 1, false},
        {"tltu", r_type(51, 4, 5, 0), 1, m1, true},
        {"teqi", regimm(12, 4, 0xFFFB), static_cast<uint64_t>(-5), 0, true},
        {"teqi not equal", regimm(12, 4, 0xFFFB), 5, 0, false},
        {"tnei", regimm(14, 4, 5), 6, 0, true},
        {"tnei equal", regimm(14, 4, 5), 5, 0, false},
        {"tgei", regimm(8, 4, 0xFFFE), m1, 0, true},
        {"tgei below", regimm(8, 4, 0xFFFE), static_cast<uint64_t>(-3), 0, false},
        {"tgeiu against the sign-extended immediate", regimm(9, 4, 0xFFFF), 5, 0, false},
        {"tgeiu", regimm(9, 4, 0xFFFF), m1, 0, true},
        {"tlti", regimm(10, 4, 0xFFFE), static_cast<uint64_t>(-3), 0, true},
        {"tlti equal", regimm(10, 4, 0xFFFE), static_cast<uint64_t>(-2), 0, false},
        {"tltiu against the sign-extended immediate", regimm(11, 4, 0xFFFF), 5, 0, true},
        {"tltiu", regimm(11, 4, 0xFFFF), m1, 0, false},
    };
    for (const Trap& c : traps) {
        // Trapping rows expect the trap at the case's own address.
        t.add(c.name, {c.word}, ab(c.a, c.b), {c.traps ? trap(t.vram()) : no_trap()});
    }
    // A trap in a likely branch's delay slot runs only when the branch is taken.
    const uint32_t teq_a0_a1 = r_type(52, 4, 5, 0);
    Inputs equal = ab(5, 5);
    equal.d = 0;
    // The teq sits in the delay slot at vram + 4, so that is the address the trap reports.
    t.add("teq in a taken likely branch's delay slot", {i_type(20, 4, 5, 2), teq_a0_a1, addiu_v0_1}, equal,
          {trap(t.vram() + 4)});
    Inputs unequal = ab(5, 6);
    unequal.d = 0;
    t.add("beql not taken skips the trap in its delay slot", {i_type(20, 4, 5, 2), teq_a0_a1, addiu_v0_1}, unequal,
          {no_trap(), v0(1)});
    // The cross-compiler's default division: a trap on a zero divisor right after it.
    const uint32_t teq_zero = r_type(52, 5, 0, 0) | 7u << 6;
    t.add("div then teq on a zero divisor", {r_type(26, 4, 5, 0), teq_zero, mflo_v0}, ab(7, 0), {trap(t.vram() + 4)});
    t.add("div then teq passes", {r_type(26, 4, 5, 0), teq_zero, mflo_v0}, ab(7, 2), {no_trap(), v0(3)});
}

void float_cases(Table& t) {
    // Both lambdas load fs into f4 and ft into f6 as float or double bit patterns; the operations
    // below write f2.
    auto single = [](float fs, float ft = 0) { return Inputs{.fs = f32(fs), .ft = f32(ft)}; };
    auto dbl = [](double fs, double ft = 0) { return Inputs{.fs = f64(fs), .ft = f64(ft)}; };
    // nan_word expects a NaN in f2's word and nan_slot a NaN in its whole 64-bit slot, for rows
    // whose exact NaN bits are not pinned.
    const Check nan_word{Check::FprNaN, 2, 4};
    const Check nan_slot{Check::FprNaN, 2, 8};
    // Arithmetic: fd = fs op ft.
    t.add("add.s", {fpu(fmt_s, 6, 4, 2, 0)}, single(1.5f, 2.5f), {fword(2, f32(4.0f)), fword(3, 0x11111111)});
    t.add("add.s of opposite infinities", {fpu(fmt_s, 6, 4, 2, 0)}, single(inf_f, -inf_f), {nan_word});
    // 0.1 + 0.2 rounds to 0x3FD3333333333334, one unit above the double nearest 0.3.
    t.add("add.d", {fpu(fmt_d, 6, 4, 2, 0)}, dbl(0.1, 0.2), {fpr(2, 0x3FD3333333333334)});
    t.add("sub.s", {fpu(fmt_s, 6, 4, 2, 1)}, single(1.0f, 3.0f), {fword(2, f32(-2.0f))});
    t.add("sub.d overflows", {fpu(fmt_d, 6, 4, 2, 1)}, dbl(1e308, -1e308), {fpr(2, f64(inf_d))});
    t.add("mul.s", {fpu(fmt_s, 6, 4, 2, 2)}, single(1.5f, 2.5f), {fword(2, f32(3.75f))});
    t.add("mul.d of zero and infinity", {fpu(fmt_d, 6, 4, 2, 2)}, dbl(0.0, inf_d), {nan_slot});
    t.add("div.s by zero", {fpu(fmt_s, 6, 4, 2, 3)}, single(1.0f, 0.0f), {fword(2, f32(inf_f))});
    t.add("div.d", {fpu(fmt_d, 6, 4, 2, 3)}, dbl(1.0, 3.0), {fpr(2, 0x3FD5555555555555)});
    t.add("div.d of zero by zero", {fpu(fmt_d, 6, 4, 2, 3)}, dbl(0.0, 0.0), {nan_slot});
    t.add("sqrt.s", {fpu(fmt_s, 0, 4, 2, 4)}, single(2.25f), {fword(2, f32(1.5f))});
    t.add("sqrt.d", {fpu(fmt_d, 0, 4, 2, 4)}, dbl(2.0), {fpr(2, 0x3FF6A09E667F3BCD)});
    t.add("sqrt.d of a negative", {fpu(fmt_d, 0, 4, 2, 4)}, dbl(-1.0), {nan_slot});
    t.add("abs.s of -0", {fpu(fmt_s, 0, 4, 2, 5)}, single(-0.0f), {fword(2, 0)});
    t.add("abs.d", {fpu(fmt_d, 0, 4, 2, 5)}, dbl(-2.5), {fpr(2, f64(2.5))});
    t.add("neg.s", {fpu(fmt_s, 0, 4, 2, 7)}, single(1.5f), {fword(2, f32(-1.5f))});
    t.add("neg.d of 0", {fpu(fmt_d, 0, 4, 2, 7)}, dbl(0.0), {fpr(2, min64)});
    t.add("mov.s keeps a NaN's bits", {fpu(fmt_s, 0, 4, 2, 6)}, Inputs{.fs = 0x7FBFFFFF}, {fword(2, 0x7FBFFFFF)});
    t.add("mov.d keeps a NaN's bits", {fpu(fmt_d, 0, 4, 2, 6)}, Inputs{.fs = 0x7FF7FFFFFFFFFFFF},
          {fpr(2, 0x7FF7FFFFFFFFFFFF)});

    // Conversions to integers: fd's word (.w) or slot (.l). Out of range, infinities
    // and NaN give the integer minimum.
    struct ToInt {
        const char* name;
        uint32_t fmt, funct;
        double value;
        uint64_t result;
        // The rounding mode set before the case. By the row names, 0 is nearest, 1 toward zero, 2
        // upward and 3 downward. round.w.s ignores it while cvt.w.s follows it.
        unsigned rounding = 0;
    };
    const uint64_t w_min = min32;
    // Halfway values go to even: 2.5 to 2 and 3.5 to 4. 2147483647.5 rounds to 2^31, which no
    // longer fits and gives the minimum. Values for .s rows are narrowed to float first, so 1.9
    // becomes the nearest float before truncation.
    const ToInt to_int[] = {
        {"round.w.s half to even, down", fmt_s, 12, 2.5, 2},
        {"round.w.s half to even, up", fmt_s, 12, 3.5, 4},
        {"round.w.s of -0.5", fmt_s, 12, -0.5, 0},
        {"round.w.s of -2.5", fmt_s, 12, -2.5, static_cast<uint32_t>(-2)},
        {"round.w.s of 1.5", fmt_s, 12, 1.5, 2},
        {"round.w.s ignores the rounding mode", fmt_s, 12, 2.7, 3, 1},
        {"round.w.s ties to even rounding upward", fmt_s, 12, 2.5, 2, 2},
        {"round.w.s of the largest single below 2^31", fmt_s, 12, 2147483520.0, 0x7FFFFF80},
        {"round.w.s of 2^31", fmt_s, 12, 2147483648.0, w_min},
        {"round.w.s of NaN", fmt_s, 12, nan_d, w_min},
        {"round.w.s of infinity", fmt_s, 12, inf_d, w_min},
        {"round.w.s of -infinity", fmt_s, 12, -inf_d, w_min},
        {"round.w.d of 0.5", fmt_d, 12, 0.5, 0},
        {"round.w.d of -1.5", fmt_d, 12, -1.5, static_cast<uint32_t>(-2)},
        {"round.w.d to even past the top", fmt_d, 12, 2147483647.5, w_min},
        {"round.w.d to even below the top", fmt_d, 12, 2147483646.5, 2147483646},
        {"round.l.s", fmt_s, 8, 2.5, 2},
        {"round.l.s of -3.5", fmt_s, 8, -3.5, static_cast<uint64_t>(-4)},
        {"round.l.s out of range", fmt_s, 8, 1e19, min64},
        {"round.l.d of 2^52 - 0.5", fmt_d, 8, 4503599627370495.5, 4503599627370496},
        {"round.l.d of -0.5", fmt_d, 8, -0.5, 0},
        {"round.l.d of NaN", fmt_d, 8, nan_d, min64},
        {"trunc.w.s", fmt_s, 13, -1.9, static_cast<uint32_t>(-1)},
        {"trunc.w.s of 1.9", fmt_s, 13, 1.9, 1},
        {"trunc.w.s out of range", fmt_s, 13, 3e9, w_min},
        {"trunc.w.s of NaN", fmt_s, 13, nan_d, w_min},
        {"trunc.w.d", fmt_d, 13, 2147483647.9, 0x7FFFFFFF},
        {"trunc.w.d of the minimum", fmt_d, 13, -2147483648.9, w_min},
        {"trunc.l.s", fmt_s, 9, -1.5, ones},
        {"trunc.l.s out of range", fmt_s, 9, 1e19, min64},
        {"trunc.l.d", fmt_d, 9, 9.2e18, 9200000000000000000},
        {"trunc.l.d of -infinity", fmt_d, 9, -inf_d, min64},
        {"ceil.w.s", fmt_s, 14, -1.5, ones & 0xFFFFFFFF},
        {"ceil.w.s of 1.2", fmt_s, 14, 1.2, 2},
        {"ceil.w.d past the top", fmt_d, 14, 2147483647.5, w_min},
        {"ceil.w.d of -0.5", fmt_d, 14, -0.5, 0},
        {"ceil.l.s", fmt_s, 10, 1.5, 2},
        {"ceil.l.d", fmt_d, 10, -1.5, ones},
        {"ceil.l.d of NaN", fmt_d, 10, nan_d, min64},
        {"floor.w.s", fmt_s, 15, -1.5, static_cast<uint32_t>(-2)},
        {"floor.w.d below the bottom", fmt_d, 15, -2147483648.5, w_min},
        {"floor.w.d", fmt_d, 15, 2.9, 2},
        {"floor.l.s", fmt_s, 11, -0.5, ones},
        {"floor.l.d out of range", fmt_d, 11, 1e300, min64},
        {"floor.l.d", fmt_d, 11, 7.9, 7},
        {"cvt.w.s to nearest even", fmt_s, 36, 2.5, 2},
        {"cvt.w.s of 3.5", fmt_s, 36, 3.5, 4},
        {"cvt.w.s toward zero", fmt_s, 36, 2.7, 2, 1},
        {"cvt.w.s upward", fmt_s, 36, 2.1, 3, 2},
        {"cvt.w.s downward", fmt_s, 36, -2.1, static_cast<uint32_t>(-3), 3},
        {"cvt.w.s of NaN", fmt_s, 36, nan_d, w_min},
        {"cvt.w.s out of range", fmt_s, 36, 3e9, w_min},
        {"cvt.w.d", fmt_d, 36, -2.5, static_cast<uint32_t>(-2)},
        {"cvt.w.d below the top", fmt_d, 36, 2147483647.4, 0x7FFFFFFF},
        {"cvt.w.d of 2^31", fmt_d, 36, 2147483648.0, w_min},
        {"cvt.l.s", fmt_s, 37, -1.5, static_cast<uint64_t>(-2)},
        {"cvt.l.s out of range", fmt_s, 37, 1e19, min64},
        {"cvt.l.d", fmt_d, 37, 4.5, 4},
        {"cvt.l.d out of range", fmt_d, 37, -9.3e18, min64},
    };
    for (const ToInt& c : to_int) {
        Inputs in = c.fmt == fmt_s ? single(static_cast<float>(c.value)) : dbl(c.value);
        in.rounding = c.rounding;
        // In this table funct 8 to 11 are the .l forms of round, trunc, ceil and floor, and 37 is
        // cvt.l; these check f2's whole slot. The others check only its word.
        const bool to_long = c.funct <= 11 || c.funct == 37;
        t.add(c.name, {fpu(c.fmt, 0, 4, 2, c.funct)}, in, {to_long ? fpr(2, c.result) : fword(2, c.result)});
    }

    // Conversions to floating point.
    struct ToFloat {
        const char* name;
        uint32_t fmt, funct;
        uint64_t source, result;
        unsigned rounding = 0;
    };
    // 16777217 is 2^24 + 1 and has no exact float, so nearest-even gives 2^24 and upward gives
    // 2^24 + 2. The .l rows do the same with 2^53 + 1 for doubles.
    const ToFloat to_float[] = {
        {"cvt.s.w of the minimum", fmt_w, 32, min32, f32(-2147483648.0f)},
        {"cvt.s.w rounds to nearest", fmt_w, 32, 16777217, f32(16777216.0f)},
        {"cvt.s.w rounds upward", fmt_w, 32, 16777217, f32(16777218.0f), 2},
        {"cvt.d.w", fmt_w, 33, 0xFFFFFFFF, f64(-1.0)},
        {"cvt.s.l", fmt_l, 32, min64, f32(-9223372036854775808.0f)},
        {"cvt.s.l rounds", fmt_l, 32, 9007199254740993, f32(9007199254740992.0f)},
        {"cvt.d.l ties to even", fmt_l, 33, 9007199254740993, f64(9007199254740992.0)},
        {"cvt.d.l upward", fmt_l, 33, 9007199254740993, f64(9007199254740994.0), 2},
        {"cvt.d.s", fmt_s, 33, f32(1.5f), f64(1.5)},
        {"cvt.s.d overflows", fmt_d, 32, f64(1e40), f32(inf_f)},
        {"cvt.s.d", fmt_d, 32, f64(0.1), 0x3DCCCCCD},
        {"cvt.s.d toward zero", fmt_d, 32, f64(0.1), 0x3DCCCCCC, 1},
    };
    for (const ToFloat& c : to_float) {
        // fs carries the source bits unchanged, so integer sources are given as plain words and
        // longs. Funct 33 is cvt.d, which writes the whole slot.
        Inputs in{.fs = c.source, .rounding = c.rounding};
        const bool to_double = c.funct == 33;
        t.add(c.name, {fpu(c.fmt, 0, 4, 2, c.funct)}, in, {to_double ? fpr(2, c.result) : fword(2, c.result)});
    }

    // Every compare predicate on ordered and unordered pairs; bc1tl after it sets v0.
    const float console_nan = std::bit_cast<float>(0x7FBFFFFFu);
    // Less, greater, equal, and two unordered pairs with a NaN on either side.
    const std::pair<double, double> pairs[] = {{1, 2}, {2, 1}, {1, 1}, {nan_d, 1}, {1, console_nan}};
    for (uint32_t fmt : {fmt_s, fmt_d}) {
        for (unsigned cond = 0; cond < 16; cond++) {
            for (auto [fs, ft] : pairs) {
                Inputs in = fmt == fmt_s ? single(static_cast<float>(fs), static_cast<float>(ft)) : dbl(fs, ft);
                in.d = 0;
                // c.cond compares f4 with f6, then bc1tl with offset 1 has ori_v0_1 in its delay
                // slot. That slot runs only when the condition holds, and either path reaches the
                // appended jr ra. With v0 starting at 0, v0 equals predicate(cond, fs, ft) across
                // all 160 rows.
                t.add(fmt::format("c.{}.{} {} {}", cond, fmt == fmt_s ? 's' : 'd', fs, ft),
                      {fpu(fmt, 6, 4, 0, 48 + cond), i_type(17, 8, 3, 1), ori_v0_1}, in, {v0(predicate(cond, fs, ft))});
            }
        }
    }

    // Moves between the register files and the control registers.
    t.add("mfc1 sign-extends", {cop(1, 0, 2, 4)}, Inputs{.fs = 0x1234567880000001}, {v0(sx(0x80000001))});
    // mfc1 and dmfc1 read f4 into v0. The 32-bit form sign-extends 0x80000001.
    t.add("dmfc1", {cop(1, 1, 2, 4)}, Inputs{.fs = 0x1234567880000001}, {v0(0x1234567880000001)});
    // mtc1 replaces only the word the register names, leaving the other half of f2's slot as it
    // was.
    t.add("mtc1", {cop(1, 4, 4, 2)}, ab(0xCAFEF00D, 0), {fpr(2, 0x11111111CAFEF00D)});
    t.add("mtc1 to an odd register", {cop(1, 4, 4, 3)}, ab(0xCAFEF00D, 0), {fpr(2, 0xCAFEF00D22222222)});
    t.add("dmtc1", {cop(1, 5, 4, 2)}, ab(0x0102030405060708, 0), {fpr(2, 0x0102030405060708)});
    t.add("cfc1 of the implementation register", {cop(1, 2, 2, 0)}, {}, {v0(0xA00)});
    t.add("cfc1 of the rounding mode", {cop(1, 2, 2, 31)}, Inputs{.rounding = 3}, {v0(3)});
    // 0x1000002 written to the control register reads back as 2, only the rounding mode kept. The
    // last ctc1 writes r0, so the mode is zero again when the case returns.
    t.add("ctc1 keeps only the rounding mode", {cop(1, 6, 4, 31), cop(1, 2, 2, 31), cop(1, 6, 0, 31)},
          ab(0x1000002, 0), {v0(2)});
    // a = 1 selects toward zero, so cvt.w.s of 2.7 gives 2 instead of 3. The mode is reset to zero
    // afterwards.
    t.add("ctc1 rounds conversions", {cop(1, 6, 4, 31), fpu(fmt_s, 0, 6, 2, 36), cop(1, 6, 0, 31)},
          Inputs{.a = 1, .ft = f32(2.7f)}, {fword(2, 2)});
    t.add("mfc0 of Status sign-extends", {cop(0, 0, 2, 12)}, Inputs{.status = 0xF0000001}, {v0(sx(0xF0000001))});
    // Status is written from a0, f3 is read into v0, and Status is written back from r0 so later
    // cases keep the default.
    t.add("mtc0 of Status switches the odd registers", {cop(0, 4, 4, 12), cop(1, 0, 2, 3), cop(0, 4, 0, 12)},
          ab(0x04000000, 0), {v0(3)});
    // Count has no fixed value, so these rows use Check::Count on v0 and v1 rather than an
    // expected number.
    t.add("mfc0 and dmfc0 of Count follow the host clock", {cop(0, 0, 2, 9), cop(0, 1, 3, 9)}, {},
          {{Check::Count, 2, 0}, {Check::Count, 3, 0}});
    // The remaining cop0 reads expect fixed values; Config comes back sign-extended like other
    // 32-bit moves.
    t.add("mfc0 of PRId", {cop(0, 0, 2, 15)}, {}, {v0(0xB22)});
    t.add("mfc0 of Config", {cop(0, 0, 2, 16)}, {}, {v0(sx(0x7006E463))});
    t.add("mfc0 of Cause", {cop(0, 0, 2, 13)}, {}, {v0(0)});
    t.add("dmfc0 of EPC", {cop(0, 1, 2, 14)}, {}, {v0(0)});
    t.add("dmfc0 of BadVAddr", {cop(0, 1, 2, 8)}, {}, {v0(0)});
}

} // namespace

// The order is fixed: a case's index sets its vram through case_vram. make_context must receive
// this same vector so each function sits where Table::vram expected.
std::vector<Case> cases() {
    Table t;
    integer_cases(t);
    memory_cases(t);
    control_cases(t);
    float_cases(t);
    return std::move(t.all);
}

N64Tivra::SymbolContext make_context(const std::vector<Case>& all) {
    N64Tivra::SymbolContext ctx;
    N64Tivra::SectionInfo section;
    section.ram_addr = helper_vram;
    // Room for the helper plus one case_stride slot per case.
    section.size = case_stride * static_cast<uint32_t>(all.size() + 1);
    section.relocatable = true;
    ctx.sections.push_back(section);
    // Zero-filled, then each function's bytes go at its vram minus helper_vram.
    ctx.rom.assign(section.size, 0);
    // Appends jr ra and a nop delay slot, so case words fall through into a return and offset-2
    // branches land on it.
    auto add_function = [&](std::string name, uint32_t vram, std::vector<uint32_t> words) {
        words.push_back(jr_ra);
        words.push_back(0);
        N64Tivra::FunctionInfo func;
        func.vram = vram;
        func.rom = vram - helper_vram;
        func.name = std::move(name);
        for (size_t i = 0; i < words.size(); i++) {
            for (int b = 0; b < 4; b++) {
                // rom gets each word big-endian, with b = 0 taking bits 31 to 24.
                ctx.rom[func.rom + 4 * i + b] = static_cast<uint8_t>(words[i] >> (24 - 8 * b));
            }
            // words keeps the same value byte-swapped, so on a little-endian host its bytes lie in
            // memory in rom order.
            func.words.push_back(__builtin_bswap32(words[i]));
        }
        // The index is recorded before push_back, so size() is the new function's position in
        // functions.
        ctx.functions_by_vram[vram].push_back(ctx.functions.size());
        ctx.functions.push_back(std::move(func));
    };
    // ori v1, r0, 7: the callee whose v1 = 7 the jal, jalr, jr and link-branch rows check.
    add_function("conformance_helper", helper_vram, {i_type(13, 0, 3, 7)});
    for (size_t k = 0; k < all.size(); k++) {
        // Case k is placed at case_vram(k), the address Table::vram returned when that case was
        // added.
        add_function(fmt::format("conformance_case_{}", k), case_vram(k), all[k].words);
    }
    return ctx;
}

} // namespace conformance
