// Rounding-mode control, float-to-integer conversions and the odd-register views.
#include "tivra.h"
#include "tivra/context.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Restores round-to-nearest after each test, as every host thread starts.
class ContractFloat : public ::testing::Test {
protected:
    void TearDown() override { set_cop1_cs(0); }
};

// Only the low two bits of the written value select the mode: 0x1000003 reads back 3 and
// 0xFFFFFFFC reads back 0.
TEST_F(ContractFloat, ControlWordSelectsTheHostRoundingMode) {
    const struct {
        gpr written;
        int mode;
        int host;
    } cases[] = {
        {0, 0, FE_TONEAREST}, {1, 1, FE_TOWARDZERO}, {2, 2, FE_UPWARD},
        {3, 3, FE_DOWNWARD},  {0x1000003, 3, FE_DOWNWARD}, {0xFFFFFFFC, 0, FE_TONEAREST},
    };
    for (const auto& c : cases) {
        set_cop1_cs(c.written);
        EXPECT_EQ(get_cop1_cs(), c.mode) << c.written;
        EXPECT_EQ(fegetround(), c.host) << c.written;
    }
}

TEST_F(ContractFloat, ConversionsFollowTheCurrentModeOrTheirOwnRule) {
    // volatile keeps these conversions from being evaluated at compile time, outside the rounding
    // mode the test sets.
    volatile float input = 2.7f;
    volatile double negative_half = -2.5;
    const struct {
        int mode;
        // cvt is the expected result for 2.7f, cvt_negative_half for -2.5, and round_negative_half
        // for ROUND_W_D(-2.5).
        int32_t cvt, cvt_negative_half, round_negative_half;
    } cases[] = {
        {0, 3, -2, -2}, // to nearest, halves to even
        {1, 2, -2, -2}, // toward zero
        {2, 3, -2, -2}, // upward
        {3, 2, -3, -2}, // downward
    };
    for (const auto& c : cases) {
        set_cop1_cs(static_cast<gpr>(c.mode));
        EXPECT_EQ(CVT_W_S(input), c.cvt) << "mode " << c.mode;
        EXPECT_EQ(CVT_L_S(input), c.cvt) << "mode " << c.mode;
        EXPECT_EQ(CVT_W_D(negative_half), c.cvt_negative_half) << "mode " << c.mode;
        EXPECT_EQ(CVT_L_D(negative_half), c.cvt_negative_half) << "mode " << c.mode;
        // round.*: halves to even whatever the mode; trunc, ceil, floor likewise fixed.
        EXPECT_EQ(ROUND_W_D(negative_half), c.round_negative_half);
        // 2.5 going to 2 and 3.5 going to 4 show ties going to the even neighbour.
        EXPECT_EQ(ROUND_L_S(2.5f), 2);
        EXPECT_EQ(ROUND_L_S(3.5f), 4);
        EXPECT_EQ(TRUNC_W_S(input), 2);
        EXPECT_EQ(TRUNC_L_D(negative_half), -2);
        EXPECT_EQ(CEIL_W_D(negative_half), -2);
        EXPECT_EQ(FLOOR_W_S(input), 2);
        EXPECT_EQ(CEIL_L_S(input), 3);
        EXPECT_EQ(FLOOR_L_D(negative_half), -3);
    }
}

TEST_F(ContractFloat, OutOfRangeAndNanConversionsGiveTheIntegerMinimum) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Any value outside the target range after truncation gives the minimum: 2147483648.0 fails
    // the word forms but fits the doubleword forms, and 9.3e18 lies above INT64_MAX.
    const struct {
        double value;
        int32_t word;
        int64_t dword;
    } cases[] = {
        {nan, INT32_MIN, INT64_MIN},
        {inf, INT32_MIN, INT64_MIN},
        {-inf, INT32_MIN, INT64_MIN},
        {2147483648.0, INT32_MIN, 2147483648LL},
        {2147483647.0, INT32_MAX, 2147483647LL},
        {-2147483648.0, INT32_MIN, -2147483648LL},
        {-2147483649.0, INT32_MIN, -2147483649LL},
        {9.3e18, INT32_MIN, INT64_MIN},
        {-9223372036854775808.0, INT32_MIN, INT64_MIN},
        {1e30, INT32_MIN, INT64_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRUNC_W_D(c.value), c.word) << c.value;
        EXPECT_EQ(CVT_W_D(c.value), c.word) << c.value;
        EXPECT_EQ(ROUND_W_D(c.value), c.word) << c.value;
        EXPECT_EQ(CEIL_W_D(c.value), c.word) << c.value;
        EXPECT_EQ(FLOOR_W_D(c.value), c.word) << c.value;
        EXPECT_EQ(TRUNC_L_D(c.value), c.dword) << c.value;
        EXPECT_EQ(CVT_L_D(c.value), c.dword) << c.value;
        // The float form is compared with the double form on the float-rounded value, since the
        // cast can move it: 2147483647.0 becomes 2147483648.0f and so converts to INT32_MIN.
        EXPECT_EQ(TRUNC_W_S(static_cast<float>(c.value)), TRUNC_W_D(static_cast<double>(static_cast<float>(c.value))));
    }
    // Just inside the range after truncation.
    EXPECT_EQ(TRUNC_W_D(2147483647.9), INT32_MAX);
    EXPECT_EQ(TRUNC_W_D(-2147483648.9), INT32_MIN);
    EXPECT_EQ(TRUNC_L_S(std::numeric_limits<float>::quiet_NaN()), INT64_MIN);
}

TEST_F(ContractFloat, OddRegistersFollowTheFloatMode) {
    tivra_context ctx;
    tivra::reset_context(ctx);
    // Only the position of f_odd changes with the mode. At 0x104, index (n - 1) * 2 lands on the
    // high word of the slot before odd register n; at 0x108, four bytes on, it lands on the first
    // word of register n's own slot.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(ctx.f_odd) - reinterpret_cast<uint8_t*>(&ctx), 0x104);
    EXPECT_EQ(ctx.float_mode, 0);

    // FR = 0: the pair f2 (low word) and f3 (high word) forms the double in slot 2.
    ctx.f2.d = 1.0;
    // The double 1.0 has high word 0x3FF00000 and low word 0.
    EXPECT_EQ(ctx.f_odd[(3 - 1) * 2], 0x3FF00000u);
    EXPECT_EQ(ctx.f2.u32l, 0u);
    ctx.f_odd[(3 - 1) * 2] = 0x40000000u;
    EXPECT_EQ(ctx.f2.d, 2.0);

    // FR = 1: odd register 3 is the first word of its own slot.
    tivra::set_float_mode(ctx, true);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(ctx.f_odd) - reinterpret_cast<uint8_t*>(&ctx), 0x108);
    ctx.f3.u32l = 0x12345678u;
    EXPECT_EQ(ctx.f_odd[(3 - 1) * 2], 0x12345678u);
    ctx.f_odd[(31 - 1) * 2] = 0x3F800000u;
    EXPECT_EQ(ctx.f31.fl, 1.0f);
}

TEST_F(ContractFloat, ArithmeticUsesTheCurrentMode) {
    volatile float one = 1.0f;
    volatile float three = 3.0f;
    // Mode 2 rounds 1/3 upward and mode 3 downward, so the quotients are one float step apart. The
    // double products and quotients below are exact, so no mode changes them.
    set_cop1_cs(2);
    const float up = DIV_S(one, three);
    set_cop1_cs(3);
    const float down = DIV_S(one, three);
    EXPECT_GT(up, down);
    EXPECT_EQ(std::nextafter(down, 1.0f), up);
    EXPECT_EQ(MUL_D(2.0, 4.0), 8.0);
    EXPECT_EQ(DIV_D(1.0, 4.0), 0.25);
}

} // namespace
