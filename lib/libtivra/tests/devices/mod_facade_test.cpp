// The mods folder, the mod list file and the facade's texts.
#include "tivra_test/runtime_fixture.hpp"
#include "tivra/mod_facade.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& path) {
    const std::vector<uint8_t> bytes = tivra_test::file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ModFacade, BlockReasonsHaveTexts) {
    // Only reasons 1 to 3 have their own texts; 0 and anything above 3 give the fallback.
    EXPECT_EQ(tivra::mods::get_mod_block_reason_text(1), "This mod has already been integrated into the game");
    EXPECT_EQ(tivra::mods::get_mod_block_reason_text(2),
              "This version of the mod is known to cause issues. Please update it");
    EXPECT_EQ(tivra::mods::get_mod_block_reason_text(3), "This mod is known to cause issues. Please uninstall it");
    EXPECT_EQ(tivra::mods::get_mod_block_reason_text(0), "Reason is unknown");
    EXPECT_EQ(tivra::mods::get_mod_block_reason_text(4), "Reason is unknown");
}

TEST(ModFacade, FoldersAndModListLiveInTheConfigurationFolder) {
    tivra_test::ConfigFolder folder;
    tivra::mods::init_mods_folder();
    EXPECT_TRUE(fs::is_directory(folder.path() / "mods"));
    EXPECT_TRUE(fs::is_directory(folder.path() / "mod_config"));
    EXPECT_EQ(tivra::mods::get_mods_directory(), folder.path() / "mods");
    // A scan with nothing changed writes no mod list.
    tivra::mods::scan_mods();
    EXPECT_FALSE(fs::exists(folder.path() / "mods.json"));

    tivra::mods::set_latest_game_mode("speedrun");
    // flush_saves forces the write; the keys come out in alphabetical order, with four-space
    // indentation and no trailing newline.
    tivra::mods::registry().flush_saves();
    EXPECT_EQ(text_of(folder.path() / "mods.json"),
              "{\n    \"enabled_mods\": [],\n    \"latest_game_mode\": \"speedrun\",\n    \"mod_order\": []\n}");
    // The next write turns the previous file into mods.json.bak, which still holds "speedrun".
    tivra::mods::set_latest_game_mode("");
    tivra::mods::registry().flush_saves();
    EXPECT_EQ(text_of(folder.path() / "mods.json.bak"),
              "{\n    \"enabled_mods\": [],\n    \"latest_game_mode\": \"speedrun\",\n    \"mod_order\": []\n}");

    // A second start finds everything in place and reads the mode back.
    const auto before = fs::last_write_time(folder.path() / "mods");
    tivra::mods::init_mods_folder();
    fs::remove(folder.path() / "mods.json");
    tivra::mods::scan_mods(); // falls back to the backup
    EXPECT_EQ(tivra::mods::get_latest_game_mode(), "speedrun");
    EXPECT_EQ(fs::last_write_time(folder.path() / "mods"), before);
}

TEST(ModFacade, TheScanPrintsEachModThatDidNotOpen) {
    tivra_test::ConfigFolder folder;
    tivra::mods::init_mods_folder();
    const fs::path broken = folder.path() / "mods" / "broken";
    fs::create_directories(broken);
    // A lone "{" is JSON that cannot be parsed.
    std::ofstream(broken / "mod.json") << "{";
    ::testing::internal::CaptureStdout();
    tivra::mods::scan_mods();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // The message holds the mod's full path and ends with empty parentheses.
    EXPECT_NE(printed.find("Error opening mod " + broken.string() + ": Failed to parse mod's mod.json ()\n"),
              std::string::npos)
        << printed;
    // The registry is read only while registry_mutex is held.
    std::lock_guard lock(tivra::mods::registry_mutex());
    EXPECT_EQ(tivra::mods::registry().num_opened_mods(), 0u);
}

} // namespace
