/*
 * Checks the status register forms. A write that changes only the FR bit moves the odd float
 * register view and sets float_mode, and reads come back sign-extended. A write that changes any
 * other bit exits with code 1 and prints the changed bits.
 */
#include "tivra_test/death_output.hpp"
#include "tivra.h"
#include "tivra/context.hpp"

#include <gtest/gtest.h>

namespace {

// The byte offset of f_odd in the context, 0x104 or 0x108 depending on the layout in effect.
std::ptrdiff_t odd_offset(tivra_context& ctx) {
    return reinterpret_cast<uint8_t*>(ctx.f_odd) - reinterpret_cast<uint8_t*>(&ctx);
}

TEST(Cop0Status, OnlyTheFrBitSwitchesTheOddRegisters) {
    tivra_context ctx;
    tivra::reset_context(ctx);
    // Distinct words in f2 and f3 show which word f_odd[4] sees under each layout.
    ctx.f2.u64 = 0xAAAAAAAA'BBBBBBBBull;
    ctx.f3.u64 = 0xCCCCCCCC'DDDDDDDDull;
    EXPECT_EQ(ctx.f_odd[(3 - 1) * 2], 0xAAAAAAAAu); // upper word of slot 2

    // Writing back the value just read changes nothing.
    cop0_status_write(&ctx, static_cast<gpr>(cop0_status_read(&ctx)));
    EXPECT_EQ(ctx.status, 0u);
    EXPECT_EQ(odd_offset(ctx), 0x104);

    cop0_status_write(&ctx, TIVRA_STATUS_FR);
    EXPECT_EQ(odd_offset(ctx), 0x108);
    EXPECT_EQ(ctx.float_mode, 1);
    EXPECT_EQ(ctx.status, TIVRA_STATUS_FR);
    EXPECT_EQ(ctx.f_odd[(3 - 1) * 2], 0xDDDDDDDDu); // first word of slot 3

    cop0_status_write(&ctx, 0);
    EXPECT_EQ(odd_offset(ctx), 0x104);
    EXPECT_EQ(ctx.float_mode, 0);
}

TEST(Cop0Status, ReadsSignExtend) {
    tivra_context ctx;
    tivra::reset_context(ctx);
    ctx.status = 0x80000001u;
    EXPECT_EQ(cop0_status_read(&ctx), static_cast<int64_t>(0xFFFFFFFF80000001ull));
    // The same value written back passes, even with bits other than FR set.
    cop0_status_write(&ctx, 0xFFFFFFFF80000001ull);
    EXPECT_EQ(ctx.status, 0x80000001u);
}

TEST(Cop0StatusDeathTest, ChangingAnyOtherBitEndsTheProgram) {
    tivra_context ctx;
    tivra::reset_context(ctx);
    // FR may change, so writing FR | 1 reports only bit 0x00000001.
    EXPECT_EXIT(
        {
            tivra_test::capture_stdout_only();
            cop0_status_write(&ctx, TIVRA_STATUS_FR | 1);
        },
        ::testing::ExitedWithCode(1), tivra_test::exactly("Unhandled status register bits changed: 0x00000001\n"));
    EXPECT_EXIT(
        {
            tivra_test::capture_stdout_only();
            cop0_status_write(&ctx, 0xFF00);
        },
        ::testing::ExitedWithCode(1), tivra_test::exactly("Unhandled status register bits changed: 0x0000FF00\n"));
}

} // namespace
