// The live generator on hand-assembled code and on direct generator operations, each
// result checked on an emulated memory against the contract's own definitions.
#include "live_machine.hpp"
#include "mips_encode.hpp"
#include "test_context.hpp"

#include <N64Tivra/operation_tables.hpp>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <csetjmp>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

namespace {

using namespace mips_encode;
using live_machine::Machine;
using live_machine::sx;
using N64Tivra::LiveGenerator;
using N64Tivra::LiveGeneratorInputs;
using N64Tivra::LiveGeneratorOutput;

// Code for the hand-assembled functions starts here.
constexpr uint32_t base = 0x80000400;
// Data for loads and stores, well clear of the code at base.
constexpr uint32_t data = 0x80001000;

// mflo into v0 and mfhi into v1, which read back the lo and hi results of a multiply or divide.
constexpr uint32_t mflo_v0 = r_type(18, 0, 0, 2);
constexpr uint32_t mfhi_v1 = r_type(16, 0, 0, 3);

// One function of the given words (jr ra and its delay slot appended), generated live.
LiveGeneratorOutput generate_words(std::vector<uint32_t> words, const LiveGeneratorInputs& inputs = {}) {
    // jr ra and its nop are appended so the function returns, and the one function spans every
    // word.
    words.push_back(jr_ra);
    words.push_back(nop);
    N64Tivra::SymbolContext ctx = test_context::make_context(base, words, {words.size()});
    return live_machine::generate(ctx, inputs);
}

// Natives that the generated code calls record what they saw; the ones that do not
// return jump back to the test.
struct Recorder {
    // What the natives saw, in call order, and where the natives that do not return jump to.
    std::vector<uint64_t> values;
    std::jmp_buf escape;
};
// The natives are plain function pointers with no user data, so they reach the current test's
// recorder through this global, which LiveRun sets and clears.
Recorder* recorder = nullptr;

void record_hook(uint8_t*, tivra_context*, uint64_t slot) { recorder->values.push_back(slot); }
void record_event(uint8_t*, tivra_context*, uint32_t index) { recorder->values.push_back(index); }
void record_syscall(uint8_t*, tivra_context*, uint32_t vram) { recorder->values.push_back(vram); }
// Sees a0 as the code left it, then changes it under the code.
void bump_a0_syscall(uint8_t*, tivra_context* ctx, uint32_t) {
    recorder->values.push_back(ctx->r4);
    ctx->r4 += 100;
}
// When set, escape_break records a0 as the record holds it at the break, before the break address.
tivra_context* break_context = nullptr;
void escape_break(uint32_t vram) {
    if (break_context != nullptr) {
        recorder->values.push_back(break_context->r4);
    }
    recorder->values.push_back(vram);
    std::longjmp(recorder->escape, 1);
}
// The third value is 1 when the failing function is "switcher", the name one_function gives every
// function it builds, and 0 otherwise.
void escape_switch_error(const char* func, uint32_t vram, uint32_t table) {
    recorder->values.push_back(vram);
    recorder->values.push_back(table);
    recorder->values.push_back(std::string(func) == "switcher");
    std::longjmp(recorder->escape, 1);
}
// Each call adds 1 to v0, so v0 counts how many calls reached it.
void record_native(uint8_t*, tivra_context* ctx) { ctx->r2 += 1; }
// Records the address asked for and resolves every address to record_native.
tivra_func_t* lookup_native(uint32_t vram) {
    recorder->values.push_back(vram);
    return record_native;
}

class LiveRun : public testing::Test {
protected:
    void SetUp() override { recorder = &rec; }
    void TearDown() override { recorder = nullptr; }
    // Runs until a native that does not return jumps back; false when the code returned.
    bool run_until_escape(tivra_func_t* function) {
        // setjmp returns 0 on the way in; a native's longjmp comes back here with 1, skipping the
        // rest of the generated code.
        if (setjmp(rec.escape) == 0) {
            m.run(function);
            return false;
        }
        return true;
    }
    Recorder rec;
    Machine m;
};

using LiveDataFlow = LiveRun;

// Each case runs the operation on a0, a1, then mflo v0 and mfhi v1, and compares the results with
// the contract's own definitions. mult and multu are computed here: multu 0xFFFFFFFF * 0xFFFFFFFF
// = 0xFFFFFFFE00000001, giving lo = 1 and hi = sx(0xFFFFFFFE).
TEST_F(LiveDataFlow, MultiplyAndDivideFollowTheConsoleRules) {
    struct Case {
        uint32_t funct;
        gpr a, b;
    };
    const gpr min64 = static_cast<gpr>(std::numeric_limits<int64_t>::min());
    const Case cases[] = {
        {26, sx(static_cast<uint32_t>(-5)), 0},  // div by zero, negative dividend
        {26, 7, 0},                              // div by zero, positive dividend
        {26, sx(0x80000000), sx(0xFFFFFFFF)},    // div INT32_MIN / -1
        {26, sx(static_cast<uint32_t>(-7)), 2},  // div rounds toward zero
        {27, sx(0xFFFFFFF0), 0},                 // divu by zero
        {27, sx(0xFFFFFFF0), 3},                 // divu of a large unsigned word
        {30, min64, static_cast<gpr>(-1)},       // ddiv INT64_MIN / -1
        {30, static_cast<gpr>(-9), 0},           // ddiv by zero
        {30, static_cast<gpr>(-9), 4},
        {31, ~gpr{0}, 0},                        // ddivu by zero
        {31, ~gpr{0}, 10},
        {24, sx(0x80000000), sx(0x7FFFFFFF)},    // mult
        {25, sx(0xFFFFFFFF), sx(0xFFFFFFFF)},    // multu
        {28, min64, static_cast<gpr>(-3)},       // dmult
        {29, ~gpr{0}, ~gpr{0}},                  // dmultu
    };
    for (const Case& c : cases) {
        LiveGeneratorOutput out = generate_words({r_type(c.funct, 4, 5, 0), mflo_v0, mfhi_v1});
        ASSERT_TRUE(out.succeeded);
        m.r(4) = c.a;
        m.r(5) = c.b;
        m.run(out.function_addresses[0]);
        uint64_t lo = 0, hi = 0;
        switch (c.funct) {
        case 24: {
            int64_t p = int64_t{static_cast<int32_t>(c.a)} * int64_t{static_cast<int32_t>(c.b)};
            lo = sx(static_cast<uint32_t>(p));
            hi = sx(static_cast<uint32_t>(p >> 32));
            break;
        }
        case 25: {
            uint64_t p = uint64_t{static_cast<uint32_t>(c.a)} * uint64_t{static_cast<uint32_t>(c.b)};
            lo = sx(static_cast<uint32_t>(p));
            hi = sx(static_cast<uint32_t>(p >> 32));
            break;
        }
        case 26: DIV(c.a, c.b, &lo, &hi); break;
        case 27: DIVU(c.a, c.b, &lo, &hi); break;
        case 28: DMULT(c.a, c.b, &lo, &hi); break;
        case 29: DMULTU(c.a, c.b, &lo, &hi); break;
        case 30: DDIV(c.a, c.b, &lo, &hi); break;
        default: DDIVU(c.a, c.b, &lo, &hi); break;
        }
        EXPECT_EQ(m.r(2), lo) << "funct " << c.funct << " a " << std::hex << c.a << " b " << c.b;
        EXPECT_EQ(m.r(3), hi) << "funct " << c.funct << " a " << std::hex << c.a << " b " << c.b;
    }
    uint64_t lo = 0, hi = 0;
    // The contract is pinned outside its own comparison too: -5 / 0 gives lo 1 and hi the
    // dividend.
    DIV(sx(static_cast<uint32_t>(-5)), 0, &lo, &hi);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, sx(static_cast<uint32_t>(-5)));
}

// The base register points at data + 8, and offsets 0 to 7 cover every byte of a doubleword. Each
// result is compared with the contract's oracle on the same memory. The initial register values
// supply whatever bytes a partial load keeps.
TEST_F(LiveDataFlow, UnalignedLoadsAtEveryOffset) {
    struct Form {
        uint32_t opcode;
        gpr (*oracle)(uint8_t*, int64_t, gpr, gpr);
        gpr initial;
    };
    const Form forms[] = {
        {34, do_lwl, sx(0xA1B2C3D4)},
        {38, do_lwr, sx(0x71B2C3D4)},
        {26, do_ldl, 0x0123456789ABCDEFull},
        {27, do_ldr, 0xFEDCBA9876543210ull},
    };
    for (uint32_t i = 0; i < 8; i++) {
        // Multiplication binds before ^, so word 0 is 0x11223344 ^ 0x80706050.
        m.word(data + 4 * i) = 0x11223344u * (i + 1) ^ 0x80706050u;
    }
    for (const Form& form : forms) {
        for (int16_t offset = 0; offset < 8; offset++) {
            LiveGeneratorOutput out = generate_words({i_type(form.opcode, 4, 2, static_cast<uint16_t>(offset))});
            ASSERT_TRUE(out.succeeded);
            m.r(4) = sx(data + 8);
            m.r(2) = form.initial;
            m.run(out.function_addresses[0]);
            EXPECT_EQ(m.r(2), form.oracle(m.rdram(), offset, sx(data + 8), form.initial))
                << "opcode " << form.opcode << " offset " << offset;
        }
    }
}

// A fresh expected machine gets the same eight words each time, and the oracle stores into it; all
// eight words are compared, so a store outside the target bytes is caught.
TEST_F(LiveDataFlow, UnalignedStoresAtEveryOffset) {
    struct Form {
        uint32_t opcode;
        void (*oracle)(uint8_t*, int64_t, gpr, gpr);
    };
    const Form forms[] = {{42, do_swl}, {46, do_swr}, {44, do_sdl}, {45, do_sdr}};
    const gpr value = 0x8899AABBCCDDEEFFull;
    for (const Form& form : forms) {
        for (int16_t offset = 0; offset < 8; offset++) {
            LiveGeneratorOutput out = generate_words({i_type(form.opcode, 4, 2, static_cast<uint16_t>(offset))});
            ASSERT_TRUE(out.succeeded);
            Machine expected;
            for (uint32_t i = 0; i < 8; i++) {
                m.word(data + 4 * i) = expected.word(data + 4 * i) = 0x01020304u * (i + 1);
            }
            m.r(4) = sx(data + 8);
            m.r(2) = value;
            m.run(out.function_addresses[0]);
            form.oracle(expected.rdram(), offset, sx(data + 8), value);
            for (uint32_t i = 0; i < 8; i++) {
                EXPECT_EQ(m.word(data + 4 * i), expected.word(data + 4 * i))
                    << "opcode " << form.opcode << " offset " << offset << " word " << i;
            }
        }
    }
}

// sb at +1, sh at +2, sd at +8; the doubleword's high word lands at 0x80000008 and its low word at
// 0x8000000C.
TEST_F(LiveDataFlow, ByteAndHalfwordLanesAndDoublewordHalves) {
    // sb 0x80000001 lands at host offset 2, sh 0x80000002 at host offset 0.
    LiveGeneratorOutput stores =
        generate_words({i_type(40, 4, 5, 1), i_type(41, 4, 6, 2), i_type(63, 4, 7, 8)});
    ASSERT_TRUE(stores.succeeded);
    m.r(4) = sx(0x80000000);
    m.r(5) = 0xAB;
    m.r(6) = 0xCDEF;
    m.r(7) = 0x1122334455667788ull;
    m.run(stores.function_addresses[0]);
    EXPECT_EQ(m.ram[2], 0xAB);
    EXPECT_EQ(m.ram[0] | m.ram[1] << 8, 0xCDEF);
    EXPECT_EQ(m.word(0x80000008), 0x11223344u);
    EXPECT_EQ(m.word(0x8000000C), 0x55667788u);

    // The same addresses are read back as signed and unsigned bytes and halfwords and as the
    // doubleword: 0x80 gives sx(0xFFFFFF80) signed and 0x80 unsigned.
    LiveGeneratorOutput loads = generate_words(
        {i_type(32, 4, 2, 1), i_type(36, 4, 3, 1), i_type(33, 4, 5, 2), i_type(37, 4, 6, 2), i_type(55, 4, 7, 8)});
    ASSERT_TRUE(loads.succeeded);
    m.ram[2] = 0x80;
    m.ram[0] = 0x34;
    m.ram[1] = 0x92;
    m.run(loads.function_addresses[0]);
    EXPECT_EQ(m.r(2), sx(0xFFFFFF80));
    EXPECT_EQ(m.r(3), 0x80u);
    EXPECT_EQ(m.r(5), sx(0xFFFF9234));
    EXPECT_EQ(m.r(6), 0x9234u);
    EXPECT_EQ(m.r(7), 0x1122334455667788ull);
}

TEST_F(LiveDataFlow, OddFloatRegistersTouchOnlyTheirWord) {
    // lwc1 f3, 0(a0) writes the odd register's word; mov.s f5, f3 copies the single in
    // the low word of slot 3 into slot 5, leaving slot 5's upper word.
    LiveGeneratorOutput out = generate_words({i_type(49, 4, 3, 0), fpu(16, 0, 3, 5, 6)});
    ASSERT_TRUE(out.succeeded);
    // Checked with FR both clear and set; each slot starts with a distinct pattern, so a write to
    // the wrong word stands out.
    for (bool fr : {false, true}) {
        Machine machine;
        machine.set_fr(fr);
        machine.word(data) = 0x3F800000;
        machine.r(4) = sx(data);
        for (uint32_t n = 0; n < 8; n++) {
            machine.f(n).u64 = 0x1111111111111111ull * (n + 1);
        }
        tivra_context expected = machine.ctx;
        (fr ? &expected.f1.u32l : &expected.f0.u32l + 1)[4] = 0x3F800000;
        expected.f5.u32l = expected.f3.u32l;
        machine.run(out.function_addresses[0]);
        // Compares all 32 slots, so any change beyond the two expected words fails.
        EXPECT_EQ(std::memcmp(&machine.ctx.f0, &expected.f0, 32 * 8), 0) << "FR " << fr;
    }
}

// FCSR is written from a0, whose low two bits select the mode: 0 nearest, 1 toward zero, 2 up, 3
// down, matching host_modes. The expected values are computed on the host in the same mode, then
// the host returns to nearest. The values cover ties, a NaN, and magnitudes past the int32_t
// range.
TEST_F(LiveDataFlow, ConversionsInEveryRoundingMode) {
    // ctc1 a0; cvt.w.s, round.w.s, trunc.w.s, ceil.w.s, floor.w.s of f2 into f4 and mfc1
    // into v0, a1, a2, a3, t0; the same for the double in f6 into t1 (cvt.w.d); cfc1 v1.
    auto to_gpr = [](uint32_t funct, uint32_t fmt, uint32_t fs, uint32_t rt) {
        return std::vector<uint32_t>{fpu(fmt, 0, fs, 4, funct), i_type(17, 0, rt, 4 << 11)};
    };
    std::vector<uint32_t> words = {i_type(17, 6, 4, 31 << 11)};
    const uint32_t funct_rt[][2] = {{36, 2}, {12, 5}, {13, 6}, {14, 7}, {15, 8}};
    for (const auto& [funct, rt] : funct_rt) {
        auto pair = to_gpr(funct, 16, 2, rt);
        words.insert(words.end(), pair.begin(), pair.end());
    }
    auto dbl = to_gpr(36, 17, 6, 9);
    words.insert(words.end(), dbl.begin(), dbl.end());
    words.push_back(i_type(17, 2, 3, 31 << 11));
    LiveGeneratorOutput out = generate_words(words);
    ASSERT_TRUE(out.succeeded);

    const int host_modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    const float values[] = {2.5f, -2.5f, 3.7f, -0.5f, 1e10f, -1e10f, std::numeric_limits<float>::quiet_NaN()};
    for (uint32_t mode = 0; mode < 4; mode++) {
        for (float v : values) {
            m.r(4) = 0xF80 | mode;
            m.f(2).fl = v;
            m.f(6).d = static_cast<double>(v) + 0.25;
            m.run(out.function_addresses[0]);
            std::fesetround(host_modes[mode]);
            const int32_t expected[] = {CVT_W_S(v), ROUND_W_S(v), TRUNC_W_S(v), CEIL_W_S(v), FLOOR_W_S(v)};
            const int32_t expected_double = CVT_W_D(static_cast<double>(v) + 0.25);
            std::fesetround(FE_TONEAREST);
            for (size_t i = 0; i < 5; i++) {
                EXPECT_EQ(m.r(funct_rt[i][1]), sx(static_cast<uint32_t>(expected[i])))
                    << "mode " << mode << " value " << v << " funct " << funct_rt[i][0];
            }
            EXPECT_EQ(m.r(9), sx(static_cast<uint32_t>(expected_double))) << "mode " << mode << " value " << v;
            // cfc1 must hand back just the mode: 2 for a0 = 0xF82.
            EXPECT_EQ(m.r(3), mode);
        }
    }
}

// The section table is changed after generation, so the generated code must read it when it runs.
// For section 0x80017FF8, r = 0x80018008, and its low half 0x8008 counts as -0x7FF8. So lui alone
// gives 0x80020000, and a1 = 0x80020000 makes lw %lo(sym)(a1) reach r.
TEST_F(LiveDataFlow, RelocatedHalvesReadTheSectionTableAtRunTime) {
    // lui a0, %hi(sym); lui v1, %hi(sym); addiu a0, a0, %lo(sym); addu r0 (nothing);
    // lw v0, %lo(sym)(a1), with sym at offset 0x10 of a section that the table places
    // after generation, once where R's low half has bit 15 set.
    uint32_t table[2] = {0, 0x80007000};
    LiveGeneratorInputs inputs;
    inputs.section_addresses = table;
    LiveGenerator gen(1, inputs);
    N64Tivra::InstrFields hi16{.rt = 4, .reloc_type = 5, .reloc_section_index = 1, .reloc_target_section_offset = 0x10};
    N64Tivra::InstrFields lo16{.rs = 4, .rt = 4, .reloc_type = 6, .reloc_section_index = 1, .reloc_target_section_offset = 0x10};
    N64Tivra::InstrFields load{.rs = 5, .rt = 2, .reloc_type = 6, .reloc_section_index = 1, .reloc_target_section_offset = 0x10};
    N64Tivra::InstrFields to_zero = lo16;
    to_zero.rt = 0;
    gen.gen_function_prologue("relocs", 0);
    gen.gen_unary_op(N64Tivra::unary_op_table.at(N64Tivra::mips::InstrId::lui), hi16);
    N64Tivra::InstrFields hi_only = hi16;
    hi_only.rt = 3;
    gen.gen_unary_op(N64Tivra::unary_op_table.at(N64Tivra::mips::InstrId::lui), hi_only);
    gen.gen_binary_op(N64Tivra::binary_op_table.at(N64Tivra::mips::InstrId::addiu), lo16);
    gen.gen_binary_op(N64Tivra::binary_op_table.at(N64Tivra::mips::InstrId::addu), to_zero);
    gen.gen_binary_op(N64Tivra::binary_op_table.at(N64Tivra::mips::InstrId::lw), load);
    gen.gen_return({}, 0);
    gen.gen_function_epilogue();
    LiveGeneratorOutput out = gen.finish();
    ASSERT_TRUE(out.succeeded);
    for (uint32_t section_address : {0x80007000u, 0x80017FF8u}) {
        table[1] = section_address;
        const uint32_t r = section_address + 0x10;
        m.word(r) = 0xCAFEF00D;
        m.r(5) = sx(r) - static_cast<int16_t>(r & 0xFFFF);
        m.run(out.function_addresses[0]);
        EXPECT_EQ(m.r(4), sx(r));
        EXPECT_EQ(m.r(3) & 0xFFFFFFFF, (r + 0x8000) & 0xFFFF0000);
        EXPECT_EQ(m.r(2), sx(0xCAFEF00D));
        EXPECT_EQ(m.r(0), 0u);
    }
}

// A generator run over a body that the callback emits between a prologue and a return.
LiveGeneratorOutput one_function(const LiveGeneratorInputs& inputs, const std::function<void(LiveGenerator&)>& body) {
    LiveGenerator gen(1, inputs);
    gen.gen_function_prologue("switcher", 0);
    body(gen);
    gen.gen_return({}, 0);
    gen.gen_function_epilogue();
    return gen.finish();
}

// a0 goes 7, 12, 17; the bne compares a0 with itself, so it is never taken. The trap is the word
// at base + 16. After the system call the handler's +100 survives: 117. The break escapes with a0
// still 17.
TEST_F(LiveRun, RegistersKeptInHostRegistersMeetTrapsExact) {
    // a0 is named often enough, in a function with a loop (never taken), to stay in a host
    // register; a system call (which ends the function) and a break must see its value in
    // the record, and a change the system call makes must survive the return.
    LiveGeneratorInputs inputs;
    inputs.syscall_entry = bump_a0_syscall;
    inputs.do_break = escape_break;
    for (uint32_t trap : {r_type(12, 0, 0, 0), r_type(13, 0, 0, 0)}) {
        rec.values.clear();
        LiveGeneratorOutput out = generate_words(
            {addiu(4, 4, 5), addiu(4, 4, 5), bne(4, 4, base + 8, base), nop, trap}, inputs);
        ASSERT_TRUE(out.succeeded);
        m.r(4) = 7;
        break_context = &m.ctx;
        const bool escaped = run_until_escape(out.function_addresses[0]);
        break_context = nullptr;
        EXPECT_EQ(escaped, trap == r_type(13, 0, 0, 0));
        EXPECT_EQ(rec.values, (escaped ? std::vector<uint64_t>{17, base + 16} : std::vector<uint64_t>{17}));
        EXPECT_EQ(m.r(4), escaped ? 17u : 117u);
    }
}

// The switch register holds the entry's address, not an index. For a relocatable section the table
// is read 0x1000 higher, where the section table places it. Offsets 0 and 4 reach v0 = 10 and 11.
// table_at + 8 and table_at - 4 both reach switch_error with the jr address and the table's link
// address.
TEST_F(LiveRun, JumpTableBoundsAndSwitchError) {
    for (bool relocatable : {false, true}) {
        N64Tivra::SymbolContext ctx = test_context::make_context(base, {nop}, {1});
        ctx.sections[0].relocatable = relocatable;
        N64Tivra::JumpTableInfo table;
        table.vram = base + 0x100;
        table.jr_vram = base + 0x20;
        table.entries = {base + 0x40, base + 0x80};
        // The relocatable table is read where the section table places the section.
        uint32_t sections[1] = {base + 0x1000};
        const uint32_t table_at = relocatable ? table.vram + 0x1000 : table.vram;
        LiveGeneratorInputs inputs;
        inputs.section_addresses = sections;
        inputs.switch_error = escape_switch_error;
        N64Tivra::InstrFields set_v0{.rs = 0, .rt = 2, .imm16 = 0};
        LiveGeneratorOutput out = one_function(inputs, [&](LiveGenerator& gen) {
            gen.gen_switch_open(ctx, table, 4);
            for (int16_t i = 0; i < 2; i++) {
                gen.gen_label(fmt::format("L_{:08X}", table.entries[i]));
                set_v0.imm16 = static_cast<int16_t>(10 + i);
                gen.gen_binary_op(N64Tivra::binary_op_table.at(N64Tivra::mips::InstrId::addiu), set_v0);
                gen.gen_return(ctx, 0);
            }
        });
        ASSERT_TRUE(out.succeeded);
        ASSERT_EQ(out.case_tables.size(), 1u);
        for (uint32_t offset : {0u, 4u}) {
            m.r(4) = sx(table_at + offset);
            m.run(out.function_addresses[0]);
            EXPECT_EQ(m.r(2), 10 + offset / 4) << "relocatable " << relocatable;
        }
        for (gpr reg : {sx(table_at + 8), sx(table_at - 4)}) {
            rec.values.clear();
            m.r(4) = reg;
            EXPECT_TRUE(run_until_escape(out.function_addresses[0])) << std::hex << reg;
            EXPECT_EQ(rec.values, (std::vector<uint64_t>{table.jr_vram, table.vram, 1}));
        }
    }
}

// Five calls each add 1 to v0: one by lookup of 0x80009000, one through r25 (also resolved by
// lookup), two through import slot 3, and one reference call. The reference key packs 0x40 above
// 1.
TEST_F(LiveRun, CallsThroughTheLookupAndPatchedSlots) {
    LiveGeneratorInputs inputs;
    inputs.get_function = lookup_native;
    N64Tivra::SymbolContext ctx;
    LiveGeneratorOutput out = one_function(inputs, [&](LiveGenerator& gen) {
        gen.gen_call_by_lookup(0x80009000);
        gen.gen_call_by_register(25);
        gen.gen_call_reference_symbol(ctx, N64Tivra::section_import, 3, 0);
        gen.gen_call_reference_symbol(ctx, 1, 7, 0x40);
        gen.gen_call_reference_symbol(ctx, N64Tivra::section_import, 3, 0);
    });
    ASSERT_TRUE(out.succeeded);
    EXPECT_EQ(out.import_call_sites.count(3), 2u);
    ASSERT_EQ(out.reference_call_count(), 1u);
    EXPECT_EQ(out.reference_call_key(0), (uint64_t{0x40} << 32) + 1);
    out.set_import_target(3, record_native);
    out.set_reference_call_target(0, record_native);
    m.r(25) = sx(0x80009ABC);
    m.r(2) = 0;
    m.run(out.function_addresses[0]);
    EXPECT_EQ(m.r(2), 5u);
    EXPECT_EQ(rec.values, (std::vector<uint64_t>{0x80009000, 0x80009ABC}));
}

// counter counts v0 up to a0 = 7 and then calls doubler, which jumps over the store of 99 and sets
// v1 = 7 + 7 = 14.
TEST_F(LiveRun, DirectCallsLabelsAndBranches) {
    // func 0: v0 = 0; loop: v0 += 1; if (v0 != a0) goto loop; call func 1; return.
    // func 1: v1 = v0 + v0, forward goto over a store.
    N64Tivra::SymbolContext ctx;
    LiveGenerator gen(2, {});
    const N64Tivra::BinaryOpEntry& addiu = N64Tivra::binary_op_table.at(N64Tivra::mips::InstrId::addiu);
    const N64Tivra::BinaryOpEntry& addu = N64Tivra::binary_op_table.at(N64Tivra::mips::InstrId::addu);
    const N64Tivra::BranchOpEntry& bne = N64Tivra::branch_op_table.at(N64Tivra::mips::InstrId::bne);
    gen.gen_function_prologue("counter", 0);
    gen.gen_binary_op(addiu, {.rs = 0, .rt = 2, .imm16 = 0});
    gen.gen_label("loop");
    gen.gen_binary_op(addiu, {.rs = 2, .rt = 2, .imm16 = 1});
    gen.gen_branch_open(bne, {.rs = 2, .rt = 4});
    gen.gen_goto("loop");
    gen.gen_branch_close();
    gen.gen_call_direct(ctx, 1);
    gen.gen_return(ctx, 0);
    gen.gen_function_epilogue();
    gen.gen_function_prologue("doubler", 1);
    gen.gen_goto("skip");
    gen.gen_binary_op(addiu, {.rs = 0, .rt = 3, .imm16 = 99});
    gen.gen_label("skip");
    gen.gen_binary_op(addu, {.rd = 3, .rs = 2, .rt = 2});
    gen.gen_label("skip"); // a repeated label keeps its first place
    gen.gen_return(ctx, 1);
    gen.gen_function_epilogue();
    LiveGeneratorOutput out = gen.finish();
    ASSERT_TRUE(out.succeeded);
    m.r(4) = 7;
    m.r(3) = 0;
    m.run(out.function_addresses[0]);
    EXPECT_EQ(m.r(2), 7u);
    EXPECT_EQ(m.r(3), 14u);
}

// The entry hook records 70 first, and event 2 arrives as 40 + 2 = 42. Reading the control
// register after writing a0 = 0xF83 gives 3. The break escapes, so return hook 90 never runs, and
// the host is expected to be in round-to-nearest afterwards.
TEST_F(LiveRun, HooksEventsTrapsAndControlRegisters) {
    LiveGeneratorInputs inputs;
    inputs.run_hook = record_hook;
    inputs.entry_hooks = {{0, 70}};
    inputs.return_hooks = {{0, 90}};
    inputs.trigger_event = record_event;
    inputs.base_event_index = 40;
    inputs.syscall_entry = record_syscall;
    inputs.do_break = escape_break;
    LiveGeneratorOutput out = one_function(inputs, [](LiveGenerator& gen) {
        gen.gen_trigger_event(2);
        gen.gen_syscall(0x80000444);
        gen.gen_cop1_cs_write(4);
        gen.gen_cop1_cs_read(2);
        gen.gen_cop1_cs_write(0);
        gen.gen_cop1_cs_read(0);
        gen.gen_break(0x80000448);
    });
    ASSERT_TRUE(out.succeeded);
    m.r(4) = 0x00000F83;
    EXPECT_TRUE(run_until_escape(out.function_addresses[0]));
    EXPECT_EQ(rec.values, (std::vector<uint64_t>{70, 42, 0x80000444, 0x80000448}));
    EXPECT_EQ(m.r(2), 3u); // downward, from the low bits of 0xF83
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);

    rec.values.clear();
    // An empty body runs to its return, so both hooks fire: 70, then 90.
    LiveGeneratorOutput plain = one_function(inputs, [](LiveGenerator&) {});
    ASSERT_TRUE(plain.succeeded);
    m.run(plain.function_addresses[0]);
    EXPECT_EQ(rec.values, (std::vector<uint64_t>{70, 90}));
}

// With no system call entry given, the generated code ends the process with status 1 and a message
// naming the address.
TEST(LiveSyscall, WithoutAHandlerEndsTheProgramWithAMessage) {
    LiveGeneratorOutput out = one_function({}, [](LiveGenerator& gen) { gen.gen_syscall(0x80000450); });
    ASSERT_TRUE(out.succeeded);
    Machine m;
    EXPECT_EXIT(m.run(out.function_addresses[0]), testing::ExitedWithCode(1),
                "Unhandled system call in mod code at 0x80000450");
}

// Each case leaves one broken construct in function 0 of a two-function run; finish must fail and
// leave no code block. Function 1 never gets a prologue, so the direct call to it has no target.
TEST(LiveGeneratorFailures, UnsupportedConstructsFailTheRun) {
    using Body = std::function<void(LiveGenerator&)>;
    N64Tivra::SymbolContext ctx;
    const N64Tivra::BranchOpEntry& beq = N64Tivra::branch_op_table.at(N64Tivra::mips::InstrId::beq);
    const N64Tivra::BinaryOpEntry& addiu = N64Tivra::binary_op_table.at(N64Tivra::mips::InstrId::addiu);
    const N64Tivra::BinaryOpEntry& addu = N64Tivra::binary_op_table.at(N64Tivra::mips::InstrId::addu);
    const N64Tivra::UnaryOpEntry& lui = N64Tivra::unary_op_table.at(N64Tivra::mips::InstrId::lui);
    const std::pair<const char*, Body> cases[] = {
        {"goto without its label", [](LiveGenerator& g) { g.gen_goto("nowhere"); }},
        {"named call", [](LiveGenerator& g) { g.gen_call_named("printf"); }},
        {"branch never closed", [&](LiveGenerator& g) { g.gen_branch_open(beq, {}); }},
        {"close without open", [](LiveGenerator& g) { g.gen_branch_close(); }},
        {"direct call to a function without prologue", [&](LiveGenerator& g) { g.gen_call_direct(ctx, 1); }},
        {"high relocation on an addition", [&](LiveGenerator& g) { g.gen_binary_op(addiu, {.rt = 2, .reloc_type = 5}); }},
        {"relocation on a register operand", [&](LiveGenerator& g) { g.gen_binary_op(addu, {.rd = 2, .reloc_type = 6}); }},
        {"low relocation on lui", [&](LiveGenerator& g) { g.gen_unary_op(lui, {.rt = 2, .reloc_type = 6}); }},
        {"reserved float operand", [&](LiveGenerator& g) {
             g.gen_unary_op({N64Tivra::UnaryOpKind::None, N64Tivra::OperandKind::FdReserved, N64Tivra::OperandKind::FsFloat,
                             false, false}, {});
         }},
        {"conversion the code cannot honour", [&](LiveGenerator& g) {
             g.gen_unary_op({N64Tivra::UnaryOpKind::Mask31, N64Tivra::OperandKind::Rd, N64Tivra::OperandKind::Rs,
                             false, false}, {.rd = 2});
         }},
        {"case label never placed", [&](LiveGenerator& g) {
             N64Tivra::SymbolContext one = test_context::make_context(base, {nop}, {1});
             N64Tivra::JumpTableInfo table;
             table.vram = base + 0x100;
             table.entries = {base + 0x40};
             g.gen_switch_open(one, table, 4);
         }},
    };
    for (const auto& [name, body] : cases) {
        LiveGenerator gen(2, {});
        gen.gen_function_prologue("f", 0);
        body(gen);
        gen.gen_return(ctx, 0);
        gen.gen_function_epilogue();
        LiveGeneratorOutput out = gen.finish();
        EXPECT_FALSE(out.succeeded) << name;
        EXPECT_TRUE(out.code_block.empty()) << name;
    }
    // Register 0 as the destination emits nothing, even with a relocation.
    LiveGeneratorOutput zero = one_function({}, [&](LiveGenerator& g) { g.gen_binary_op(addu, {.rd = 0, .reloc_type = 6}); });
    EXPECT_TRUE(zero.succeeded);
}

// The size of the process's executable mappings that no file backs: generated code.
size_t anonymous_executable_bytes() {
    std::ifstream maps("/proc/self/maps");
    size_t total = 0;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode >> path;
        if (perms == "r-xp" && inode == "0" && path.empty()) {
            size_t dash = range.find('-');
            total += std::stoull(range.substr(dash + 1), nullptr, 16) - std::stoull(range.substr(0, dash), nullptr, 16);
        }
    }
    return total;
}

TEST(LiveGeneratorOutputs, EmptyRunStubsAndRegeneration) {
    // A run with no functions succeeds, with a null address for each of its three functions.
    LiveGenerator empty(3, {});
    LiveGeneratorOutput out = empty.finish();
    EXPECT_TRUE(out.succeeded);
    EXPECT_EQ(out.function_addresses, (std::vector<tivra_func_t*>(3, nullptr)));

    static uint64_t seen[3];
    auto native = [](uint8_t* rdram, tivra_context* ctx, uint64_t bound) {
        seen[0] = reinterpret_cast<uint64_t>(rdram);
        seen[1] = reinterpret_cast<uint64_t>(ctx);
        seen[2] = bound;
    };
    // The stub passes memory, the record and its bound value through to native unchanged.
    N64Tivra::BoundCallStub stub = N64Tivra::make_bound_call_stub(native, 0x1234500000007ull);
    ASSERT_NE(stub.entry, nullptr);
    Machine m;
    stub.entry(m.rdram(), &m.ctx);
    EXPECT_EQ(seen[0], reinterpret_cast<uint64_t>(m.rdram()));
    EXPECT_EQ(seen[1], reinterpret_cast<uint64_t>(&m.ctx));
    EXPECT_EQ(seen[2], 0x1234500000007ull);

    // Code, tables and slots are freed with their output and made again from scratch: the
    // heap through the leak sanitizer, the code pages here.
    N64Tivra::SymbolContext ctx = test_context::make_context(base, {addiu(2, 4, 3), jr_ra, nop}, {3});
    const size_t code_bytes_before = anonymous_executable_bytes();
    EXPECT_GT(code_bytes_before, 0u) << "the stub's page counts";
    // Each output is destroyed at the end of its round. Round 5 gives v0 = 8, and the executable
    // byte count must match the count taken before the loop, with the stub's page still held.
    for (int round = 0; round < 50; round++) {
        LiveGeneratorOutput again = live_machine::generate(ctx, {});
        ASSERT_TRUE(again.succeeded);
        m.r(4) = static_cast<gpr>(round);
        m.run(again.function_addresses[0]);
        EXPECT_EQ(m.r(2), static_cast<gpr>(round + 3));
    }
    EXPECT_EQ(anonymous_executable_bytes(), code_bytes_before);
}

} // namespace
