/*
 * Checks Version::from_string and to_string: exactly three dot-separated numbers from 0 to 65535,
 * leading zeros accepted and dropped when printed, and an optional label starting with - or + kept
 * as written.
 */
#include "tivra/version.hpp"

#include <gtest/gtest.h>

namespace {

using tivra::Version;

TEST(Version, ParsesThreeNumbersAndAnOptionalLabel) {
    const struct {
        const char* text;
        Version expected;
    } cases[] = {
        {"1.0.0", {1, 0, 0, ""}},
        {"1.2.3-beta", {1, 2, 3, "-beta"}},
        {"1.2.3+x", {1, 2, 3, "+x"}},
        {"65535.0.0", {65535, 0, 0, ""}},
        {"007.08.09", {7, 8, 9, ""}},
        {"2.0.1-rc.1+build", {2, 0, 1, "-rc.1+build"}},
    };
    for (const auto& c : cases) {
        Version version;
        ASSERT_TRUE(Version::from_string(c.text, version)) << c.text;
        EXPECT_EQ(version, c.expected) << c.text;
        // Only the leading-zero case prints differently, so it is compared against 7.8.9.
        EXPECT_EQ(version.to_string(), c.text[0] == '0' ? "7.8.9" : c.text);
    }
}

TEST(Version, RejectsMalformedTextsAndLeavesTheRecordAlone) {
    for (const char* text : {"", "1", "1.2", "1..3", ".1.2", "1.2.", "1.2.3.4", "1.2.3b", "1.2.65536", "a.b.c",
                             "65536.0.0", "1.-2.3", "+1.2.3", "1.2.-3", "1.2.3 "}) {
        // Each bad text must return false and leave this preset record untouched.
        Version version{9, 9, 9, "-kept"};
        EXPECT_FALSE(Version::from_string(text, version)) << text;
        EXPECT_EQ(version, (Version{9, 9, 9, "-kept"})) << text;
    }
}

TEST(Version, DefaultIsAnyVersionAndTheProjectVersionIsSettable) {
    // A default Version holds -1 in each number.
    EXPECT_EQ(Version{}.to_string(), "-1.-1.-1");
    Version version;
    ASSERT_TRUE(Version::from_string("1.0.0", version));
    tivra::set_project_version(version);
    EXPECT_EQ(tivra::get_project_version(), version);
}

} // namespace
