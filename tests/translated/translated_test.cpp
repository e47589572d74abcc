// Runs the stand-in game's functions as the runtime would: registered sections loaded at
// game start, a reserved 4 GiB emulated memory with its first 512 MiB committed, and
// every call entered through the lookup.
#include "platform/platform.h"
#include "stand_in.hpp"
#include "tivra/context.hpp"
#include "tivra/overlays.hpp"
#include "tivra_test/death_output.hpp"

#include <gtest/gtest.h>


namespace {

namespace ov = tivra::overlays;

// Released in TearDown with this same size, so the reservation and the release must keep using one
// constant; only the first committed_size bytes (512 << 20) are made usable.
constexpr std::size_t reserved_size = std::size_t{1} << 32;
constexpr std::size_t committed_size = std::size_t{512} << 20;
// The stack pointer as the translated code holds it, sign-extended to 64 bits; tests compare r29
// with it after a call to show that each routine pops exactly the frame it pushed.
constexpr gpr stack_top = 0xFFFFFFFF803FFF00ull;

// Sign-extends a 32-bit console address or value to the register form, e.g. 0x80300000 becomes
// 0xFFFFFFFF80300000 and -2 becomes all ones but the last bit, so results can be compared with r2
// directly.
gpr console(uint32_t address) {
    return static_cast<gpr>(static_cast<int32_t>(address));
}

using tivra_test::exactly;

class TranslatedCode : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh reservation, so memory written by one test never shows up in
        // another.
        rdram = static_cast<uint8_t*>(platform::reserve_memory(reserved_size));
        ASSERT_NE(rdram, nullptr);
        ASSERT_TRUE(platform::commit_memory(rdram, committed_size));
        // Sections are registered before the overlay state is set up, and both are loaded at the
        // rom, vram and size the section tables list, so every listed address resolves through the
        // lookup.
        register_stand_in_sections();
        ov::init_overlays();
        ov::load_overlays(0x1000, 0x80220000, 0x30000);
        ov::load_overlays(0x71000, 0x80290000, 0x60000);
        // r29 is set after reset_context so the reset cannot overwrite it; routine frames grow
        // down from stack_top.
        tivra::reset_context(ctx);
        ctx.r29 = stack_top;
    }
    void TearDown() override {
        // get_cop1_cs and set_cop1_cs take no context, so the control word lives outside the
        // fixture and is reset here to keep one test's rounding mode out of the next.
        set_cop1_cs(0);
        platform::release_memory(rdram, reserved_size);
    }

    // Every call goes through LOOKUP_FUNC by console address; an address with no entry ends the
    // process, which the death tests rely on.
    void call(uint32_t address) { LOOKUP_FUNC(address)(rdram, &ctx); }

    uint8_t* rdram = nullptr;
    tivra_context ctx{};
};

using TranslatedCodeDeathTest = TranslatedCode;

TEST_F(TranslatedCode, InterruptRoutinesRunWhileTheStatusIsZero) {
    ctx.status = 0;
    // With status 0: r8 = 0, r9 = 0 & ~1 = 0 is written back, and r2 = 0 & 1 = 0 is the old
    // interrupt bit.
    call(0x80222700);
    EXPECT_EQ(ctx.r2, 0u);
    ctx.r4 = ctx.r2;
    // r4 = 0 is ORed into status, so status stays 0.
    call(0x80222720);
    EXPECT_EQ(ctx.status, 0u);

    // The counter routine calls both around its decrement and keeps its callee-saved
    // registers and stack pointer.
    MEM_W(0, console(0x80300000)) = 5;
    ctx.r4 = console(0x80300000);
    ctx.r16 = 0x1234;
    // r31 gets a recognisable value so the save and reload of the return address can be seen in
    // memory.
    ctx.r31 = console(0x80200000);
    // The routine reserves 24 bytes, decrements 5 to 4, and parks the result at 24(sp), which is
    // the caller's sp, across the restore call before reloading it into r2.
    call(0x802226A0);
    EXPECT_EQ(ctx.r2, 4u);
    EXPECT_EQ(MEM_W(0, console(0x80300000)), 4);
    EXPECT_EQ(ctx.r16, 0x1234u);
    EXPECT_EQ(ctx.r29, stack_top);
}

TEST_F(TranslatedCode, StatusRoutinesSwitchTheFloatMode) {
    ctx.r4 = TIVRA_STATUS_FR;
    // Writing the FR bit through the status write switches ctx.float_mode to 1; the read routine
    // then returns the same bit.
    call(0x80220F60);
    EXPECT_EQ(ctx.float_mode, 1);
    call(0x80220F70);
    EXPECT_EQ(ctx.r2, TIVRA_STATUS_FR);
}

TEST_F(TranslatedCode, ControlWordExchangeReturnsOnlyTheRoundingField) {
    set_cop1_cs(2);
    ctx.r4 = 0xFFFFFFF1u;
    // r2 gets the old word 2; the expected 1 afterwards matches the low two bits of 0xFFFFFFF1.
    call(0x80220F80);
    EXPECT_EQ(ctx.r2, 2u);
    EXPECT_EQ(get_cop1_cs(), 1);
}

TEST_F(TranslatedCode, RoundingIdiomTruncatesAndRestoresTheMode) {
    const struct {
        int mode;
        float value;
        int32_t expected;
    } cases[] = {{0, 2.7f, 2}, {0, -2.7f, -2}, {3, 2.7f, 2}, {2, -0.5f, 0}, {0, 3e9f, INT32_MIN}};
    for (const auto& c : cases) {
        set_cop1_cs(static_cast<gpr>(c.mode));
        ctx.f12.fl = c.value;
        call(0x8024A348);
        EXPECT_EQ(ctx.r2, console(static_cast<uint32_t>(c.expected))) << c.value;
        // The routine must put back the mode it found, checked for every case.
        EXPECT_EQ(get_cop1_cs(), c.mode);
    }
}

TEST_F(TranslatedCode, ListUnlinkWalksEmulatedMemory) {
    // head -> A -> B -> C -> 0
    const uint32_t head = 0x80310000, a = 0x80310010, b = 0x80310020, c = 0x80310030;
    MEM_W(0, console(head)) = static_cast<int32_t>(a);
    MEM_W(0, console(a)) = static_cast<int32_t>(b);
    MEM_W(0, console(b)) = static_cast<int32_t>(c);
    MEM_W(0, console(c)) = 0;
    ctx.r4 = console(head);
    ctx.r5 = console(b);
    // Unlinking B rewrites A's next word to C and returns 1.
    call(0x80222290);
    EXPECT_EQ(ctx.r2, 1u);
    EXPECT_EQ(static_cast<uint32_t>(MEM_W(0, console(a))), c);
    EXPECT_EQ(ctx.r29, stack_top);
    // The walked count was kept in the routine's own 8-byte frame below sp.
    EXPECT_EQ(MEM_W(-4, stack_top), 1);

    // B is no longer reachable from head, so the second unlink finds nothing and returns 0.
    ctx.r5 = console(b);
    call(0x80222290);
    EXPECT_EQ(ctx.r2, 0u);
}

// The leaf stores r5 at 4(sp), which lies in the caller's frame at stack_top + 4, zeroes the word
// at r6 and returns r4.
TEST_F(TranslatedCode, LeafWithoutAFrameWritesIntoItsCallersFrame) {
    MEM_W(0, console(0x80320000)) = 77;
    ctx.r4 = console(0x80123456);
    ctx.r5 = 99;
    ctx.r6 = console(0x80320000);
    call(0x8024C404);
    EXPECT_EQ(MEM_W(4, stack_top), 99);
    EXPECT_EQ(MEM_W(0, console(0x80320000)), 0);
    EXPECT_EQ(ctx.r2, console(0x80123456));
}

TEST_F(TranslatedCode, JumpTableCasesReachTheirTargets) {
    const int64_t results[] = {10, 20, 101, -1};
    // Nineteen table entries whose results repeat every four, e.g. index 6 gives results[2] = 101;
    // the index is read as a byte from r4.
    for (int index = 0; index < 19; ++index) {
        MEM_B(0, console(0x80330000)) = static_cast<int8_t>(index);
        ctx.r4 = console(0x80330000);
        call(0x8024B7AC);
        EXPECT_EQ(ctx.r2, static_cast<gpr>(results[index % 4])) << "index " << index;
        EXPECT_EQ(ctx.r29, stack_top);
    }
}

TEST_F(TranslatedCode, RangeCheckedTableAndPatchFunctions) {
    // Indices 4 and 5 fall outside the checked range and give 0; index 2 gives 700, the value the
    // patch returns below.
    const int64_t results[] = {1, 2, 700, 2, 0, 0};
    for (int index = 0; index < 6; ++index) {
        ctx.r4 = static_cast<gpr>(index);
        call(0x8024B188);
        EXPECT_EQ(ctx.r2, static_cast<gpr>(results[index])) << "index " << index;
    }
    // The patch answers at the game function's address and at its own, and its image is
    // placed where it was linked.
    call(0x80222800);
    EXPECT_EQ(ctx.r2, 700u);
    call(0x80801000);
    EXPECT_EQ(ctx.r2, 700u);
    // The 16-byte image is copied to 0x80801000, so the word at offset 8 is its third instruction.
    ov::load_patch_image(rdram, 0x80801000);
    EXPECT_EQ(static_cast<uint32_t>(MEM_W(8, console(0x80801000))), 0x240202BCu);
    // The patch is counted exactly once among patched functions.
    EXPECT_EQ(ov::get_patched_functions().count(patch_80801000), 1u);
}

TEST_F(TranslatedCodeDeathTest, JumpTableIndexOutsideTheTableIsASwitchError) {
    // 19 is one past the last entry, and -1 and 127 are stored as signed bytes; each runs in a
    // child process that must exit with code 1 and print exactly this line.
    for (int index : {19, -1, 127}) {
        MEM_B(0, console(0x80330000)) = static_cast<int8_t>(index);
        ctx.r4 = console(0x80330000);
        EXPECT_EXIT(
            {
                tivra_test::capture_stdout_only();
                call(0x8024B7AC);
            },
            ::testing::ExitedWithCode(1),
            exactly("Switch-case out of bounds in func_boot_8024B7AC at 0x8024B7C8 for jump table at 0x80330A10\n"))
            << "index " << index;
    }
}

TEST_F(TranslatedCode, IndirectCallsGoThroughTheLookup) {
    const uint32_t table = 0x80340000;
    MEM_W(0, console(table)) = static_cast<int32_t>(0x802E0500u);
    MEM_W(4, console(table)) = static_cast<int32_t>(0x802E0520u);
    MEM_W(8, console(table)) = static_cast<int32_t>(0x802E0500u);
    ctx.r4 = console(table);
    ctx.r5 = 3;
    ctx.r6 = 5;
    ctx.r16 = 0xAAAA;
    // Entries 0 and 2 name 0x802E0500 and give 6 each, entry 1 names 0x802E0520 and gives 10, so
    // the sum is 22; r16 and r29 must come back unchanged.
    call(0x802E0480);
    EXPECT_EQ(ctx.r2, 6u + 10u + 6u);
    EXPECT_EQ(ctx.r16, 0xAAAAu);
    EXPECT_EQ(ctx.r29, stack_top);

    // A mod replaces one target: the next indirect call reaches the replacement.
    ov::add_loaded_function(0x802E0500, func_main_802E0520);
    ctx.r4 = console(table);
    call(0x802E0480);
    EXPECT_EQ(ctx.r2, 30u);
}

TEST_F(TranslatedCodeDeathTest, AJumpToAnUnlistedConstantIsALookupMiss) {
    // The routine at 0x80221030 jumps to 0x80221040, which has no table entry, so the lookup
    // prints this and exits 1.
    EXPECT_EXIT(call(0x80221030), ::testing::ExitedWithCode(1), exactly("Failed to find function at 0x80221040\n"));
}

TEST_F(TranslatedCodeDeathTest, UnlistedFunctionsRunByDirectCallOnly) {
    const uint8_t bytes[] = {0x81, 0x00, 0x7F}; // 128, then 127
    for (uint32_t i = 0; i < sizeof(bytes); ++i) {
        MEM_BU(static_cast<int64_t>(i), console(0x80350000)) = bytes[i];
    }
    ctx.r4 = console(0x80350000);
    call(0x802D7954);
    EXPECT_EQ(ctx.r2, 255u);
    // Also an address inside a listed function has no entry.
    EXPECT_EXIT(call(0x802D7A00), ::testing::ExitedWithCode(1), exactly("Failed to find function at 0x802D7A00\n"));
    EXPECT_EXIT(call(0x802E0484), ::testing::ExitedWithCode(1), exactly("Failed to find function at 0x802E0484\n"));
}

TEST_F(TranslatedCode, FloatRoutinesUseTheSlotViews) {
    ctx.r4 = 3;
    ctx.f14.d = 0.5;
    call(0x802E13F0);
    EXPECT_EQ(ctx.f0.d, 6.0);

    ctx.f12.d = 1.0;
    ctx.f14.d = 4.0;
    call(0x802E1418);
    // r2 and r3 hold the high and low words of the double 1.0, which are 0x3FF00000 and 0.
    EXPECT_EQ(ctx.r2, 0x3FF00000u);
    EXPECT_EQ(ctx.r3, 0u);
    EXPECT_EQ(ctx.f2.d, -2.0);
    EXPECT_EQ(ctx.f0.d, -2.0);
}

TEST_F(TranslatedCode, DivisionWithinTheChecksGivesQuotientAndRemainder) {
    const struct {
        uint32_t a, b;
        int32_t quotient, remainder;
    } cases[] = {{7, 2, 3, 1}, {static_cast<uint32_t>(-7), 2, -3, -1}, {0x80000000u, 2, INT32_MIN / 2, 0}};
    for (const auto& c : cases) {
        ctx.r4 = console(c.a);
        ctx.r5 = console(c.b);
        call(0x802917B0);
        EXPECT_EQ(ctx.r2, console(static_cast<uint32_t>(c.quotient)));
        EXPECT_EQ(ctx.r3, console(static_cast<uint32_t>(c.remainder)));
    }
}

// Division by zero and INT32_MIN / -1 each hit their own check and exit 1 through the break
// handler at its address, never raising a host fault.
TEST_F(TranslatedCodeDeathTest, DivisionChecksEndInBreakWithoutAHostTrap) {
    ctx.r4 = 7;
    ctx.r5 = 0;
    EXPECT_EXIT(
        {
            tivra_test::capture_stdout_only();
            call(0x802917B0);
        },
        ::testing::ExitedWithCode(1), exactly("Encountered break at original vram 0x802917BC\n"));
    // 0x80000000 / 0xFFFFFFFF is INT32_MIN / -1, whose quotient does not fit in 32 bits.
    ctx.r4 = console(0x80000000);
    ctx.r5 = console(0xFFFFFFFF);
    EXPECT_EXIT(
        {
            tivra_test::capture_stdout_only();
            call(0x802917B0);
        },
        ::testing::ExitedWithCode(1), exactly("Encountered break at original vram 0x802917D8\n"));
}

TEST_F(TranslatedCode, NativesInPlaceOfGameRoutinesAreListedWithSizeZero) {
    ov::FuncEntry entry{};
    // 0 is the last field of the boot entry in the section table, not its array position; 0x10000
    // is the native's offset in that section.
    ASSERT_TRUE(ov::find_section_function(0, 0x80230000 - 0x80220000, entry));
    EXPECT_EQ(entry.native, empty_native);
    EXPECT_EQ(entry.code_size, 0u);
    // Passes if the native returns.
    call(0x80230000);
}

} // namespace
