// The traps of translated code end the program with status 1 and their exact message on
// their own stream.
#include "tivra_test/death_output.hpp"
#include "tivra.h"

#include <gtest/gtest.h>

namespace {

using tivra_test::exactly;

// The child captures only standard output, so the check sees the trap's message on that stream,
// newline included, and the exit status must be 1.
TEST(TrapsDeathTest, SwitchErrorNamesTheFunctionTheJumpAndTheTable) {
    EXPECT_EXIT(
        {
            tivra_test::capture_stdout_only();
            switch_error("func_8024B7AC", 0x8024B7F0, 0x80330A10);
        },
        ::testing::ExitedWithCode(1),
        exactly("Switch-case out of bounds in func_8024B7AC at 0x8024B7F0 for jump table at 0x80330A10\n"));
}

// do_break names the address it was given.
TEST(TrapsDeathTest, BreakNamesItsAddress) {
    EXPECT_EXIT(
        {
            tivra_test::capture_stdout_only();
            do_break(0x802918A4);
        },
        ::testing::ExitedWithCode(1), exactly("Encountered break at original vram 0x802918A4\n"));
}

// A lookup miss writes to standard error instead, so each child here captures only that stream.
TEST(TrapsDeathTest, LookupMissGoesToStandardError) {
    EXPECT_EXIT(
        {
            tivra_test::capture_stderr_only();
            get_function(static_cast<int32_t>(0x80ABCDE0u));
        },
        ::testing::ExitedWithCode(1), exactly("Failed to find function at 0x80ABCDE0\n"));
    // LOOKUP_FUNC takes a 64-bit value; 0x1234 is printed padded to eight hex digits as
    // 0x00001234.
    EXPECT_EXIT(
        {
            tivra_test::capture_stderr_only();
            LOOKUP_FUNC(0x1234ull);
        },
        ::testing::ExitedWithCode(1), exactly("Failed to find function at 0x00001234\n"));
}

} // namespace
