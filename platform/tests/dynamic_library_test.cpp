/*
 * Checks platform::DynamicLibrary against the module named by PLATFORM_TEST_MODULE and against a
 * missing file. It covers opening, finding and calling a symbol, getting null for unknown symbols,
 * moving the library, and an error text that names the failing path.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(PlatformDynamicLibrary, OpensAModuleAndFindsItsSymbols) {
    platform::DynamicLibrary library(PLATFORM_TEST_MODULE);
    ASSERT_TRUE(library.is_open()) << library.error();
    EXPECT_TRUE(library.error().empty());
    // The module exports platform_test_answer with C linkage, so the plain name resolves. The void
    // pointer is cast to its real signature before the call.
    auto* answer = reinterpret_cast<int (*)()>(library.symbol("platform_test_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.symbol("no_such_symbol"), nullptr);

    platform::DynamicLibrary moved = std::move(library);
    // After the move the source must read as closed and resolve nothing, while moved stays open.
    EXPECT_FALSE(library.is_open());
    EXPECT_EQ(library.symbol("platform_test_answer"), nullptr);
    EXPECT_TRUE(moved.is_open());
}

TEST(PlatformDynamicLibrary, AMissingFileGivesTheReason) {
    platform::DynamicLibrary library("/nonexistent/mod_library.so");
    EXPECT_FALSE(library.is_open());
    EXPECT_NE(library.error().find("/nonexistent/mod_library.so"), std::string::npos) << library.error();
    EXPECT_EQ(library.symbol("platform_test_answer"), nullptr);
}

} // namespace
