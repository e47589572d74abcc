/*
 * Checks that report_error prints to standard error both before and after preinit, but shows
 * through show_error only once that callback is registered. Death tests check that fatal_exit and
 * an escaped exception print a fixed line and end with the expected status.
 */
#include "tivra_test/death_output.hpp"
#include "sorvane/callbacks.hpp"
#include "sorvane/error.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace sorvane {
namespace {

std::string shown;

TEST(ErrorReporting, PrintsAndShowsThroughTheRegisteredCallback) {
    ::testing::internal::CaptureStderr();
    report_error("before preinit");
    ErrorCallbacks errors;
    errors.show_error = [](const char* message) { shown = message; };
    preinit({}, {}, {}, {}, {}, {}, errors, {});
    report_error("after preinit");
    // Both lines print, while shown holds only the message reported after the callback was set.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "before preinit\nafter preinit\n");
    EXPECT_EQ(shown, "after preinit");
}

TEST(ErrorReportingDeathTest, FatalExitPrintsWhereOnStandardErrorAndEndsWithTheStatus) {
    EXPECT_EXIT(
        {
            tivra_test::capture_stderr_only();
            fatal_exit("src/task.cpp", 42, "task_thread_func", 1);
        },
        ::testing::ExitedWithCode(1),
        tivra_test::exactly("Exiting with exit status '1'. Function task_thread_func, at file src/task.cpp:42\n"));
    EXPECT_EXIT(fatal_exit("a.cpp", 7, "f", 3), ::testing::ExitedWithCode(3),
                tivra_test::exactly("Exiting with exit status '3'. Function f, at file a.cpp:7\n"));
}

TEST(ErrorReportingDeathTest, AnEscapedExceptionIsReportedAndEndsWithStatusOne) {
    EXPECT_EXIT(
        {
            tivra_test::capture_stderr_only();
            SORVANE_EXIT_ON_EXCEPTION(std::runtime_error("Failed to initialize the renderer"));
        },
        ::testing::ExitedWithCode(1),
        "^" + tivra_test::literal("Failed to initialize the renderer\nExiting with exit status '1'. Function "));
}

} // namespace
} // namespace sorvane
