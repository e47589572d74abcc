/*
 * Tests how an option set is written to and read from its JSON file: the exact pretty-printed
 * text, the .bak copy kept on each save, recovery from a broken file through that copy, and the
 * change reports and callbacks a load produces. Type checks must turn malformed or hostile files
 * into messages and defaults. Mod configuration files are checked for their validation and path
 * rules, and failed writes for how they are reported. Each fixture test runs in its own
 * TestFolder, with error reports collected into reported_errors.
 */
#include "change_recorder.hpp"
#include "test_folder.hpp"
#include "tivra/config/config.hpp"
#include "tivra/config/json_file.hpp"

#include <sorvane/error.hpp>
#include <tivra/version.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace tivra::config {
namespace {

using ::testing::HasSubstr;
using testing::ChangeRecorder;
using testing::ChangeReport;
using testing::TestFolder;

const EnumOptionValues quality_choices{{0, "Low", "Low"}, {1, "Medium", "Medium"}, {2, "High", "High"}};
const EnumOptionValues api_choices{{0, "Auto", "Automatic"}, {1, "D3D12", "D3D12"}, {2, "Vulkan", "Vulkan"}};

Config make_graphics() {
    Config config("Graphics", "graphics", true);
    config.add_enum_option("quality", "Quality", "", quality_choices, 1, false);
    config.add_enum_option("api", "API", "", api_choices, 2, false);
    config.add_percent_option("main_volume", "Volume", "", 100.0, false);
    config.add_number_option("gamma", "Gamma", "", 0.5, 3.0, 0.01, 2, false, 1.5, false);
    config.add_string_option("label", "Label", "", "\xC3\x9Cn\xC3\xAF" "code \xE2\x9C\x93", false);
    config.add_bool_option("vsync", "V-Sync", "", true, false);
    // Hidden, yet still written; its capital Z makes it the first member, since members appear
    // sorted by byte value.
    config.add_bool_option("Zeta", "Zeta", "", false, true);
    // This option's file member holds the choice's number instead of its key.
    config.add_option_json_serializer("api", [](const ConfigValue& value) {
        // std::get throws bad_variant_access if the value does not hold a uint32_t.
        return nlohmann::json(std::get<std::uint32_t>(value));
    });
    config.add_option_json_parser("api", [](const nlohmann::json& member) {
        // get<uint32_t> throws on a string member; the malformed-file cases expect that to end as
        // a message, not an exception.
        return ConfigValue(member.get<std::uint32_t>());
    });
    // Gamma is disabled while quality is Low (0).
    config.add_option_disable_dependency("gamma", "quality", {ConfigValue(0u)});
    return config;
}

// Text of a fresh save: four-space indent, members sorted by name, enums as keys except api, 100
// written without a fraction, the non-ASCII label bytes as they are, and no trailing newline.
const std::string graphics_defaults = "{\n"
                                      "    \"Zeta\": false,\n"
                                      "    \"api\": 2,\n"
                                      "    \"gamma\": 1.5,\n"
                                      "    \"label\": \"\xC3\x9Cn\xC3\xAF" "code \xE2\x9C\x93\",\n"
                                      "    \"main_volume\": 100,\n"
                                      "    \"quality\": \"Medium\",\n"
                                      "    \"vsync\": true\n"
                                      "}";

// Mod sets live under mod_config/<id>.json, inside a wrapper with the ids, the versions and a
// storage object, as the golden mod test shows.
Config make_mod_config(const std::string& id) {
    Config config = Config::Config_mod();
    config.set_id(id);
    config.set_mod_version("1.2.3-beta");
    config.add_bool_option("enabled", "Enabled", "", true, false);
    config.add_number_option("speed", "Speed", "", 0, 4, 0.25, 2, false, 1.25, false);
    return config;
}

// Accepts a mod configuration document only for the given mod.
DocumentValidator accept_mod(const std::string& id) {
    // The validator gets the document by non-const reference; this one only reads it, requiring
    // the id to match and storage to be an object.
    return [id](nlohmann::json& document) {
        return document.is_object() && document.contains("mod_id") && document["mod_id"] == id &&
               document.contains("storage") && document["storage"].is_object();
    };
}

// Global so that the lambda in SetUp, which captures nothing, can still reach it.
std::vector<std::string> reported_errors;

class OptionFile : public ::testing::Test {
protected:
    void SetUp() override {
        reported_errors.clear();
        sorvane::set_show_error_callback([](const char* message) { reported_errors.emplace_back(message); });
    }
    // Unhooks the callback so no later test keeps appending to reported_errors.
    void TearDown() override { sorvane::set_show_error_callback(nullptr); }

    TestFolder folder;
};

TEST_F(OptionFile, WritesTheGoldenFileAndKeepsTheOldOneAsBackup) {
    Config config = make_graphics();
    ASSERT_TRUE(config.save());
    EXPECT_EQ(folder.read("graphics.json"), graphics_defaults);
    // The first save has no earlier file to keep, so there is no backup, and the temporary file is
    // gone after the write.
    EXPECT_FALSE(folder.exists("graphics.json.bak"));
    EXPECT_FALSE(folder.exists("graphics.json.temp"));

    config.set_option_value("vsync", false);
    ASSERT_TRUE(config.save());
    // The previous file's content becomes the backup on the next save.
    EXPECT_EQ(folder.read("graphics.json.bak"), graphics_defaults);
    EXPECT_THAT(folder.read("graphics.json"), HasSubstr("\"vsync\": false\n}"));
    // Saving with confirmation required also commits the temporary value, leaving nothing pending.
    EXPECT_FALSE(config.has_pending_changes());
    EXPECT_EQ(config.get_option_value("vsync"), ConfigValue(false));
}

TEST_F(OptionFile, WritesTheGoldenModConfigurationFile) {
    tivra::Version version;
    ASSERT_TRUE(tivra::Version::from_string("1.0.0", version));
    // The tivra_version member comes from the project version, so it is fixed here to keep the
    // golden text stable.
    tivra::set_project_version(version);
    Config config = make_mod_config("my_mod");
    ASSERT_TRUE(config.save());
    // The wrapper's members are sorted too, with storage nested one indent deeper.
    EXPECT_EQ(folder.read("mod_config/my_mod.json"), "{\n"
                                                      "    \"mod_id\": \"my_mod\",\n"
                                                      "    \"mod_version\": \"1.2.3-beta\",\n"
                                                      "    \"storage\": {\n"
                                                      "        \"enabled\": true,\n"
                                                      "        \"speed\": 1.25\n"
                                                      "    },\n"
                                                      "    \"tivra_version\": \"1.0.0\"\n"
                                                      "}");
}

TEST_F(OptionFile, MissingFileWritesTheDefaultsWithoutReports) {
    Config config = make_graphics();
    ChangeRecorder recorder;
    recorder.attach_all(config);
    // Moves quality's temporary value away from its default before loading.
    config.set_option_value("quality", 0u);
    recorder.reports.clear();

    EXPECT_TRUE(config.load({}));
    EXPECT_TRUE(config.is_loaded());
    EXPECT_FALSE(config.has_pending_changes());
    EXPECT_EQ(config.get_temp_option_value("quality"), ConfigValue(1u));
    EXPECT_EQ(folder.read("graphics.json"), graphics_defaults);
    // The missing file sets quality's temporary value back to the default, with one Temporary
    // report from 0 to 1; the other options were already at their defaults and report nothing.
    EXPECT_EQ(recorder.reports, (std::vector<ChangeReport>{{"quality", 1u, 0u, OptionChangeContext::Temporary}}));
    EXPECT_TRUE(config.take_option_updates().empty());
}

TEST_F(OptionFile, LoadCallbackFollowsAReadFileAndSaveCallbackEveryWrite) {
    Config config = make_graphics();
    int loads = 0;
    int saves = 0;
    config.set_load_callback([&] { loads++; });
    config.set_save_callback([&] { saves++; });
    EXPECT_TRUE(config.load({}));
    EXPECT_EQ(std::pair(loads, saves), std::pair(0, 1)) << "a missing file writes the defaults";
    EXPECT_TRUE(config.load({}));
    // A file exists now, so the second load reads it, runs the load callback and writes nothing.
    EXPECT_EQ(std::pair(loads, saves), std::pair(1, 1));
    config.set_option_value("quality", 2u);
    ASSERT_TRUE(config.save());
    EXPECT_EQ(std::pair(loads, saves), std::pair(1, 2));
    // With the folder gone, the write cannot happen.
    std::filesystem::remove_all(folder.path());
    EXPECT_FALSE(config.save());
    EXPECT_EQ(saves, 2) << "a failed write runs no save callback";
}

TEST_F(OptionFile, LoadReportsEveryOptionAndEvaluatesDependencies) {
    // Lower-case "low" still matches Low, and the unknown member is ignored.
    folder.write("graphics.json", R"({"quality": "low", "api": 1, "main_volume": 40, "gamma": 2.25,
        "label": "x", "vsync": true, "unknown": [1, 2]})");
    Config config = make_graphics();
    ChangeRecorder recorder;
    recorder.attach(config, "quality");
    recorder.attach(config, "vsync");
    EXPECT_TRUE(config.load({}));
    // Only attached options report, each with context Load and the loaded value in both value
    // slots, even vsync, whose value did not change.
    EXPECT_EQ(recorder.reports, (std::vector<ChangeReport>{{"quality", 0u, 0u, OptionChangeContext::Load},
                                                           {"vsync", true, true, OptionChangeContext::Load}}));
    EXPECT_EQ(config.get_option_value("api"), ConfigValue(1u));
    EXPECT_EQ(config.get_temp_option_value("main_volume"), ConfigValue(40.0));
    EXPECT_EQ(config.get_option_value("gamma"), ConfigValue(2.25));
    EXPECT_EQ(config.get_option_value("Zeta"), ConfigValue(false)); // missing member: default
    // Index 3 is gamma, disabled because the loaded quality is Low.
    EXPECT_TRUE(config.is_option_disabled(3));
    // A load leaves the update queue empty even though gamma's disabled state changed.
    EXPECT_TRUE(config.take_option_updates().empty());
    EXPECT_FALSE(config.has_pending_changes());
}

TEST_F(OptionFile, NumbersAndEnumsRoundTrip) {
    Config config("Sound", "sound", false);
    config.add_number_option("whole", "", "", 0, 100, 1, 0, false, 59.9, false);
    config.add_number_option("fine", "", "", 0, 100, 0.1, 1, false, 59.9, false);
    config.add_number_option("huge", "", "", 0, 1e13, 1, 0, false, 1e12, false);
    config.add_number_option("low", "", "", -1e13, 0, 1, 0, false, -1e12, false);
    config.add_number_option("nan", "", "", 0, 1, 1, 0, false, std::nan(""), false);
    config.add_enum_option("choice", "", "", quality_choices, 7, false);
    ASSERT_TRUE(config.save());
    // Whole truncates 59.9 to 59, huge and low clamp to the 32-bit integer limits, NaN is written
    // as 0, and choice, holding the unknown number 7, is left out of the file entirely.
    EXPECT_EQ(folder.read("sound.json"), "{\n"
                                         "    \"fine\": 59.9,\n"
                                         "    \"huge\": 2147483647,\n"
                                         "    \"low\": -2147483648,\n"
                                         "    \"nan\": 0,\n"
                                         "    \"whole\": 59\n"
                                         "}");
    // A fresh set with other defaults reads the file back.
    Config loaded("Sound", "sound", false);
    loaded.add_number_option("whole", "", "", 0, 100, 1, 0, false, 1, false);
    loaded.add_number_option("fine", "", "", 0, 100, 0.1, 1, false, 1, false);
    loaded.add_enum_option("choice", "", "", quality_choices, 2, false);
    EXPECT_TRUE(loaded.load({}));
    // The integer 59 comes back as the double 59.0.
    EXPECT_EQ(loaded.get_option_value("whole"), ConfigValue(59.0));
    EXPECT_EQ(loaded.get_option_value("fine"), ConfigValue(59.9));
    // The file has no choice member, so choice keeps this set's default of 2.
    EXPECT_EQ(loaded.get_option_value("choice"), ConfigValue(2u));
}

TEST_F(OptionFile, EnumKeysMatchIgnoringCase) {
    folder.write("graphics.json", R"({"quality": "hIGH"})");
    Config config = make_graphics();
    config.load({});
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue(2u));
}

// Every malformed file loads without throwing; the set falls back to its defaults and
// the standard error stream says why.
TEST_F(OptionFile, MalformedFilesLoadDefaultsWithAMessage) {
    struct Case {
        const char* content;
        double gamma;
        const char* message;
    };
    // Trailing text after a complete object is accepted silently. Any other fault either rejects
    // the whole file, so gamma stays 1.5, or rejects one member while the rest still load, as with
    // gamma 2.0 next to a bad vsync. Comments are refused.
    const Case cases[] = {
        {R"({"gamma": 2.0} trailing text)", 2.0, ""},
        {R"({"gamma": 2.0,)", 1.5, "Could not parse"},
        {"", 1.5, "Could not parse"},
        {"/* comment */ {\"gamma\": 2.0}", 1.5, "Could not parse"},
        {"[1, 2]", 1.5, "holds array, not an object"},
        {R"({"gamma": "2.0"})", 1.5, "option \"gamma\" cannot hold string \"2.0\""},
        {R"({"gamma": 2.0, "vsync": 1})", 2.0, "option \"vsync\" cannot hold number 1"},
        {R"({"quality": "Ultra"})", 1.5, "option \"quality\" cannot hold string \"Ultra\""},
        {R"({"api": "Vulkan"})", 1.5, "option \"api\" cannot hold string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        TestFolder each;
        each.write("graphics.json", c.content);
        Config config = make_graphics();
        ::testing::internal::CaptureStderr();
        // Even a rejected file counts as loaded: load returns true and is_loaded holds.
        EXPECT_NO_THROW(EXPECT_TRUE(config.load({})));
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(config.get_option_value("gamma"), ConfigValue(c.gamma));
        EXPECT_EQ(config.get_option_value("vsync"), ConfigValue(true));
        // Api's parser throws on "Vulkan", and api still ends at its default of 2.
        EXPECT_EQ(config.get_option_value("api"), ConfigValue(2u));
        EXPECT_TRUE(config.is_loaded());
        // An empty message means the case must print nothing at all.
        if (*c.message == '\0') {
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_THAT(printed, HasSubstr(c.message));
        }
    }
}

TEST_F(OptionFile, CorruptedFileRecoversFromBackup) {
    folder.write("graphics.json", "{\"vsync\": fal");
    folder.write("graphics.json.bak", R"({"vsync": false, "quality": "High"})");
    Config config = make_graphics();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(config.load({}));
    // The message names the unreadable main file.
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("graphics.json\""));
    EXPECT_EQ(config.get_option_value("vsync"), ConfigValue(false));
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue(2u));

    ASSERT_TRUE(config.save());
    // The first save after recovery keeps the broken main file as the backup, and the new main
    // file holds the recovered values.
    EXPECT_EQ(folder.read("graphics.json.bak"), "{\"vsync\": fal");
    nlohmann::json written;
    ASSERT_TRUE(read_json_file(folder.path() / "graphics.json", written));
    EXPECT_EQ(written["quality"], "High");
}

TEST_F(OptionFile, ModConfigurationIsValidatedBeforeItsValuesAreUsed) {
    Config other = make_mod_config("other_mod");
    other.set_option_value("speed", 3.0);
    ASSERT_TRUE(other.save());
    // my_mod.json now holds mod_id other_mod, which accept_mod("my_mod") rejects.
    std::filesystem::rename(folder.path() / "mod_config/other_mod.json", folder.path() / "mod_config/my_mod.json");

    Config config = make_mod_config("my_mod");
    // A rejected document fails the load and leaves the set unloaded, and none of its values is
    // used.
    EXPECT_FALSE(config.load(accept_mod("my_mod")));
    EXPECT_FALSE(config.is_loaded());
    EXPECT_EQ(config.get_option_value("speed"), ConfigValue(1.25));

    folder.write("mod_config/my_mod.json", R"({"mod_id": "my_mod", "storage": {}})");
    config.set_option_value("speed", 2.0);
    // Options missing from storage take their defaults, so the 2.0 set above gives way to 1.25.
    EXPECT_TRUE(config.load(accept_mod("my_mod")));
    EXPECT_EQ(config.get_option_value("speed"), ConfigValue(1.25));

    folder.write("mod_config/my_mod.json", R"({"mod_id": "my_mod", "storage": {"speed": 0.5}})");
    EXPECT_TRUE(config.load(accept_mod("my_mod")));
    EXPECT_EQ(config.get_option_value("speed"), ConfigValue(0.5));
}

TEST_F(OptionFile, MissingModConfigurationKeepsDefaultsAndWritesNothing) {
    Config config = make_mod_config("quiet_mod");
    EXPECT_TRUE(config.load(accept_mod("quiet_mod")));
    EXPECT_TRUE(config.is_loaded());
    // Unlike the graphics file, a missing mod file is not written out with defaults.
    EXPECT_FALSE(folder.exists("mod_config/quiet_mod.json"));
}

TEST_F(OptionFile, ModIdsCannotChooseAPathOutsideTheFolder) {
    folder.write("evil.json", R"({"mod_id": "../evil", "storage": {"speed": 3.5}})");
    // Each id would leave the mod folder, name a folder or be empty; none may yield a file path.
    for (const char* id : {"../evil", "..", ".", "a/b", "/tmp/evil", "a\\b", ""}) {
        SCOPED_TRACE(id);
        Config config = make_mod_config(id);
        ::testing::internal::CaptureStderr();
        // Loading still succeeds with defaults, and evil.json is never read.
        EXPECT_TRUE(config.load({}));
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(config.get_option_value("speed"), ConfigValue(1.25));
        EXPECT_FALSE(config.get_file_path().has_value());
        reported_errors.clear();
        ::testing::internal::CaptureStderr();
        // Saving fails with exactly one error report per id.
        EXPECT_FALSE(config.save());
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(reported_errors.size(), 1u);
    }
    // The planted file is unchanged, and nothing was written outside the folder.
    EXPECT_EQ(folder.read("evil.json"), R"({"mod_id": "../evil", "storage": {"speed": 3.5}})");
    EXPECT_FALSE(std::filesystem::exists("/tmp/evil.json"));
}

TEST_F(OptionFile, FailedWriteKeepsTheFileAndItsBackupAndIsReported) {
    Config config = make_graphics();
    ASSERT_TRUE(config.save());
    config.set_option_value("vsync", false);
    ASSERT_TRUE(config.save());
    const std::string file = folder.read("graphics.json");
    const std::string backup = folder.read("graphics.json.bak");

    // Every write to the temporary file now fails with "no space left on device".
    std::filesystem::create_symlink("/dev/full", folder.path() / "graphics.json.temp");
    config.set_option_value("vsync", true);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(config.save());
    ::testing::internal::GetCapturedStderr();
    // The failed write leaves both the file and its backup untouched.
    EXPECT_EQ(folder.read("graphics.json"), file);
    EXPECT_EQ(folder.read("graphics.json.bak"), backup);
    // One report, naming the file and the system's error text.
    ASSERT_EQ(reported_errors.size(), 1u);
    EXPECT_THAT(reported_errors[0], HasSubstr("graphics.json"));
    EXPECT_THAT(reported_errors[0], HasSubstr("No space left on device"));
    EXPECT_EQ(config.get_option_value("vsync"), ConfigValue(true)); // memory keeps the value
}

TEST_F(OptionFile, UnwritableFolderIsReported) {
    Config config("General", "general", false);
    config.add_bool_option("flag", "", "", false, false);
    // Points the configuration folder at a folder that does not exist.
    tivra::register_config_path(folder.path() / "missing");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(config.save());
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(reported_errors.size(), 1u);
    // The error names the temporary file rather than general.json.
    EXPECT_THAT(reported_errors[0], HasSubstr("general.json.temp"));
}

// Files made to hurt the reader: they must load defaults or the backup, with a message.
using HostileOptionFile = OptionFile;

// Wraps inner in depth opening brackets and as many closers: nested_arrays(2, "1") gives "[[1]]".
std::string nested_arrays(std::size_t depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST_F(HostileOptionFile, DeepNestingIsRefusedAndTheBackupIsUsed) {
    const std::string deep = nested_arrays(100000);
    struct Case {
        std::string name;
        std::string content;
        std::string backup;
        DocumentValidator validator;
    };
    // Cases: 100000 levels that must fall back to the backup; a file exactly at the limit, 64
    // levels counting the outer object, whose bracket-filled string must not count; and a too-deep
    // mod file with a valid backup.
    const Case cases[] = {
        {"graphics.json", "{\"gamma\": " + deep + "}", R"({"gamma": 2.5})", {}},
        {"graphics.json", "{\"gamma\": 2.5, \"label\": \"[[[[\", \"x\": " + nested_arrays(63) + "}", "", {}},
        {"mod_config/my_mod.json", R"({"mod_id": "my_mod", "storage": {"speed": )" + deep + "}}",
         R"({"mod_id": "my_mod", "storage": {"speed": 2.5}})", accept_mod("my_mod")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 60));
        TestFolder each;
        each.write(c.name, c.content);
        if (!c.backup.empty()) {
            each.write(c.name + ".bak", c.backup);
        }
        // An empty validator marks the graphics cases.
        const bool mod = c.validator != nullptr;
        Config config = mod ? make_mod_config("my_mod") : make_graphics();
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(config.load(c.validator));
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(config.get_option_value(mod ? "speed" : "gamma"), ConfigValue(2.5));
        // Messages stay short however deep the input is, so the document is not echoed back.
        EXPECT_LT(printed.size(), 1000u);
        // Only the fall-back cases check for the depth message.
        if (!c.backup.empty()) {
            EXPECT_THAT(printed, HasSubstr("nested deeper than 64 levels"));
        }
    }
}

TEST_F(HostileOptionFile, WrongTypedContainersAreNamedNotPrinted) {
    folder.write("graphics.json", R"({"gamma": [[["secret value"]]], "vsync": {"a": 1}})");
    Config config = make_graphics();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(config.load({}));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Containers are named only by their type; the string inside the array must never reach the
    // output.
    EXPECT_THAT(printed, HasSubstr("option \"gamma\" cannot hold array;"));
    EXPECT_THAT(printed, HasSubstr("option \"vsync\" cannot hold object;"));
    EXPECT_THAT(printed, ::testing::Not(HasSubstr("secret")));
}

TEST(HostileJson, DepthScanFollowsStringsAndStopsAtTheFirstValue) {
    struct Case {
        std::string text;
        std::size_t limit;
        bool within;
    };
    // Brackets inside strings do not count, even after an escaped quote. Scanning stops at the end
    // of the first complete value, so later junk is ignored. Empty text is within any limit, but a
    // single open bracket already exceeds 0.
    const Case cases[] = {
        {"[[1]]", 2, true},
        {"[[[1]]]", 2, false},
        {R"({"a": "[[[[", "b": [1]})", 2, true},
        {R"({"a": "\"[[[[", "b": [1]})", 2, true},
        {"[[1]] [[[[[[", 2, true},
        {"", 0, true},
        {"[", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json_depth_within(c.text, c.limit), c.within);
    }
}

} // namespace
} // namespace tivra::config
