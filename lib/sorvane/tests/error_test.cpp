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
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "before preinit\nafter preinit\n");
    EXPECT_EQ(shown, "after preinit");
}

TEST(ErrorReportingDeathTest, FatalExitPrintsWhereAndEndsWithTheStatus) {
    EXPECT_EXIT(fatal_exit("src/task.cpp", 42, "task_thread_func", 1), ::testing::ExitedWithCode(1),
                "^Exiting with exit status '1'. Function task_thread_func, at file src/task.cpp:42\n$");
    EXPECT_EXIT(fatal_exit("a.cpp", 7, "f", 3), ::testing::ExitedWithCode(3), "status '3'. Function f, at file a.cpp:7");
}

TEST(ErrorReportingDeathTest, AnEscapedExceptionIsReportedAndEndsWithStatusOne) {
    EXPECT_EXIT(SORVANE_EXIT_ON_EXCEPTION(std::runtime_error("Failed to initialize the renderer")),
                ::testing::ExitedWithCode(1), "^Failed to initialize the renderer\nExiting with exit status '1'");
}

} // namespace
} // namespace sorvane
