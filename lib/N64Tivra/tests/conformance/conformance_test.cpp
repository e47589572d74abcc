// Every instruction form through the contract's forms, the C text and the live generator:
// each must give the table's stated result, and the C text and live paths must leave the
// whole machine (registers, data, traps) the same.
#include "conformance_cases.hpp"
#include "live_machine.hpp"
#include "test_context.hpp"

#include <N64Tivra/live_generator.hpp>
#include <N64Tivra/mips/instruction.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <ctime>
#include <set>

extern "C" {
// Index 0 is the C text's helper and index k + 1 is case k's function, the same order as the live
// output's function_addresses; both legs pick their function by that rule.
extern tivra_func_t* const conformance_functions[];
}

namespace {

using conformance::Case;
using conformance::Check;
using live_machine::Machine;
using N64Tivra::mips::InstrId;

// Where a trap report returns to, and what it reported.
std::jmp_buf* trap_escape = nullptr;
// run_leg clears this before each leg and copies it into the Outcome afterwards, so one leg's trap
// never shows up in the next.
bool trapped = false;
// This is not cleared between legs, so it only means something when trapped is true; a Trap check
// reads both.
uint32_t trap_address = 0;
// The helper of the path that runs: the C text's or the live code's.
tivra_func_t* current_helper = nullptr;

} // namespace

// The runtime's entry points as the contract describes them, with the traps returning to
// the test instead of ending the program.
extern "C" {
// The longjmp returns to the setjmp in run_leg, so nothing after the break in the translated
// function runs. run_leg points trap_escape at its own jmp_buf before every leg, so this must only
// be reached during a leg.
void do_break(uint32_t vram) {
    trapped = true;
    trap_address = vram;
    std::longjmp(*trap_escape, 1);
}
// No case reaches a jump-table error, so hitting one ends the whole test binary instead of failing
// one case.
void switch_error(const char*, uint32_t, uint32_t) { std::abort(); }
// Only the helper's address resolves; a call to any other address aborts. The returned helper is
// whichever one the running leg set in current_helper, so a call from C text lands in the C text's
// helper and a call from live code in the live one.
tivra_func_t* get_function(int32_t vram) {
    if (static_cast<uint32_t>(vram) != conformance::helper_vram) {
        std::abort();
    }
    return current_helper;
}
// The 32-bit status word is sign-extended, as a 64-bit register read: status 0x80000000 reads as
// 0xFFFFFFFF80000000.
int64_t cop0_status_read(tivra_context* ctx) { return static_cast<int32_t>(ctx->status); }
// ASSERT_EQ in a void function returns on failure, so a write that changes any bit but FR leaves
// the context untouched and fails the test.
void cop0_status_write(tivra_context* ctx, gpr value) {
    const uint32_t changed = ctx->status ^ static_cast<uint32_t>(value);
    ASSERT_EQ(changed & ~TIVRA_STATUS_FR, 0u) << "only FR may change";
    const uint32_t fr = (static_cast<uint32_t>(value) & TIVRA_STATUS_FR) != 0;
    // The odd registers' 32-bit view sits one word past f0's low word when FR is 0 and two words
    // past when FR is 1. The test compares this offset between paths, so an FR change must land
    // the same on both.
    ctx->f_odd = &ctx->f0.u32l + 1 + fr;
    ctx->float_mode = static_cast<uint8_t>(fr);
    ctx->status = static_cast<uint32_t>(value);
}
void pause_self(uint8_t*) { std::abort(); }
// The syscall's own address, sign-extended, goes to v1, so a case can check both that the handler
// ran and where the syscall sat.
void tivra_syscall_handler(uint8_t*, tivra_context* ctx, uint32_t vram) { ctx->r3 = conformance::sx(vram); }
void tivra_trigger_event(uint8_t*, tivra_context*, uint32_t) { std::abort(); }
uint32_t base_event_index = 0;
}

namespace {

// These adapters give the live generator the signatures it takes while routing to the same entry
// points the C text calls. Traps, status changes and calls therefore behave alike on both paths.
tivra_func_t* lookup(uint32_t vram) { return get_function(static_cast<int32_t>(vram)); }
// The 32-bit value is sign-extended first, as a register written to the status register would be.
void status_write(tivra_context* ctx, uint32_t value) { cop0_status_write(ctx, conformance::sx(value)); }
uint32_t status_read(tivra_context* ctx) { return static_cast<uint32_t>(cop0_status_read(ctx)); }

// Monotonic nanoseconds are scaled by 3/64 and cut to 32 bits, so the result wraps like the
// register does: one second gives 1,000,000,000 * 3 / 64 = 46,875,000.
uint32_t count_now() {
    std::timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ns = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    return static_cast<uint32_t>(ns * 3 / 64);
}

// The cases touch only the data words: a small memory keeps the runs cheap.
constexpr uint32_t ram_size = 0x2000;

// Each leg builds its own machine, so no leg sees another's registers or memory. The two counts
// bracket the run for Count checks.
struct Outcome {
    Machine machine{ram_size};
    bool trapped = false;
    uint32_t trap_address = 0;
    uint32_t count_before = 0, count_after = 0;
};

void prepare(Machine& m, const conformance::Inputs& in) {
    // Every slot first gets fpr_fill | n, so a register no case writes keeps a value that shows
    // which slot it is. The case's fs, ft and fd then overwrite f4, f6 and f2.
    for (uint32_t n = 0; n < 32; n++) {
        m.f(n).u64 = conformance::fpr_fill | n;
    }
    m.r(4) = in.a;
    m.r(5) = in.b;
    m.r(2) = in.d;
    m.r(25) = in.t9;
    // The stack pointer gets a sign-extended kernel-segment address, like every other address
    // here.
    m.r(29) = conformance::sx(0x80080000);
    m.f(4).u64 = in.fs;
    m.f(6).u64 = in.ft;
    m.f(2).u64 = in.fd;
    m.ctx.status = in.status;
    for (uint32_t w = 0; w < 4; w++) {
        m.word(conformance::data_base + 4 * w) = conformance::data_words[w];
    }
}

// Runs one leg: the contract's forms (evaluate), or a translated function.
template <typename Run>
Outcome run_leg(const Case& c, Run run) {
    Outcome out;
    prepare(out.machine, c.in);
    std::jmp_buf escape;
    trap_escape = &escape;
    // Only the flag is cleared; trap_address keeps the previous value until a break writes it.
    trapped = false;
    set_cop1_cs(c.in.rounding);
    out.count_before = count_now();
    // setjmp returns 0 on the first pass, so run executes. A do_break jumps back here with 1,
    // skipping the rest of run, and the leg carries on to reset the rounding mode.
    if (setjmp(escape) == 0) {
        run(out.machine);
    }
    out.count_after = count_now();
    // The rounding mode is restored whether or not the leg trapped, so the next leg starts from
    // round-to-nearest.
    set_cop1_cs(0);
    out.trapped = trapped;
    out.trap_address = trap_address;
    return out;
}

uint32_t fpr_word(Machine& m, uint32_t n) {
    // This is the FR = 0 view. An even n is the low word of its own slot, and an odd n is the high
    // word of the slot before it; n = 5 reads f4's upper 32 bits.
    return n % 2 == 0 ? static_cast<uint32_t>(m.f(n).u64) : static_cast<uint32_t>(m.f(n - 1).u64 >> 32);
}

void expect_checks(const Case& c, Outcome& o, const char* leg) {
    SCOPED_TRACE(leg);
    Machine& m = o.machine;
    for (const Check& check : c.checks) {
        switch (check.where) {
        case Check::Gpr: EXPECT_EQ(m.r(check.index), check.value) << "r" << check.index; break;
        case Check::Fpr: EXPECT_EQ(m.f(check.index).u64, check.value) << "f" << check.index; break;
        case Check::FprWord: EXPECT_EQ(fpr_word(m, check.index), check.value) << "f" << check.index; break;
        case Check::FprNaN:
            // A value of 4 tests the single-precision view and anything else the double view.
            EXPECT_TRUE(check.value == 4 ? std::isnan(m.f(check.index).fl) : std::isnan(m.f(check.index).d));
            break;
        case Check::Word: EXPECT_EQ(m.word(check.index), check.value) << std::hex << "word at " << check.index; break;
        case Check::Trap:
            EXPECT_TRUE(o.trapped);
            EXPECT_EQ(o.trap_address, check.value);
            break;
        case Check::NoTrap: EXPECT_FALSE(o.trapped); break;
        case Check::Count: {
            const uint64_t value = m.r(check.index);
            EXPECT_EQ(value, conformance::sx(static_cast<uint32_t>(value)));
            // The read count must be a sign-extended 32-bit value inside the window taken around
            // the run. Unsigned subtraction keeps this right across a wrap: with before
            // 0xFFFFFFF0, value 0x5 and after 0x10, 0x15 <= 0x20.
            EXPECT_LE(static_cast<uint32_t>(value) - o.count_before, o.count_after - o.count_before);
            break;
        }
        }
    }
}

// The instruction's effect through the contract's forms, where the contract has one.
bool evaluate_contract(const Case& c, Machine& m) {
    // One instruction, or a multiply or divide whose lo and hi are read into v0 and v1.
    const bool reads_lo_hi =
        c.words.size() == 3 && c.words[1] == conformance::mflo_v0 && c.words[2] == conformance::mfhi_v1;
    // Anything longer than one word has no contract form, except a multiply or divide followed by
    // mflo v0 and mfhi v1. The leg then reports false and its checks are skipped.
    if (c.words.size() > 1 && !reads_lo_hi) {
        return false;
    }
    const N64Tivra::mips::Instruction instr(c.words[0], 0);
    uint8_t* rdram = m.rdram();
    // These bind to the machine's registers, so each assignment below writes the result in place.
    // By the case layout, rs is a0, rt is a1 and rd is v0.
    const int16_t imm = instr.signed_immediate();
    const gpr base = m.r(instr.rs());
    gpr& rt = m.r(instr.rt());
    gpr& rd = m.r(instr.rd());
    fpr& fs = m.f(instr.fs());
    fpr& fd = m.f(instr.fd());
    uint64_t lo = 0;
    uint64_t hi = 0;
    using enum InstrId;
    switch (instr.id()) {
    case lb: rt = MEM_B(imm, base); return true;
    case lbu: rt = MEM_BU(imm, base); return true;
    case lh: rt = MEM_H(imm, base); return true;
    case lhu: rt = MEM_HU(imm, base); return true;
    case lw:
    case ll: rt = MEM_W(imm, base); return true;
    case lwu: rt = MEM_WU(imm, base); return true;
    case ld:
    case lld: rt = LD(imm, base); return true;
    case lwl: rt = do_lwl(rdram, imm, base, rt); return true;
    case lwr: rt = do_lwr(rdram, imm, base, rt); return true;
    case ldl: rt = do_ldl(rdram, imm, base, rt); return true;
    case ldr: rt = do_ldr(rdram, imm, base, rt); return true;
    case sb: MEM_B(imm, base) = static_cast<int8_t>(rt); return true;
    case sh: MEM_H(imm, base) = static_cast<int16_t>(rt); return true;
    case sw: MEM_W(imm, base) = static_cast<int32_t>(rt); return true;
    // sc and scd always store, and they always put 1 in rt as the success value.
    case sc:
        MEM_W(imm, base) = static_cast<int32_t>(rt);
        rt = 1;
        return true;
    case sd: SD(rt, imm, base); return true;
    case scd:
        SD(rt, imm, base);
        rt = 1;
        return true;
    case swl: do_swl(rdram, imm, base, rt); return true;
    case swr: do_swr(rdram, imm, base, rt); return true;
    case sdl: do_sdl(rdram, imm, base, rt); return true;
    case sdr: do_sdr(rdram, imm, base, rt); return true;
    case add:
    case addu: rd = ADD32(base, rt); return true;
    case sub:
    case subu:
    case negu: rd = SUB32(base, rt); return true;
    case addi:
    case addiu: rt = ADD32(base, static_cast<int64_t>(imm)); return true;
    // The immediate is shifted into the upper half and sign-extended: 0x8000 gives
    // 0xFFFFFFFF80000000.
    case lui: rt = static_cast<gpr>(S32(U32(instr.immediate()) << 16)); return true;
    // The multiply and divide forms break instead of returning, so lo and hi reach v0 and v1
    // below.
    case div: DIV(base, rt, &lo, &hi); break;
    case divu: DIVU(base, rt, &lo, &hi); break;
    case dmult: DMULT(base, rt, &lo, &hi); break;
    case dmultu: DMULTU(base, rt, &lo, &hi); break;
    case ddiv: DDIV(base, rt, &lo, &hi); break;
    case ddivu: DDIVU(base, rt, &lo, &hi); break;
    case mul_s: fd.fl = MUL_S(fs.fl, m.f(instr.ft()).fl); return true;
    case div_s: fd.fl = DIV_S(fs.fl, m.f(instr.ft()).fl); return true;
    case mul_d: fd.d = MUL_D(fs.d, m.f(instr.ft()).d); return true;
    case div_d: fd.d = DIV_D(fs.d, m.f(instr.ft()).d); return true;
    case round_w_s: fd.u32l = static_cast<uint32_t>(ROUND_W_S(fs.fl)); return true;
    case round_w_d: fd.u32l = static_cast<uint32_t>(ROUND_W_D(fs.d)); return true;
    case round_l_s: fd.u64 = static_cast<uint64_t>(ROUND_L_S(fs.fl)); return true;
    case round_l_d: fd.u64 = static_cast<uint64_t>(ROUND_L_D(fs.d)); return true;
    case trunc_w_s: fd.u32l = static_cast<uint32_t>(TRUNC_W_S(fs.fl)); return true;
    case trunc_w_d: fd.u32l = static_cast<uint32_t>(TRUNC_W_D(fs.d)); return true;
    case trunc_l_s: fd.u64 = static_cast<uint64_t>(TRUNC_L_S(fs.fl)); return true;
    case trunc_l_d: fd.u64 = static_cast<uint64_t>(TRUNC_L_D(fs.d)); return true;
    case ceil_w_s: fd.u32l = static_cast<uint32_t>(CEIL_W_S(fs.fl)); return true;
    case ceil_w_d: fd.u32l = static_cast<uint32_t>(CEIL_W_D(fs.d)); return true;
    case ceil_l_s: fd.u64 = static_cast<uint64_t>(CEIL_L_S(fs.fl)); return true;
    case ceil_l_d: fd.u64 = static_cast<uint64_t>(CEIL_L_D(fs.d)); return true;
    case floor_w_s: fd.u32l = static_cast<uint32_t>(FLOOR_W_S(fs.fl)); return true;
    case floor_w_d: fd.u32l = static_cast<uint32_t>(FLOOR_W_D(fs.d)); return true;
    case floor_l_s: fd.u64 = static_cast<uint64_t>(FLOOR_L_S(fs.fl)); return true;
    case floor_l_d: fd.u64 = static_cast<uint64_t>(FLOOR_L_D(fs.d)); return true;
    case cvt_w_s: fd.u32l = static_cast<uint32_t>(CVT_W_S(fs.fl)); return true;
    case cvt_w_d: fd.u32l = static_cast<uint32_t>(CVT_W_D(fs.d)); return true;
    case cvt_l_s: fd.u64 = static_cast<uint64_t>(CVT_L_S(fs.fl)); return true;
    case cvt_l_d: fd.u64 = static_cast<uint64_t>(CVT_L_D(fs.d)); return true;
    case cvt_s_w: fd.fl = CVT_S_W(fs.u32l); return true;
    case cvt_d_w: fd.d = CVT_D_W(fs.u32l); return true;
    case cvt_s_l: fd.fl = CVT_S_L(fs.u64); return true;
    case cvt_d_l: fd.d = CVT_D_L(fs.u64); return true;
    case cvt_d_s: fd.d = CVT_D_S(fs.fl); return true;
    case cvt_s_d: fd.fl = CVT_S_D(fs.d); return true;
    case mfc0:
    case dmfc0:
        // A Status read (register 12) has no contract form here. Other cop0 registers go through
        // cop0_register_read.
        if (instr.cop0_register() == 12) {
            return false;
        }
        rt = cop0_register_read(instr.cop0_register());
        return true;
    case cfc1:
        // Control register 0 gives the implementation constant. Any other reads the control/status
        // word, which run_leg set to the case's rounding field.
        rt = instr.cop1_control_register() == 0 ? TIVRA_COP1_IMPLEMENTATION : static_cast<gpr>(get_cop1_cs());
        return true;
    default: return false;
    }
    // Only the multiply and divide cases get here. This stands in for the mflo v0 and mfhi v1
    // words.
    m.r(2) = lo;
    m.r(3) = hi;
    return true;
}

struct LivePath {
    N64Tivra::LiveGeneratorOutput output;
    bool translated = false;
};

LivePath& live_path(const std::vector<Case>& all) {
    // The output is built once, from the first call's table, and every later call gets it back
    // whatever table it passes.
    static LivePath path = [&] {
        N64Tivra::LiveGeneratorInputs inputs;
        inputs.cop0_status_write = status_write;
        inputs.cop0_status_read = status_read;
        inputs.switch_error = switch_error;
        inputs.do_break = do_break;
        inputs.get_function = lookup;
        inputs.syscall_entry = tivra_syscall_handler;
        LivePath p;
        // The context holds the helper, then each case. function_addresses follows the same order:
        // index 0 is the helper and index k + 1 is case k.
        p.output = live_machine::generate(conformance::make_context(all), inputs, &p.translated);
        return p;
    }();
    return path;
}

const std::vector<Case>& all_cases() {
    // A single table means the live output, the C text index and this loop all refer to the same
    // case order.
    static const std::vector<Case> all = conformance::cases();
    return all;
}

TEST(Conformance, EveryCaseGivesTheStatedResultOnEveryPath) {
    const std::vector<Case>& all = all_cases();
    LivePath& live = live_path(all);
    // The ASSERTs stop the test before function_addresses is indexed when generation did not
    // translate or did not succeed.
    ASSERT_TRUE(live.translated);
    ASSERT_TRUE(live.output.succeeded);
    size_t contract_cases = 0;
    for (size_t k = 0; k < all.size(); k++) {
        const Case& c = all[k];
        SCOPED_TRACE(c.name);
        bool evaluated = false;
        // The contract leg always runs, but only a case it could evaluate is counted and checked.
        Outcome contract = run_leg(c, [&](Machine& m) { evaluated = evaluate_contract(c, m); });
        if (evaluated) {
            contract_cases++;
            expect_checks(c, contract, "contract");
        }
        // The helper is switched before each translated leg, so get_function hands back the helper
        // from the same path.
        current_helper = conformance_functions[0];
        Outcome c_text = run_leg(c, [&](Machine& m) { m.run(conformance_functions[k + 1]); });
        expect_checks(c, c_text, "C text");
        current_helper = live.output.function_addresses[0];
        Outcome live_run = run_leg(c, [&](Machine& m) { m.run(live.output.function_addresses[k + 1]); });
        expect_checks(c, live_run, "live");

        // The two translations agree on everything the case can touch.
        EXPECT_EQ(c_text.trapped, live_run.trapped);
        for (uint32_t n = 0; n < 32; n++) {
            const bool counted = std::any_of(c.checks.begin(), c.checks.end(), [&](const Check& check) {
                return check.where == Check::Count && check.index == n;
            });
            // A register holding a timer count is left out, because the two legs read the clock at
            // different moments.
            if (!counted) {
                EXPECT_EQ(c_text.machine.r(n), live_run.machine.r(n)) << "r" << n;
            }
            EXPECT_EQ(c_text.machine.f(n).u64, live_run.machine.f(n).u64) << "f" << n;
        }
        EXPECT_EQ(c_text.machine.ctx.f_odd - &c_text.machine.ctx.f0.u32l,
                  live_run.machine.ctx.f_odd - &live_run.machine.ctx.f0.u32l);
        for (uint32_t w = 0; w < 4; w++) {
            const uint32_t address = conformance::data_base + 4 * w;
            EXPECT_EQ(c_text.machine.word(address), live_run.machine.word(address)) << std::hex << address;
        }
    }
    // This floor catches a change that makes evaluate_contract refuse many forms, which would
    // otherwise drop their contract checks without any failure.
    EXPECT_GT(contract_cases, 150u);
}

TEST(Conformance, TheTableCoversEveryInstructionForm) {
    std::set<InstrId> seen;
    for (const Case& c : all_cases()) {
        for (uint32_t word : c.words) {
            // Every word of a case counts, including the mflo and mfhi that follow a multiply or
            // divide.
            seen.insert(N64Tivra::mips::decode(word));
        }
    }
    for (uint32_t word : conformance::refused_words()) {
        seen.insert(N64Tivra::mips::decode(word));
    }
#define N64TIVRA_CONFORMANCE_ID(name, mnemonic, layout, flags) InstrId::name,
    // The instruction list macro expands to one entry per form the decoder knows, so a new form
    // fails this test until a case or refused word decodes to it.
    const InstrId every[] = {N64TIVRA_MIPS_INSTRUCTIONS(N64TIVRA_CONFORMANCE_ID)};
#undef N64TIVRA_CONFORMANCE_ID
    for (InstrId id : every) {
        EXPECT_TRUE(seen.contains(id)) << N64Tivra::mips::mnemonic(id);
    }
}

TEST(Conformance, FormsWithoutMeaningHereAreRefusedByBothPaths) {
    for (uint32_t word : conformance::refused_words()) {
        SCOPED_TRACE(N64Tivra::mips::Instruction(word, 0).text());
        // Each refused word sits at the helper address, followed by jr ra and a nop. Both the C
        // text path and the live generator must then decline it.
        N64Tivra::SymbolContext ctx = test_context::make_context(conformance::helper_vram, {word, 0x03E00008, 0}, {3});
        EXPECT_FALSE(test_context::translate(ctx, 0).ok);
        bool translated = true;
        // Empty inputs are enough, since only whether the word translates is checked.
        N64Tivra::LiveGeneratorOutput out = live_machine::generate(ctx, {}, &translated);
        EXPECT_FALSE(translated);
    }
}

} // namespace
