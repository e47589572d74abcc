// Differential tests: the fixture functions run natively (the oracle) and as MIPS code
// translated to C text and by the live generator, on the same inputs; the results must
// agree.
#include "fixture_funcs.h"
#include "tivra.h"

#include <N64Tivra/live_generator.hpp>
#include <N64Tivra/symbol_file.hpp>
#include <tivra/overlays.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
// Each translated fixture takes console memory and the register record; its arguments and results
// travel in the record's registers, never as C parameters, so the tests load a0 to a3 and read v0
// and v1 around each call.
#define FIXTURE_FUNC(name) void mips_##name(uint8_t* rdram, tivra_context* ctx);
FIXTURE_FUNC(int_mix)
FIXTURE_FUNC(uint_mix)
FIXTURE_FUNC(wide_mix)
FIXTURE_FUNC(wide_mul_div)
FIXTURE_FUNC(wide_signed_mul_div)
FIXTURE_FUNC(float_mix)
FIXTURE_FUNC(double_mix)
FIXTURE_FUNC(float_compare)
FIXTURE_FUNC(double_to_int)
FIXTURE_FUNC(classify)
FIXTURE_FUNC(branch_likely_sum)
FIXTURE_FUNC(fib)
FIXTURE_FUNC(tail_to_fib)
FIXTURE_FUNC(double_it)
FIXTURE_FUNC(apply)
FIXTURE_FUNC(tail_apply)
FIXTURE_FUNC(call_import)
FIXTURE_FUNC(raise_event)
FIXTURE_FUNC(copy_unaligned)
FIXTURE_FUNC(checksum_bytes)
FIXTURE_FUNC(copy_unaligned64)
#undef FIXTURE_FUNC
extern const uint32_t mips_function_vrams[];
// Parallel arrays of mips_function_count entries: entry i pairs one function's link address with
// its C text translation. SetUp registers every pair with the overlay table, and generate_live
// matches the addresses to find each function's live twin.
extern tivra_func_t* const mips_function_ptrs[];
extern const size_t mips_function_count;
}

namespace {

// 4 MiB of console memory, indexed from 0x80000000, so stack_top and scratch (offsets 0x3FF000 and
// 0x300000) both fall inside it.
constexpr uint32_t rdram_size = 4u << 20;
// reset sign-extends this into sp, giving 0xFFFFFFFF803FF000, the form a 32-bit address takes in a
// 64-bit register.
constexpr uint32_t stack_top = 0x803FF000;
constexpr uint32_t scratch = 0x80300000; // test data lives here

// Filled by tivra_trigger_event as translated code raises events; ImportsAndEvents clears it
// before each raise_event call and compares its length with the oracle's count.
std::vector<uint32_t> raised_events;

} // namespace

// The mod system's entry points translated mod code reaches; the runtime provides the
// rest (the lookup, the traps, the status register).
extern "C" {
// The C text adds each event number to this (the coverage test looks for "base_event_index + 0"),
// so with 0 here every raised index equals the fixture's own event number, which ImportsAndEvents
// expects to be 0.
uint32_t base_event_index = 0;
// ImportsAndEvents reads the change in this across one native raise_event call as the number of
// events the oracle raised.
int32_t oracle_event_count = 0;

// Reaching either of these ends the whole test binary, so a fixture that falls into an idle loop
// or a system call stops the run at once.
void pause_self(uint8_t*) { std::abort(); }
void tivra_syscall_handler(uint8_t*, tivra_context*, uint32_t) { std::abort(); }
// Records the index as the translated code passes it, without adding anything.
void tivra_trigger_event(uint8_t*, tivra_context*, uint32_t event_index) { raised_events.push_back(event_index); }

// Import slot target: reads a0 and a1 as 32-bit ints and leaves the result in v0 sign-extended to
// 64 bits, the form a word result must take. Example: a0 = 4, a1 = 7 gives 4 + 21 = 25 in v0.
TIVRA_FUNC void host_import_add(uint8_t*, tivra_context* ctx) {
    ctx->r2 = static_cast<gpr>(static_cast<int64_t>(oracle_import_add(static_cast<int32_t>(ctx->r4),
                                                                       static_cast<int32_t>(ctx->r5))));
}
// Works in uint32_t so overflow wraps rather than being undefined: a = 0, b = 0x7FFFFFFF gives
// 0x17FFFFFFD, which wraps to 0x7FFFFFFD.
int32_t oracle_import_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) * 3u);
}
}

namespace {

// An unopenable file gives an empty vector, not an exception; the callers' assertions on what they
// read then fail.
std::vector<uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sign-extends a 32-bit value into a 64-bit register: -1 becomes all ones, and 0x80300000 becomes
// 0xFFFFFFFF80300000.
gpr sext(int32_t value) { return static_cast<gpr>(static_cast<int64_t>(value)); }

// CText runs the translations compiled into the test binary; Live runs machine code the live
// generator emits from the same binary and symbols during the test.
enum class Path { CText, Live };


// The fixture mod translated by the live generator, with its import linked, and each C
// text function's live twin.
struct LiveCode {
    // The live code gets a raw pointer to this vector's data as its section table, so the vector
    // lives in the same object as the output that reads it.
    std::vector<uint32_t> section_addresses;
    N64Tivra::LiveGeneratorOutput output;
    // Lets each test keep naming the mips_ symbols while path_function swaps in the live function
    // at the same address.
    std::unordered_map<tivra_func_t*, tivra_func_t*> by_c_text;
};

// Wires the generator to the runtime's entry points and translates every function in index order
// before finish(). It then links every import slot to host_import_add and pairs each C text
// function with its live twin by address. Failures are reported through EXPECT, so a broken
// translation still returns an object, and the tests that use it fail.
std::unique_ptr<LiveCode> generate_live(const N64Tivra::SymbolContext& context) {
    auto live = std::make_unique<LiveCode>();
    for (const N64Tivra::SectionInfo& section : context.sections) {
        live->section_addresses.push_back(section.ram_addr);
    }
    N64Tivra::LiveGeneratorInputs inputs;
    inputs.cop0_status_write = cop0_status_write;
    inputs.cop0_status_read = cop0_status_read;
    inputs.switch_error = switch_error;
    inputs.do_break = do_break;
    inputs.get_function = get_function;
    inputs.syscall_entry = tivra_syscall_handler;
    inputs.idle_loop = pause_self;
    inputs.trigger_event = tivra_trigger_event;
    inputs.section_addresses = live->section_addresses.data();
    // Sized by the function count, since translate is called once for every index from 0 up.
    N64Tivra::LiveGenerator generator(context.functions.size(), inputs);
    std::ostringstream sink;
    // The notes go to stdout; capturing them and dropping the text at the GetCapturedStdout call
    // below keeps them out of the test log. The C output written to sink is not used either.
    testing::internal::CaptureStdout(); // the translation's notes on tail calls
    for (size_t i = 0; i < context.functions.size(); i++) {
        EXPECT_TRUE(generator.translate(context, i, sink, nullptr, false)) << context.functions[i].name;
    }
    testing::internal::GetCapturedStdout();
    live->output = generator.finish();
    EXPECT_TRUE(live->output.succeeded);
    // Every import is expected to be host_import_add; a slot with any other name still gets
    // host_import_add linked, but the expectation fails.
    for (size_t i = 0; i < context.import_symbols.size(); i++) {
        EXPECT_EQ(context.import_symbols[i].name, "host_import_add");
        live->output.set_import_target(i, host_import_add);
    }
    // A C text function whose address no live function shares gets no entry, and path_function's
    // at() then throws for it on the Live path.
    for (size_t i = 0; i < mips_function_count; i++) {
        for (size_t f = 0; f < context.functions.size(); f++) {
            if (context.functions[f].vram == mips_function_vrams[i]) {
                live->by_c_text[mips_function_ptrs[i]] = live->output.function_addresses[f];
            }
        }
    }
    return live;
}

// Console memory with the fixture mod loaded at its link address, and a register
// context to call translated functions with.
class Translated : public testing::TestWithParam<Path> {
protected:
    // Runs before every test: zeroes memory, copies each section from the binary to its link
    // address byte by byte, builds the live code once per suite, and registers every fixture with
    // the overlay table under the function of the path under test. reset() comes last, so the
    // record starts clean.
    void SetUp() override {
        rdram_.assign(rdram_size, 0);
        std::vector<uint8_t> symbols = read_file(FIXTURE_SYMBOLS);
        std::vector<uint8_t> binary = read_file(FIXTURE_BINARY);
        N64Tivra::SymbolContext context;
        // No base sections are passed, so only the fixture binary's own sections are known.
        ASSERT_EQ(N64Tivra::read_symbol_file(symbols, binary, {}, context), N64Tivra::SymbolFileResult::Ok);
        for (const N64Tivra::SectionInfo& section : context.sections) {
            // binary.at() throws if a section's bytes run past the end of the binary.
            for (uint32_t i = 0; i < section.size; i++) {
                poke8(section.ram_addr + i, binary.at(section.rom_addr + i));
            }
        }
        // live_ is static, so the first Live test generates the code and later Live tests reuse
        // it; CText tests never build it.
        if (GetParam() == Path::Live && !live_) {
            context.rom = binary; // jump tables are read from the code image
            live_ = generate_live(context);
        }
        for (size_t i = 0; i < mips_function_count; i++) {
            // An indirect call by address, such as apply given double_it's address, is resolved
            // through this table, so it lands on the same path's function as the direct calls do.
            tivra::overlays::add_loaded_function(mips_function_vrams[i], path_function(mips_function_ptrs[i]));
        }
        reset();
    }
    // Frees the generated code once, after every test of both paths has run.
    static void TearDownTestSuite() { live_.reset(); }

    // The function of the path under test for a C text function.
    tivra_func_t* path_function(tivra_func_t* c_text) const {
        // at() throws for a function that has no live twin rather than quietly running the C text
        // on the Live path.
        return GetParam() == Path::Live ? live_->by_c_text.at(c_text) : c_text;
    }

    // Zeroing the record also clears f_odd, so the pointer must be set again after every zeroing,
    // and sp restored, before any call.
    void reset() {
        ctx_ = {};
        ctx_.f_odd = &ctx_.f0.u32l + 1; // odd registers are the upper words of the even ones
        regs()[29] = sext(static_cast<int32_t>(stack_top));
    }

    // Treats r0 onward as an array, so regs()[29] is sp and regs()[4] is a0; this depends on
    // tivra_context laying the registers out in order.
    gpr* regs() { return &ctx_.r0; }
    fpr* fprs() { return &ctx_.f0; }
    // Memory holds host-order 32-bit words, so a byte's host index is its offset XOR 3: console
    // 0x80300001 lands at host offset 0x300002.
    void poke8(uint32_t address, uint8_t value) { rdram_[(address - 0x80000000u) ^ 3] = value; }
    uint8_t peek8(uint32_t address) const { return rdram_[(address - 0x80000000u) ^ 3]; }
    // No XOR here: an aligned word copied in host order reads back as the console's word, so the
    // address must be a multiple of 4.
    void poke32(uint32_t address, uint32_t value) {
        std::memcpy(&rdram_[address - 0x80000000u], &value, 4);
    }

    // Every call goes through path_function, so the same test body exercises whichever path the
    // parameter selects.
    void run(tivra_func_t* func) { path_function(func)(rdram_.data(), &ctx_); }

    // Resets the record, then puts the arguments in a0, a1 and upward in order, each
    // sign-extended, and returns the low word of v0.
    int32_t call_i32(tivra_func_t* func, std::initializer_list<int32_t> args) {
        reset();
        int reg = 4;
        for (int32_t a : args) {
            regs()[reg++] = sext(a);
        }
        run(func);
        // A 32-bit result must sit sign-extended in its 64-bit register; a translation that left
        // other upper bits would still match the int32_t compare, but it fails here.
        EXPECT_EQ(regs()[2], sext(static_cast<int32_t>(regs()[2]))) << "v0 is not sign-extended";
        return static_cast<int32_t>(regs()[2]);
    }

    // o32 passes a 64-bit value in a register pair, high word first, and returns one in v0:v1.
    uint64_t call_u64(tivra_func_t* func, uint64_t a, uint64_t b) {
        reset();
        regs()[4] = sext(static_cast<int32_t>(a >> 32));
        regs()[5] = sext(static_cast<int32_t>(a));
        regs()[6] = sext(static_cast<int32_t>(b >> 32));
        regs()[7] = sext(static_cast<int32_t>(b));
        run(func);
        return static_cast<uint64_t>(static_cast<uint32_t>(regs()[2])) << 32 | static_cast<uint32_t>(regs()[3]);
    }

    // Console memory in host-order words; poke8 and peek8 apply the byte swizzle and poke32 does
    // not.
    std::vector<uint8_t> rdram_;
    tivra_context ctx_{};
    // Shared by every instance of the fixture across both parameters, so it outlives each test and
    // is released in TearDownTestSuite.
    static inline std::unique_ptr<LiveCode> live_;
};

// Runs every TEST_P twice, with tests named Paths/Translated.<name>/CText and /Live.
INSTANTIATE_TEST_SUITE_P(Paths, Translated, testing::Values(Path::CText, Path::Live),
                         [](const testing::TestParamInfo<Path>& param) {
                             return std::string(param.param == Path::Live ? "Live" : "CText");
                         });

// Covers zero, signs, 16-bit edges and both int32_t extremes, where addition and multiplication
// wrap; the 144 ordered pairs run through both the signed and the unsigned fixture.
const std::vector<int32_t> int_inputs = {0, 1, -1, 2, 7, -13, 1000, 65535, -65536, 123456789,
                                         std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
// Covers the 32-bit edge (0xFFFFFFFF, 2^32) and both 64-bit extremes; the list holds no zero, so
// no divisor in the mul_div fixtures is ever zero.
const std::vector<uint64_t> wide_inputs = {1, 2, 0xFFFFFFFF, 0x100000000ull, 0x123456789ABCDEFull, 0x8000000000000000ull,
                                           0xFFFFFFFFFFFFFFF0ull, 0x7FFFFFFFFFFFFFFFull, 98765};

TEST_P(Translated, IntegerArithmetic) {
    for (int32_t a : int_inputs) {
        for (int32_t b : int_inputs) {
            EXPECT_EQ(call_i32(mips_int_mix, {a, b}), int_mix(a, b)) << a << ", " << b;
            auto ua = static_cast<uint32_t>(a);
            auto ub = static_cast<uint32_t>(b);
            EXPECT_EQ(static_cast<uint32_t>(call_i32(mips_uint_mix, {a, b})), uint_mix(ua, ub)) << ua << ", " << ub;
        }
    }
}

// The signed fixtures get the same bits reinterpreted as int64_t, and their results are compared
// as uint64_t, so the two sides agree bit for bit.
TEST_P(Translated, SixtyFourBitOperations) {
    for (uint64_t a : wide_inputs) {
        for (uint64_t b : wide_inputs) {
            auto sa = static_cast<int64_t>(a);
            auto sb = static_cast<int64_t>(b);
            EXPECT_EQ(call_u64(mips_wide_mix, a, b), static_cast<uint64_t>(wide_mix(sa, sb))) << a << ", " << b;
            EXPECT_EQ(call_u64(mips_wide_mul_div, a, b), wide_mul_div(a, b)) << a << ", " << b;
            EXPECT_EQ(call_u64(mips_wide_signed_mul_div, a, b), static_cast<uint64_t>(wide_signed_mul_div(sa, sb)))
                << a << ", " << b;
        }
    }
}

// Arguments go in f12 and f14 and the result comes back in f0. Results are compared as bit
// patterns, so 0.0 and -0.0 count as different. 16777217.0f cannot be stored in a float and
// becomes 16777216.0f.
TEST_P(Translated, FloatingPoint) {
    const std::vector<float> floats = {0.0f, -0.0f, 1.0f, -1.5f, 3.25f, 1e-3f, -7e5f, 123.456f, 16777217.0f, 0.1f};
    for (float a : floats) {
        for (float b : floats) {
            reset();
            fprs()[12].fl = a;
            fprs()[14].fl = b;
            run(mips_float_mix);
            EXPECT_EQ(std::bit_cast<uint32_t>(fprs()[0].fl), std::bit_cast<uint32_t>(float_mix(a, b))) << a << ", " << b;

            reset();
            fprs()[12].fl = a;
            fprs()[14].fl = b;
            run(mips_float_compare);
            EXPECT_EQ(static_cast<int32_t>(regs()[2]), float_compare(a, b)) << a << ", " << b;

            // The doubles are derived from the floats; a = 1.0 gives da = 1.75, and b = 1.0 gives
            // db = 0.7 (to double precision).
            double da = static_cast<double>(a) * 1.75;
            double db = static_cast<double>(b) - 0.3;
            reset();
            fprs()[12].d = da;
            fprs()[14].d = db;
            run(mips_double_mix);
            EXPECT_EQ(std::bit_cast<uint64_t>(fprs()[0].d), std::bit_cast<uint64_t>(double_mix(da, db))) << da << ", " << db;
        }
        // Runs once per float, outside the inner loop: a = -1.5 converts -4.95 (to double
        // precision).
        reset();
        fprs()[12].d = static_cast<double>(a) * 3.3;
        run(mips_double_to_int);
        EXPECT_EQ(static_cast<int32_t>(regs()[2]), double_to_int(static_cast<double>(a) * 3.3)) << a;
    }
}

TEST_P(Translated, JumpTableSwitch) {
    // Fourteen values, -3 through 10, each compared with the native classify.
    for (int32_t x = -3; x <= 10; x++) {
        EXPECT_EQ(call_i32(mips_classify, {x}), classify(x)) << x;
    }
}

// The values are stored as aligned words at scratch, the address the translated code gets; the
// native oracle reads the host array itself.
TEST_P(Translated, BranchLikelyLoop) {
    const std::vector<int32_t> values = {5, -3, 0, 17, -100, 2, 2, -1};
    for (size_t i = 0; i < values.size(); i++) {
        poke32(scratch + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(values[i]));
    }
    // count runs from 0 to all eight values, so the empty sum is checked as well.
    for (int32_t count = 0; count <= static_cast<int32_t>(values.size()); count++) {
        EXPECT_EQ(call_i32(mips_branch_likely_sum, {static_cast<int32_t>(scratch), count}),
                  branch_likely_sum(values.data(), count));
    }
}

// fib and tail_to_fib for n = 0 to 12, then indirect calls through double_it's address, which the
// translated code resolves through the overlay table.
TEST_P(Translated, CallsTailCallsAndIndirectCalls) {
    for (int32_t n = 0; n <= 12; n++) {
        EXPECT_EQ(call_i32(mips_fib, {n}), fib(n));
        EXPECT_EQ(call_i32(mips_tail_to_fib, {n}), tail_to_fib(n));
    }
    uint32_t double_it_vram = 0;
    for (size_t i = 0; i < mips_function_count; i++) {
        if (mips_function_ptrs[i] == mips_double_it) {
            double_it_vram = mips_function_vrams[i];
        }
    }
    // A zero address would mean double_it is missing from the function arrays, so the indirect
    // calls would have no target.
    ASSERT_NE(double_it_vram, 0u);
    for (int32_t x : {0, 5, -9, 100000}) {
        EXPECT_EQ(call_i32(mips_apply, {static_cast<int32_t>(double_it_vram), x}), apply(double_it, x));
        EXPECT_EQ(call_i32(mips_tail_apply, {static_cast<int32_t>(double_it_vram), x}), tail_apply(double_it, x));
    }
    // Each call_i32 resets sp first, so this checks only the last call, tail_apply, leaving sp
    // where it found it.
    EXPECT_EQ(regs()[29], sext(static_cast<int32_t>(stack_top))) << "the stack is balanced";
}

TEST_P(Translated, ImportsAndEvents) {
    for (int32_t a : {0, 4, -20, 77777}) {
        // The second argument is a + 3; for a = 4 the import itself yields 4 + 7 * 3 = 25.
        EXPECT_EQ(call_i32(mips_call_import, {a, a + 3}), call_import(a, a + 3));
        raised_events.clear();
        int32_t before = oracle_event_count;
        EXPECT_EQ(call_i32(mips_raise_event, {a}), raise_event(a));
        // The translated call must raise as many events as the native call raised, and each one
        // with index 0.
        EXPECT_EQ(static_cast<int32_t>(raised_events.size()), oracle_event_count - before);
        EXPECT_THAT(raised_events, testing::Each(0u));
    }
}

// Copies 8 bytes for all 16 pairs of source and destination misalignment. The destination window
// is filled with 0xEE first, so a store past the copied bytes shows up as a changed byte. The
// expected window gets the native copy at the same misalignment.
TEST_P(Translated, UnalignedLoadsAndStores) {
    std::vector<uint8_t> source(40);
    for (size_t i = 0; i < source.size(); i++) {
        // Byte i holds i * 37 + 11, truncated to 8 bits: 11, 48, 85, and so on.
        source[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    for (uint32_t src_misalign = 0; src_misalign < 4; src_misalign++) {
        for (uint32_t dst_misalign = 0; dst_misalign < 4; dst_misalign++) {
            reset();
            const uint32_t src = scratch + src_misalign;
            const uint32_t dst = scratch + 0x100 + dst_misalign;
            std::vector<uint8_t> expected(48, 0xEE);
            for (uint32_t i = 0; i < 48; i++) {
                poke8(dst - dst_misalign + i, 0xEE);
            }
            for (uint32_t i = 0; i < source.size(); i++) {
                poke8(src + i, source[i]);
            }
            // The oracle writes into a host buffer at the same offset from its start that dst has
            // from its aligned word, so comparing byte i of both windows compares the same
            // relative position.
            copy_unaligned(expected.data() + dst_misalign, source.data(), 8);
            call_i32(mips_copy_unaligned, {static_cast<int32_t>(dst), static_cast<int32_t>(src), 8});
            for (uint32_t i = 0; i < 48; i++) {
                // peek8 reads by console address, so this compares bytes in console order whatever
                // the host word order.
                EXPECT_EQ(peek8(dst - dst_misalign + i), expected[i]) << src_misalign << "/" << dst_misalign << " byte " << i;
            }
            // 33 bytes from a misaligned start end partway through a word.
            EXPECT_EQ(static_cast<uint32_t>(call_i32(mips_checksum_bytes, {static_cast<int32_t>(src), 33})),
                      checksum_bytes(source.data(), 33));

            // The doubleword forms, which only 64-bit code emits.
            std::vector<uint8_t> expected64(16, 0xEE);
            // Refills only the 16-byte window the doubleword copy can touch.
            for (uint32_t i = 0; i < 16; i++) {
                poke8(dst - dst_misalign + i, 0xEE);
            }
            // The native copy runs before reset(), which clears only registers, so the memory set
            // up above is what the translated code sees.
            uint64_t value = copy_unaligned64(expected64.data() + dst_misalign, source.data());
            reset();
            regs()[4] = sext(static_cast<int32_t>(dst));
            regs()[5] = sext(static_cast<int32_t>(src));
            run(mips_copy_unaligned64);
            // The 64-bit result comes back split across v0 and v1, high word first, as call_u64
            // assembles it.
            EXPECT_EQ(static_cast<uint64_t>(static_cast<uint32_t>(regs()[2])) << 32 | static_cast<uint32_t>(regs()[3]),
                      value);
            for (uint32_t i = 0; i < 16; i++) {
                EXPECT_EQ(peek8(dst - dst_misalign + i), expected64[i]) << src_misalign << "/" << dst_misalign << " byte " << i;
            }
        }
    }
}

// The fixtures exercise what these tests claim: a jump table, a likely branch, calls
// that return, an indirect call, an import and an event.
TEST(TranslatedText, CoversTheConstructs) {
    // Reads the C text that make_fixture_code wrote. It is not parameterised, since both paths
    // start from the same binary.
    std::vector<uint8_t> bytes = read_file(FIXTURE_C_TEXT);
    std::string text(bytes.begin(), bytes.end());
    // Each fragment is matched as a plain substring anywhere in the file.
    for (const char* construct : {"switch (jr_addend_", "goto skip_", "goto after_", "LOOKUP_FUNC(ctx->r",
                                  "host_import_add(rdram, ctx);", "tivra_trigger_event(rdram, ctx, base_event_index + 0);",
                                  "DMULTU(", "DDIV(", "do_lwl(", "do_swr(", "do_ldl(", "do_sdr(", "ADD32(ctx->r", "mips_fib(rdram, ctx);"}) {
        EXPECT_THAT(text, testing::HasSubstr(construct));
    }
}

} // namespace
