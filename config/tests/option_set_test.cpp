/*
 * Exercises Config as a set of options: options are added with defaults, looked up by index or id,
 * and edited through set_option_value. Changes are observed in two ways, through change callbacks
 * captured by ChangeRecorder and through per-option update lists drained by take_option_updates. A
 * set built with confirmation keeps edits in a temporary copy until apply_option and reports
 * Temporary and then Permanent contexts. Without confirmation, edits go straight to the stored
 * value. The last tests cover moving a set, the mod-config factory and readers on other threads
 * during edits.
 */
#include "change_recorder.hpp"
#include "tivra/config/config.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tivra::config {
namespace {

using testing::ChangeRecorder;
using testing::ChangeReport;
using Kind = OptionUpdateKind;
using Context = OptionChangeContext;

// Values 0 to 2 each map to one key; the quality option's default of 1 selects "Medium".
const EnumOptionValues quality_choices{{0, "Low", "Low"}, {1, "Medium", "Medium"}, {2, "High", "High"}};

// Options are added in a fixed order: quality is index 0, fps 1, name 2 and vsync 3. Later tests
// rely on these indices, for example queue_option_update(2, ...) targets name and
// is_option_disabled(1) targets fps.
Config make_set(bool requires_confirmation) {
    Config config("Graphics", "graphics", requires_confirmation);
    config.add_enum_option("quality", "Quality", "", quality_choices, 1, false);
    // The 60.0 here is the default that the first test reads back from both get_option_value and
    // get_option_default_value.
    config.add_number_option("fps", "Frame rate", "", 20.0, 240.0, 1.0, 0, false, 60.0, false);
    config.add_string_option("name", "Name", "", "player", false);
    config.add_bool_option("vsync", "V-Sync", "", true, false);
    return config;
}

TEST(OptionSet, AddedOptionsHoldTheirDefaults) {
    Config config = make_set(true);
    // The file name is the id given to the constructor plus ".json".
    EXPECT_EQ(config.get_file_name(), "graphics.json");
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue(1u));
    EXPECT_EQ(config.get_option_value("fps"), ConfigValue(60.0));
    EXPECT_EQ(config.get_option_value("name"), ConfigValue(std::string("player")));
    EXPECT_EQ(config.get_temp_option_value("vsync"), ConfigValue(true));
    EXPECT_EQ(config.get_option_default_value("fps"), ConfigValue(60.0));
    // An unknown id yields an empty ConfigValue here, whereas get_option_by_id throws for the same
    // id.
    EXPECT_EQ(config.get_option_value("missing"), ConfigValue());
    EXPECT_EQ(config.get_option_default_value("missing"), ConfigValue());
    EXPECT_FALSE(config.has_option("missing"));
    EXPECT_EQ(config.get_option_by_id("fps").type, ConfigOptionType::Number);
}

TEST(OptionSet, PercentOptionDetails) {
    Config config("Sound", "sound", false);
    config.add_percent_option("main_volume", "Main volume", "", 25.0, false);
    // A percent option stores NumberOptionData with a fixed 0 to 100 range, step 1 and precision
    // 0; only the default comes from the call.
    const auto& number = std::get<NumberOptionData>(config.get_option(0).details);
    EXPECT_EQ(number.min, 0.0);
    EXPECT_EQ(number.max, 100.0);
    EXPECT_EQ(number.step, 1.0);
    EXPECT_EQ(number.precision, 0);
    EXPECT_TRUE(number.percent);
    EXPECT_EQ(number.default_value, 25.0);
    EXPECT_THROW((void)std::get<EnumOptionData>(config.get_option(0).details), std::bad_variant_access);
}

TEST(OptionSet, LookupFailuresNameTheIndexOrId) {
    Config config = make_set(false);
    // Index 4 is one past the last of the four options.
    try {
        (void)config.get_option(4);
        FAIL();
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "Option index out of range: 4");
    }
    try {
        (void)config.get_option_by_id("nope");
        FAIL();
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "Option ID not found: nope");
    }
}

// When an id is added twice, id lookups resolve to the later option, and the value read is that
// option's default.
TEST(OptionSet, RepeatedIdNamesTheNewerOption) {
    Config config("Mod Config", "m", false);
    config.add_bool_option("a", "First", "", true, false);
    config.add_number_option("a", "Second", "", 0, 10, 1, 0, false, 5.0, false);
    EXPECT_EQ(config.get_option_by_id("a").name, "Second");
    EXPECT_EQ(config.get_option_value("a"), ConfigValue(5.0));
}

// Without confirmation, each differing set is reported once as Permanent with new value 120 and
// old value 60. An equal set is not reported, and an unknown id is ignored. Revert and apply then
// change and report nothing.
TEST(OptionSet, WithoutConfirmationChangesArePermanent) {
    Config config = make_set(false);
    ChangeRecorder recorder;
    recorder.attach(config, "fps");
    config.set_option_value("fps", 120.0);
    config.set_option_value("fps", 120.0); // equal: stored, not reported
    config.set_option_value("unknown", 1.0);
    EXPECT_EQ(recorder.reports, (std::vector<ChangeReport>{{"fps", 120.0, 60.0, Context::Permanent}}));
    EXPECT_EQ(config.get_option_value("fps"), ConfigValue(120.0));
    EXPECT_FALSE(config.has_pending_changes());
    // Permanent edits leave the temporary copy untouched, so it still holds the default.
    EXPECT_EQ(config.get_temp_option_value("fps"), ConfigValue(60.0)); // the default
    config.revert_temp_config();
    config.apply_option("fps");
    EXPECT_EQ(config.get_option_value("fps"), ConfigValue(120.0));
    EXPECT_EQ(recorder.reports.size(), 1u);
    // Plain set_option_value queues no update entries in this mode.
    EXPECT_TRUE(config.take_option_updates().empty());
}

TEST(OptionSet, WithConfirmationEditsStayTemporaryUntilApplied) {
    Config config = make_set(true);
    ChangeRecorder recorder;
    recorder.attach(config, "quality");

    config.set_option_value("quality", 2u);
    EXPECT_TRUE(config.has_pending_changes());
    config.set_option_value("quality", 1u);
    // Pending state compares the temporary value with the stored one rather than tracking edits,
    // so setting quality back to the stored 1 clears it.
    EXPECT_FALSE(config.has_pending_changes());
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue(1u));
    // Each report lists the new value before the old one; the pair 2,1 is followed by 1,2.
    EXPECT_EQ(recorder.reports, (std::vector<ChangeReport>{{"quality", 2u, 1u, Context::Temporary},
                                                           {"quality", 1u, 2u, Context::Temporary}}));

    recorder.reports.clear();
    config.set_option_value("quality", 0u);
    config.apply_option("quality");
    EXPECT_FALSE(config.has_pending_changes());
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue(0u));
    // The temporary value already equals the stored one, so nothing is reported.
    config.apply_option("quality"); // clean: nothing to report
    config.apply_option("unknown");
    EXPECT_EQ(recorder.reports, (std::vector<ChangeReport>{{"quality", 0u, 1u, Context::Temporary},
                                                           {"quality", 0u, 1u, Context::Permanent}}));
}

// Revert restores every temporary value from the stored ones. It reports only name, whose value
// differed, yet it queues a Value update for all four options in index order.
TEST(OptionSet, RevertReportsChangedOptionsAndRefreshesAll) {
    Config config = make_set(true);
    ChangeRecorder recorder;
    recorder.attach_all(config);
    config.set_option_value("name", std::string("someone"));
    // Both the edit's reports and its queued updates are drained here, so that only the revert's
    // output remains to be checked.
    recorder.reports.clear();
    (void)config.take_option_updates();

    config.revert_temp_config();
    EXPECT_FALSE(config.has_pending_changes());
    EXPECT_EQ(config.get_temp_option_value("name"), ConfigValue(std::string("player")));
    EXPECT_EQ(recorder.reports,
              (std::vector<ChangeReport>{{"name", std::string("player"), std::string("someone"), Context::Temporary}}));
    std::vector<OptionUpdate> updates = config.take_option_updates();
    ASSERT_EQ(updates.size(), 4u);
    for (std::size_t index = 0; index < updates.size(); index++) {
        EXPECT_EQ(updates[index].option_index, index);
        EXPECT_EQ(updates[index].kinds, std::vector<Kind>{Kind::Value});
    }
}

// Updates group by option index in order of first arrival, and each option keeps its kinds in
// arrival order, duplicates included. set_option_value_and_notify appends Value after the Disabled
// already queued for quality. Taking the updates empties the queue.
TEST(OptionSet, UpdatesGroupByOptionInArrivalOrder) {
    Config config = make_set(false);
    config.queue_option_update(2, Kind::Note);
    config.queue_option_update(0, Kind::Disabled);
    config.queue_option_update(2, Kind::Note);
    config.set_option_value_and_notify("quality", 0u);
    std::vector<OptionUpdate> updates = config.take_option_updates();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].option_index, 2u);
    EXPECT_EQ(updates[0].kinds, (std::vector<Kind>{Kind::Note, Kind::Note}));
    EXPECT_EQ(updates[1].option_index, 0u);
    EXPECT_EQ(updates[1].kinds, (std::vector<Kind>{Kind::Disabled, Kind::Value}));
    EXPECT_TRUE(config.take_option_updates().empty());
}

// The callback runs after the temporary value is written and may call back into the same config.
TEST(OptionSet, CallbacksMayReadTheSetBack) {
    Config config = make_set(true);
    ConfigValue seen;
    bool pending = false;
    config.add_option_change_callback("vsync", [&](ConfigValue, ConfigValue, OptionChangeContext) {
        seen = config.get_temp_option_value("vsync");
        pending = config.has_pending_changes();
    });
    config.set_option_value("vsync", false);
    EXPECT_EQ(seen, ConfigValue(false));
    EXPECT_TRUE(pending);
}

// A moved-from set hands over its pending temporary edit. The mod factory gives a set with no
// confirmation whose file name stays empty until set_id supplies an id.
TEST(OptionSet, MovedSetKeepsItsState) {
    Config config = make_set(true);
    config.set_option_value("fps", 30.0);
    Config moved = std::move(config);
    EXPECT_TRUE(moved.has_pending_changes());
    EXPECT_EQ(moved.get_temp_option_value("fps"), ConfigValue(30.0));
    Config mod = Config::Config_mod();
    EXPECT_EQ(mod.get_name(), "Mod Config");
    EXPECT_TRUE(mod.is_mod_config());
    EXPECT_FALSE(mod.requires_confirmation());
    EXPECT_EQ(mod.get_file_name(), "");
    mod.set_id("my_mod");
    EXPECT_EQ(mod.get_file_name(), "my_mod.json");
}

// Console and audio threads read a set while the UI thread edits and applies it.
TEST(OptionSet, ConcurrentReadersSeeWholeValues) {
    Config config = make_set(true);
    // fps is disabled while quality is 0, so the writer's quality edits keep changing the disabled
    // flag that the readers query.
    config.add_option_disable_dependency("fps", "quality", {ConfigValue(0u)});
    std::atomic<bool> done{false};
    std::atomic<int> bad_reads{0};
    auto reader = [&] {
        while (!done.load()) {
            ConfigValue name = config.get_option_value("name");
            const std::string& text = std::get<std::string>(name);
            // Every read must be exactly one of the two texts the writer alternates; a mixed or
            // partial copy matches neither and is counted.
            if (text != "player" && text != std::string(64, 'x')) {
                bad_reads++;
            }
            (void)config.get_temp_option_value("quality");
            (void)config.is_option_disabled(1);
            (void)config.take_option_updates();
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    // round % 2 alternates the name, and round % 3 cycles quality through 0, 1 and 2, toggling the
    // fps dependency every third round.
    for (int round = 0; round < 2000; round++) {
        config.set_option_value("name", round % 2 ? std::string(64, 'x') : std::string("player"));
        config.set_option_value("quality", static_cast<std::uint32_t>(round % 3));
        // Applying copies the temporary name into the stored value, which is what the readers'
        // get_option_value sees.
        config.apply_option("name");
        config.set_option_note("fps", std::to_string(round));
    }
    // This is set only after the writer loop ends; each reader stops at its next check.
    done = true;
    first.join();
    second.join();
    EXPECT_EQ(bad_reads.load(), 0);
}

} // namespace
} // namespace tivra::config
