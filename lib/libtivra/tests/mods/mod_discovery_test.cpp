/*
 * Exercises the mod registry's folder scan and its saved settings, using the RegistryTest
 * fixture's temporary root, mods folder and config folder along with its helpers for writing
 * folder mods, zip archives and plain files. The scan test lays out a mix of good, foreign and
 * broken entries plus embedded archives, then checks what opens, what is skipped and what is
 * reported. The config tests write mods.json by hand, replay it with load_mods_config, and read
 * order, enabled state and game mode back. Save tests reset the registry so its save thread
 * flushes, then inspect the files on disk.
 */
#include "registry_fixture.hpp"

#include <thread>

using namespace tivra::mods;
using namespace tivra::mods::testing;
namespace fs = std::filesystem;

using DiscoveryTest = RegistryTest;

// Expected outcome: archive.nrm and the folder open, readme.txt and SHOUT.NRM are skipped, and
// broken.nrm is the one failure. Of the two embedded archives only "embedded" opens, which gives 3
// mods.
TEST_F(DiscoveryTest, ScanOpensFoldersAndRegisteredArchivesThenEmbeddedMods) {
    write_zip_mod("archive.nrm", {{"mod.json", manifest_for("zipped").dump()}});
    write_folder_mod("folder", manifest_for("loose"));
    write_file(mods_folder / "readme.txt", "text");
    // Same extension in upper case; the output check below shows the archive match is
    // case-sensitive, so this zip is skipped instead of opened.
    write_zip_mod("SHOUT.NRM", {{"mod.json", manifest_for("shout").dump()}});
    // Has the archive extension but is not a zip, so it is tried and fails with InvalidZip instead
    // of being skipped.
    write_file(mods_folder / "broken.nrm", "not a zip");
    const std::vector<uint8_t> embedded = zip_bytes({{"mod.json", manifest_for("embedded").dump()}});
    // Embedded archive that reuses the id of the loose folder mod; the count of 3 below shows it
    // is not opened while the folder mod holds that id.
    const std::vector<uint8_t> clash = zip_bytes({{"mod.json", manifest_for("loose").dump()}});
    registry->register_embedded_mod("embedded", embedded);
    registry->register_embedded_mod("loose", clash);

    ::testing::internal::CaptureStdout();
    // Stdout is captured so the per-entry progress messages can be searched below.
    const std::vector<ModOpenErrorDetails> failures = registry->scan_mod_folder(mods_folder);
    const std::string output = ::testing::internal::GetCapturedStdout();

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].mod_path, mods_folder / "broken.nrm");
    EXPECT_EQ(failures[0].error, ModOpenError::InvalidZip);
    EXPECT_NE(output.find("Opening mod archive\n"), std::string::npos);
    EXPECT_NE(output.find("Opening mod folder\n"), std::string::npos);
    EXPECT_NE(output.find("Skipping non-mod readme.txt\n"), std::string::npos);
    EXPECT_NE(output.find("Skipping non-mod SHOUT.NRM\n"), std::string::npos);
    // Embedded mods are opened without any progress message.
    EXPECT_EQ(output.find("Opening mod embedded"), std::string::npos);
    ASSERT_EQ(registry->num_opened_mods(), 3u);
    EXPECT_EQ(registry->get_mod_id(2), "embedded"); // embedded mods come last
    // An embedded mod has no location on disk, so its path is empty.
    EXPECT_TRUE(registry->get_mod_path(2).empty());

    // A rescan starts from nothing; a missing folder still opens the embedded mods.
    ::testing::internal::CaptureStdout();
    // With no folder to read, the loose folder mod is gone and the embedded "loose" archive is no
    // longer shadowed, so both embedded archives open in the order they were registered.
    EXPECT_TRUE(registry->scan_mod_folder(root / "absent").empty());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(order_ids(), (std::vector<std::string>{"embedded", "loose"}));
}

// Fixture for tests of mods.json and the per-mod option files; its mods need only an id and an
// enabled_by_default flag.
class ModsConfigTest : public RegistryTest {
protected:
    // Writes and opens one folder mod per entry in list order, so the starting mod order matches
    // the list.
    void open_mods(const std::vector<std::pair<std::string, bool>>& mods) {
        for (const auto& [id, enabled_by_default] : mods) {
            write_folder_mod(id, manifest_for(id, {{"enabled_by_default", enabled_by_default}}));
            std::string param;
            ASSERT_EQ(open(mods_folder / id, param), ModOpenError::Good);
        }
    }
};

// Opened order is a, b, c, d. The saved order b, gone, a, d drops the unknown id and puts the
// listed mods in that order after c, which the file does not mention, giving c, b, a, d.
TEST_F(ModsConfigTest, ReplaysOrderEnablingAndGameMode) {
    open_mods({{"a", false}, {"b", true}, {"c", true}, {"d", true}});
    write_file(root / "mods.json",
               R"({"mod_order": ["b", "gone", "a", "d"], "enabled_mods": ["a", "gone"], "latest_game_mode": "gm"})");
    registry->load_mods_config();
    EXPECT_EQ(order_ids(), (std::vector<std::string>{"c", "b", "a", "d"}));
    EXPECT_EQ(registry->get_mod_order_index("c"), 0);
    EXPECT_EQ(registry->get_mod_order_index("d"), 3);
    EXPECT_TRUE(registry->is_mod_enabled("a"));  // listed as enabled
    EXPECT_FALSE(registry->is_mod_enabled("b")); // listed, not enabled, whatever its default
    EXPECT_TRUE(registry->is_mod_enabled("c"));  // not listed, enabled by default
    EXPECT_EQ(registry->get_latest_game_mode(), "gm");

    // A latest_game_mode of the wrong type clears the stored value to an empty string.
    write_file(root / "mods.json", R"({"latest_game_mode": 5})");
    registry->load_mods_config();
    EXPECT_EQ(registry->get_latest_game_mode(), "");
    registry->set_latest_game_mode("kept");
    // A file with no latest_game_mode key leaves the in-memory value alone, even though its
    // enabled_mods has the wrong type.
    write_file(root / "mods.json", R"({"enabled_mods": "a"})");
    registry->load_mods_config();
    EXPECT_EQ(registry->get_latest_game_mode(), "kept");
}

// The main file does not parse, so the settings come from mods.json.bak; text after the backup's
// JSON object does not stop it being used.
TEST_F(ModsConfigTest, FallsBackToTheBackupFile) {
    open_mods({{"a", false}, {"b", false}});
    write_file(root / "mods.json", "{ broken");
    write_file(root / "mods.json.bak", R"({"mod_order": ["b", "a"], "enabled_mods": ["b"]} trailing text)");
    registry->load_mods_config();
    EXPECT_EQ(order_ids(), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(registry->is_mod_enabled("b"));
}

// Mods open as b then a, so the saved order is b, a. The expected text shows the writer's format:
// keys in alphabetical order, four-space indents and no trailing newline.
TEST_F(ModsConfigTest, SavedFileHasExactKeysAndKeepsABackup) {
    open_mods({{"b", false}, {"a", false}});
    registry->rebuild_order_positions();
    write_file(root / "mods.json", "old");
    // The third argument requests a save of mods.json; the game mode set next lands in the same
    // file.
    registry->enable_mod("a", true, true);
    registry->set_latest_game_mode("mode");
    registry.reset(); // ending the save thread writes what is pending
    EXPECT_EQ(read_text(root / "mods.json"), "{\n"
                                             "    \"enabled_mods\": [\n"
                                             "        \"a\"\n"
                                             "    ],\n"
                                             "    \"latest_game_mode\": \"mode\",\n"
                                             "    \"mod_order\": [\n"
                                             "        \"b\",\n"
                                             "        \"a\"\n"
                                             "    ]\n"
                                             "}");
    // The file that was there before the save becomes the backup, and the temporary file used
    // while writing does not remain.
    EXPECT_EQ(read_text(root / "mods.json.bak"), "old");
    EXPECT_FALSE(fs::exists(root / "mods.json.temp"));
}

TEST_F(ModsConfigTest, SaveFailsCleanlyWhenTheFolderIsMissing) {
    // Writing into a folder that does not exist returns false; reading from it returns false and
    // leaves the game mode output untouched.
    EXPECT_FALSE(save_mods_config(root / "absent" / "mods.json", "", {}, {}));
    std::string game_mode = "unchanged";
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    EXPECT_FALSE(read_mods_config(root / "absent" / "mods.json", game_mode, enabled, order));
    EXPECT_EQ(game_mode, "unchanged");
}

// Ten changes to one option leave the last value, 9, in a single write of m.json, so pending saves
// for one mod are merged. Only indices 0 and 1 are opened, so the index 2 call and the unknown id
// reach no mod, and other.json and mods.json are never written.
TEST_F(ModsConfigTest, OptionChangesAreSavedOncePerMod) {
    const nlohmann::json schema = {
        {"config_schema", {{"options", {{{"id", "n"}, {"name", "N"}, {"type", "Number"}}}}}}};
    write_folder_mod("m", manifest_for("m", schema));
    write_folder_mod("other", manifest_for("other", schema));
    std::string param;
    ASSERT_EQ(open(mods_folder / "m", param), ModOpenError::Good);
    ASSERT_EQ(open(mods_folder / "other", param), ModOpenError::Good);
    for (int i = 0; i < 10; i++) {
        registry->set_mod_config_value("m", "n", double(i));
    }
    registry->set_mod_config_value(size_t{2}, "n", 1.0); // out of range: nothing posted
    registry->set_mod_config_value("nobody", "n", 1.0);
    registry.reset();
    // A second write would have kept the first file as the backup.
    EXPECT_FALSE(fs::exists(config_folder / "m.json.bak"));
    const nlohmann::json stored = nlohmann::json::parse(read_text(config_folder / "m.json"));
    // The stored file records the mod's id and version next to the option values under storage.
    EXPECT_EQ(stored["mod_id"], "m");
    EXPECT_EQ(stored["mod_version"], "1.0.0");
    EXPECT_EQ(stored["storage"]["n"], 9.0);
    EXPECT_FALSE(fs::exists(config_folder / "other.json"));
    EXPECT_FALSE(fs::exists(root / "mods.json"));
}

TEST_F(ModsConfigTest, QuietIntervalWritesWithoutWaitingForTheEnd) {
    // A 1 ms interval lets the save thread write while the registry is still alive, so this test
    // polls for the file instead of resetting the registry.
    make_registry(std::chrono::milliseconds(1));
    const nlohmann::json schema = {
        {"config_schema", {{"options", {{{"id", "n"}, {"name", "N"}, {"type", "Number"}}}}}}};
    write_folder_mod("m", manifest_for("m", schema));
    std::string param;
    ASSERT_EQ(open(mods_folder / "m", param), ModOpenError::Good);
    registry->set_mod_config_value("m", "n", 4.0);
    while (!fs::exists(config_folder / "m.json")) {
        std::this_thread::yield();
    }
    EXPECT_EQ(nlohmann::json::parse(read_text(config_folder / "m.json"))["storage"]["n"], 4.0);
}

// Both destinations are made unwritable: mods.json points into a missing folder and the config
// folder is replaced by a plain file. At teardown each failed write is printed to stderr with its
// path.
TEST_F(ModsConfigTest, WriteFailuresAreReported) {
    const nlohmann::json schema = {
        {"config_schema", {{"options", {{{"id", "n"}, {"name", "N"}, {"type", "Number"}}}}}}};
    write_folder_mod("m", manifest_for("m", schema));
    std::string param;
    ASSERT_EQ(open(mods_folder / "m", param), ModOpenError::Good);
    registry->set_mods_config_path(root / "absent" / "mods.json");
    fs::remove_all(config_folder);
    write_file(config_folder, "a file where the folder should be");
    registry->set_mod_config_value("m", "n", 4.0);
    registry->set_latest_game_mode("x");
    ::testing::internal::CaptureStderr();
    registry.reset();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find((config_folder / "m.json").string()), std::string::npos);
    EXPECT_NE(errors.find((root / "absent" / "mods.json").string()), std::string::npos);
}
