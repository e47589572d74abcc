/*
 * Tests the ASCII-only text helpers: upper-casing, case-insensitive comparison and parse_bool.
 * Also tests EnumOptionValues lookups by key and by value, and the rule for adding choices.
 */
#include "tivra/config/option_types.hpp"
#include "tivra/config/text_utils.hpp"

#include <gtest/gtest.h>

namespace tivra::config {
namespace {

TEST(TextUtils, UpperCasesOnlyAsciiLetters) {
    EXPECT_EQ(to_upper_ascii('a'), 'A');
    EXPECT_EQ(to_upper_ascii('z'), 'Z');
    EXPECT_EQ(to_upper_ascii('Q'), 'Q');
    EXPECT_EQ(to_upper_ascii('0'), '0');
    EXPECT_EQ(to_upper_ascii('`'), '`');
    EXPECT_EQ(to_upper_ascii('{'), '{');
    // A byte above the ASCII range is returned unchanged.
    EXPECT_EQ(to_upper_ascii('\xE9'), '\xE9');
}

TEST(TextUtils, EqualsIgnoreCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"", "", true},
        {"Auto", "aUTO", true},
        {"msaa_4x", "MSAA_4X", true},
        {"Auto", "Auto ", false},
        {"Auto", "Autp", false},
        {"\xC3\xA9", "\xC3\x89", false}, // é and É: only ASCII folds
        {"a", "", false},
    };
    // Each failure message prints both strings in quotes so that empty strings and trailing spaces
    // stay visible.
    for (const Case& c : cases) {
        EXPECT_EQ(equals_ignore_case(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
}

TEST(TextUtils, ParseBool) {
    for (const char* yes : {"true", "TRUE", "True", "on", "ON", "oN", "yes", "YES", "yEs"}) {
        EXPECT_TRUE(parse_bool(yes)) << yes;
    }
    // Only true, on and yes in any ASCII case are accepted, and only as the whole string: digits,
    // abbreviations and surrounding spaces are refused.
    for (const char* no : {"false", "off", "no", "1", "0", "", "yes ", " true", "y", "enabled"}) {
        EXPECT_FALSE(parse_bool(no)) << '"' << no << '"';
    }
}

TEST(EnumOptionValuesTest, FindsChoicesByKeyIgnoringCaseAndByValue) {
    // "Auto" and "auto" match the same key ignoring case, so find_by_key returns the first of them
    // in list order.
    const EnumOptionValues choices{{0, "Auto", "Automatic"}, {2, "Manual", "Manual"}, {5, "auto", "Duplicate"}};
    auto by_key = choices.find_by_key("AUTO");
    ASSERT_NE(by_key, choices.end());
    EXPECT_EQ(by_key->value, 0u); // the first match wins
    // Keys are not trimmed, so a trailing space prevents a match.
    EXPECT_TRUE(choices.find_by_key("Manual ") == choices.end());
    EXPECT_EQ(choices.find_by_value(2)->key, "Manual");
    EXPECT_TRUE(choices.find_by_value(1) == choices.end());
}

TEST(EnumOptionValuesTest, CanAddOnlyDistinctKeysAndValues) {
    // An empty list accepts any key and value, even an empty key.
    EXPECT_TRUE(EnumOptionValues{}.can_add("", 0));
    const EnumOptionValues choices{{0, "Off", "Off"}, {1, "On", "On"}};
    // A key that matches an existing one ignoring case, or a value already in use, cannot be
    // added.
    EXPECT_FALSE(choices.can_add("off", 7));
    EXPECT_FALSE(choices.can_add("Other", 1));
    EXPECT_TRUE(choices.can_add("Other", 2));
}

} // namespace
} // namespace tivra::config
