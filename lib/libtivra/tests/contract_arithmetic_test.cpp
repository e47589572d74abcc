// Multiply and divide forms, including the divisions that would fault a host divide.
#include "tivra.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct DivCase {
    uint64_t a, b, lo, hi;
};

// Gives the 64-bit two's-complement pattern of a signed value, so tables can list negative
// register contents.
constexpr uint64_t s(int64_t v) {
    return static_cast<uint64_t>(v);
}

TEST(ContractDivide, ThirtyTwoBitDivideFollowsTheConsoleRules) {
    // Division by zero yields a quotient of -1 for a non-negative dividend and 1 for a negative
    // one, with the dividend as remainder; INT32_MIN / -1 gives INT32_MIN with remainder 0. In the
    // last row the low words 9 and 2 give 4 remainder 1.
    const DivCase signed_cases[] = {
        {7, 2, 3, 1},
        {s(-7), 2, s(-3), s(-1)},
        {7, 0, s(-1), 7},
        {s(-7), 0, 1, s(-7)},
        {0, 0, s(-1), 0},
        {s(INT32_MIN), s(-1), s(INT32_MIN), 0},
        // Only the low words count, and results are sign-extended.
        {0x1234567800000009ull, 0xFFFFFFFF00000002ull, 4, 1},
    };
    for (const DivCase& c : signed_cases) {
        // Non-zero presets catch a form that leaves lo or hi unwritten.
        uint64_t lo = 0xDEAD, hi = 0xBEEF;
        DIV(c.a, c.b, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.a << " / " << c.b;
        EXPECT_EQ(hi, c.hi) << c.a << " % " << c.b;
    }
    // For unsigned division by zero lo is all ones. Only the low words count: 0x80000000 /
    // 0xFFFFFFFF is 0 remainder 0x80000000, sign-extended to INT32_MIN.
    const DivCase unsigned_cases[] = {
        {7, 0, UINT64_MAX, 7},
        {0xFFFFFFFFull, 2, 0x7FFFFFFFull, 1},
        {0xFFFFFFFF80000000ull, 0xFFFFFFFFFFFFFFFFull, 0, s(INT32_MIN)},
        {s(-7), 0, UINT64_MAX, s(-7)},
    };
    for (const DivCase& c : unsigned_cases) {
        uint64_t lo = 0, hi = 0;
        DIVU(c.a, c.b, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.a << " /u " << c.b;
        EXPECT_EQ(hi, c.hi) << c.a << " %u " << c.b;
    }
}

TEST(ContractDivide, SixtyFourBitDivideNeverFaults) {
    // The 64-bit forms keep the same zero-divisor rule, and INT64_MIN / -1 gives INT64_MIN with
    // remainder 0.
    const DivCase signed_cases[] = {
        {100, 7, 14, 2},
        {s(-100), 7, s(-14), s(-2)},
        {100, 0, s(-1), 100},
        {s(-100), 0, 1, s(-100)},
        {s(INT64_MIN), s(-1), s(INT64_MIN), 0},
        {s(INT64_MIN), 0, 1, s(INT64_MIN)},
        {s(INT64_MAX), s(-1), s(-INT64_MAX), 0},
    };
    for (const DivCase& c : signed_cases) {
        uint64_t lo = 0, hi = 0;
        DDIV(c.a, c.b, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << static_cast<int64_t>(c.a) << " / " << static_cast<int64_t>(c.b);
        EXPECT_EQ(hi, c.hi) << static_cast<int64_t>(c.a) << " % " << static_cast<int64_t>(c.b);
    }
    const DivCase unsigned_cases[] = {
        {100, 0, UINT64_MAX, 100},
        {UINT64_MAX, 2, UINT64_MAX / 2, 1},
        {s(INT64_MIN), UINT64_MAX, 0, s(INT64_MIN)},
    };
    for (const DivCase& c : unsigned_cases) {
        uint64_t lo = 0, hi = 0;
        DDIVU(c.a, c.b, &lo, &hi);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
}

TEST(ContractMultiply, SixtyFourBitProductsSplitIntoLoAndHi) {
    // lo and hi are the low and high halves of the 128-bit product: 2^32 * 2^32 is 2^64, so lo is
    // 0 and hi is 1; INT64_MIN squared is 2^126, so hi is 0x4000000000000000.
    const DivCase signed_cases[] = {
        {3, 5, 15, 0},
        {s(-3), 5, s(-15), UINT64_MAX},
        {s(INT64_MIN), s(-1), s(INT64_MIN), 0},
        {s(INT64_MIN), s(INT64_MIN), 0, 0x4000000000000000ull},
        {0x100000000ull, 0x100000000ull, 0, 1},
    };
    for (const DivCase& c : signed_cases) {
        uint64_t lo = 0, hi = 0;
        DMULT(c.a, c.b, &lo, &hi);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
    uint64_t lo = 0, hi = 0;
    DMULTU(UINT64_MAX, UINT64_MAX, &lo, &hi);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, UINT64_MAX - 1);
    // Unsigned, -3 is 2^64 - 3, and times 5 that gives 5 * 2^64 - 15: hi is 4 and lo is the
    // pattern of -15.
    DMULTU(s(-3), 5, &lo, &hi);
    EXPECT_EQ(lo, s(-15));
    EXPECT_EQ(hi, 4u);
}

} // namespace
