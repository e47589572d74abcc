/*
 * Tests how disable and hide dependencies, notes, descriptions and disabled enum choices change an
 * option's state and what the update queue reports. The set from make_set has a mode enum as the
 * source for three dependents. Each test changes values or states, then reads the flags by option
 * index and drains take_option_updates. The tests expect one queue entry per changed option, in
 * index order, with every change kind appended to that entry's list.
 */
#include "tivra/config/config.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tivra::config {
namespace {

using Kind = OptionUpdateKind;

// Choice numbers 0, 1 and 2 are the values the dependencies below match against.
const EnumOptionValues mode_choices{{0, "Auto", "Auto"}, {1, "Original", "Original"}, {2, "Manual", "Manual"}};

// Index 0: the source "mode"; 1: "detail" (disabled by mode 2); 2: "rate" (hidden unless
// mode 2); 3: "secret", statically hidden, hidden by mode 0.
Config make_set(bool requires_confirmation) {
    Config config("Graphics", "graphics", requires_confirmation);
    config.add_enum_option("mode", "Mode", "", mode_choices, 1, false);
    config.add_bool_option("detail", "Detail", "", true, false);
    config.add_number_option("rate", "Rate", "", 20, 360, 1, 0, false, 60, false);
    config.add_bool_option("secret", "Secret", "", false, true);
    // Detail is disabled exactly while mode holds 2; any other mode value enables it again.
    config.add_option_disable_dependency("detail", "mode", {ConfigValue(2u)});
    config.add_option_hide_dependency("rate", "mode", {ConfigValue(0u), ConfigValue(1u)});
    // Secret is already hidden by its own flag, so this dependency must never be able to unhide
    // it.
    config.add_option_hide_dependency("secret", "mode", {ConfigValue(0u)});
    return config;
}

// With confirmation required, set_option_value changes only the temporary value, yet the
// dependents follow it at once.
TEST(Availability, DependencyFollowsTheTemporaryValueBeforeApplying) {
    Config config = make_set(true);
    config.set_option_value("mode", 2u);
    EXPECT_TRUE(config.is_option_disabled(1));
    EXPECT_FALSE(config.is_option_hidden(2));
    std::vector<OptionUpdate> updates = config.take_option_updates();
    // Only detail is reported: adding the hide dependency did not hide rate, so mode 2 leaves
    // rate's hidden state unchanged.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].option_index, 1u);
    EXPECT_EQ(updates[0].kinds, std::vector<Kind>{Kind::Disabled});

    config.set_option_value("mode", 1u);
    EXPECT_FALSE(config.is_option_disabled(1));
    EXPECT_TRUE(config.is_option_hidden(2));
    updates = config.take_option_updates();
    // Going back to mode 1 enables detail and now hides rate: one entry each, in index order.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].option_index, 1u);
    EXPECT_EQ(updates[0].kinds, std::vector<Kind>{Kind::Disabled});
    EXPECT_EQ(updates[1].option_index, 2u);
    EXPECT_EQ(updates[1].kinds, std::vector<Kind>{Kind::Hidden});

    config.set_option_value("mode", 1u); // the same value: re-evaluated, nothing changes
    EXPECT_TRUE(config.take_option_updates().empty());

    // Applying changes no availability, since the dependents already followed the temporary value.
    config.apply_option("mode");
    EXPECT_TRUE(config.take_option_updates().empty());
}

TEST(Availability, SettingAnUnchangedValueStillReevaluatesDependents) {
    Config config = make_set(false);
    int reports = 0;
    config.add_option_change_callback("mode", [&](ConfigValue, ConfigValue, OptionChangeContext) { reports++; });
    // A manual disable that mode 1 does not call for; the next set of mode must undo it.
    config.set_option_disabled("detail", true);
    config.set_option_value("mode", 1u);
    // Mode was already 1, so no change callback runs, but detail is still re-evaluated and
    // enabled.
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(config.is_option_disabled(1));
}

TEST(Availability, StaticallyHiddenOptionNeverChanges) {
    Config config = make_set(false);
    EXPECT_TRUE(config.is_option_hidden(3));
    config.set_option_value("mode", 0u);
    // Clearing the flag by hand does not lift the static hiding either, nor does any mode value.
    config.set_option_hidden("secret", false);
    config.set_option_value("mode", 2u);
    EXPECT_TRUE(config.is_option_hidden(3));
    for (const OptionUpdate& update : config.take_option_updates()) {
        EXPECT_NE(update.option_index, 3u);
    }
}

TEST(Availability, DisabledAndHiddenStatesQueueOnlyOnChange) {
    Config config = make_set(false);
    // Detail starts enabled, so this queues nothing.
    config.set_option_disabled("detail", false);
    config.set_option_disabled("detail", true);
    config.set_option_disabled("detail", true);
    config.set_option_hidden("detail", true);
    config.set_option_hidden("detail", true);
    config.set_option_hidden("detail", false);
    std::vector<OptionUpdate> updates = config.take_option_updates();
    ASSERT_EQ(updates.size(), 1u);
    // One disable, then a hide and an unhide: repeats of the current state add nothing, and both
    // Hidden kinds stay in the list even though they cancel out.
    EXPECT_EQ(updates[0].kinds, (std::vector<Kind>{Kind::Disabled, Kind::Hidden, Kind::Hidden}));
    EXPECT_TRUE(config.is_option_disabled(1));
    EXPECT_FALSE(config.is_option_hidden(1));
}

TEST(Availability, NotesDescriptionsAndDisabledChoices) {
    Config config = make_set(false);
    EXPECT_EQ(config.get_option_note(0), "");
    config.set_option_note("mode", "Needs a restart");
    config.set_option_note("mode", "Applies at once");
    EXPECT_EQ(config.get_option_note(0), "Applies at once");
    config.update_option_description("rate", "Frames per second");
    EXPECT_EQ(config.get_option_description(2), "Frames per second");

    EXPECT_FALSE(config.is_enum_option_value_disabled(0, 2));
    config.set_enum_option_value_disabled("mode", 2, true);
    config.set_enum_option_value_disabled("mode", 2, true);
    EXPECT_TRUE(config.is_enum_option_value_disabled(0, 2));
    EXPECT_FALSE(config.is_enum_option_value_disabled(0, 1));
    config.set_enum_option_value_disabled("mode", 2, false);
    EXPECT_FALSE(config.is_enum_option_value_disabled(0, 2));

    std::vector<OptionUpdate> updates = config.take_option_updates();
    ASSERT_EQ(updates.size(), 2u);
    // Mode's entry holds both notes and all three choice toggles; unlike the disabled and hidden
    // flags, a choice toggle that repeats the current state is still queued.
    EXPECT_EQ(updates[0].kinds,
              (std::vector<Kind>{Kind::Note, Kind::Note, Kind::EnumValueDisabled, Kind::EnumValueDisabled, Kind::EnumValueDisabled}));
    EXPECT_EQ(updates[1].kinds, std::vector<Kind>{Kind::Description});
}

TEST(Availability, NumberSourcesMatchExactly) {
    Config config("Graphics", "graphics", false);
    config.add_number_option("rate", "Rate", "", 0, 360, 1, 3, false, 30, false);
    config.add_bool_option("warning", "Warning", "", false, false);
    // The NaN entry can never match, because NaN compares unequal to itself under ==, as the third
    // case expects.
    config.add_option_disable_dependency("warning", "rate", {ConfigValue(60.0), ConfigValue(std::nan(""))});
    struct Case {
        double value;
        bool disabled;
    };
    // 59.999 misses 60.0 because matching is exact, with no tolerance.
    for (Case c : {Case{60.0, true}, Case{59.999, false}, Case{std::nan(""), false}, Case{60.0, true}}) {
        config.set_option_value("rate", c.value);
        EXPECT_EQ(config.is_option_disabled(1), c.disabled) << c.value;
    }
}

TEST(Availability, SecondDependencyOfAKindReplacesTheMatches) {
    Config config = make_set(false);
    config.add_bool_option("extra", "Extra", "", false, false);
    config.add_option_disable_dependency("detail", "extra", {ConfigValue(true)});
    // Detail's match list is now only {true}, so mode 2 no longer matches; mode still lists detail
    // as a dependent and evaluates it to enabled.
    config.set_option_value("mode", 2u); // the list from "mode" was replaced
    EXPECT_FALSE(config.is_option_disabled(1));
    config.set_option_value("extra", true);
    EXPECT_TRUE(config.is_option_disabled(1));
}

TEST(Availability, RevertReevaluatesEveryDependency) {
    Config config = make_set(true);
    config.set_option_value("mode", 2u);
    ASSERT_TRUE(config.is_option_disabled(1));
    // Revert re-evaluates all dependencies: detail is enabled again, and rate becomes hidden for
    // mode 1 even though nothing hid it at construction.
    config.revert_temp_config();
    EXPECT_FALSE(config.is_option_disabled(1));
    EXPECT_TRUE(config.is_option_hidden(2));
}

} // namespace
} // namespace tivra::config
