/*
 * Tests load_mods: which opened mods load for a game and game mode, how failures are listed, and
 * how BPS patch mods rewrite the game image. The fixture fixes the project version at 1.2.0 so
 * minimum-version checks have a known reference, and it targets game tk. It also turns each error
 * list into comparable tuples. A failing load is expected to leave no game loaded and the image as
 * it was.
 */
#include "tivra/cartridge.hpp"
#include "tivra/version.hpp"

#include "registry_fixture.hpp"

#include <utility>

using namespace tivra::mods;
using namespace tivra::mods::testing;

namespace {

class ModLoadingTest : public RegistryTest {
protected:
    // The project version is global state, set before any mod loads so that minimum_tivra_version
    // is compared against 1.2.0.
    void SetUp() override {
        RegistryTest::SetUp();
        tivra::Version version;
        ASSERT_TRUE(tivra::Version::from_string("1.2.0", version));
        tivra::set_project_version(version);
        game.mod_game_id = "tk";
    }

    // Writes and opens a folder mod and, unless told otherwise, enables it without requesting a
    // save.
    void add_mod(const std::string& id, nlohmann::json extra = nlohmann::json::object(), bool enabled = true,
                 const std::vector<std::pair<std::string, std::string>>& files = {}) {
        write_folder_mod(id, manifest_for(id, std::move(extra)), files);
        std::string param;
        ASSERT_EQ(open(mods_folder / id, param), ModOpenError::Good) << param;
        if (enabled) {
            registry->enable_mod(id, true, false);
        }
    }

    std::vector<ModLoadErrorDetails> load(const std::string& game_mode = "") {
        // The code size starts non-zero so the check below shows that load_mods writes it; these
        // tests always expect 0 back.
        uint32_t code_size = 1234;
        std::vector<ModLoadErrorDetails> errors = registry->load_mods(game, game_mode, nullptr, 0x81000000, code_size);
        EXPECT_EQ(code_size, 0u);
        return errors;
    }

    // Flattens error details into tuples so a whole error list can be compared in one expectation.
    static std::vector<std::tuple<std::string, ModLoadError, std::string>> flat(
        const std::vector<ModLoadErrorDetails>& errors) {
        std::vector<std::tuple<std::string, ModLoadError, std::string>> out;
        for (const ModLoadErrorDetails& error : errors) {
            out.emplace_back(error.mod_id, error.error, error.error_param);
        }
        return out;
    }

    // Only mod_game_id is set on this entry; the rest stays value-initialised.
    tivra::GameEntry game{};
};

// A patch that turns a 4-byte image into the bytes 1, 2, 3, 4.
std::string patch_to_1234() {
    std::string patch = "BPS1";
    patch += {char(0x84), char(0x84), char(0x80), char(0x8D), 1, 2, 3, 4};
    patch.append(12, char(0xAB));
    return patch;
}

// Of the six mods only base, mode_a and user load: off is disabled, other_game belongs to another
// game, and mode_b is a custom game mode other than the one asked for. They load in the order they
// were opened.
TEST_F(ModLoadingTest, LoadsTheEnabledModsOfTheGameAndMode) {
    registry->register_game("elsewhere");
    add_mod("base");
    add_mod("off", nlohmann::json::object(), false);
    add_mod("other_game", {{"game_id", "elsewhere"}});
    add_mod("mode_a", {{"custom_gamemode", true}});
    add_mod("mode_b", {{"custom_gamemode", true}});
    add_mod("user", {{"dependencies", {"base:1.0.0"}}});

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(load("mode_a").empty());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Loading mod base\nLoading mod mode_a\nLoading mod user\n");
    EXPECT_EQ(registry->get_loaded_game_index(), 0);
    // user is the sixth mod opened, so its index is 5.
    const size_t user = 5;
    EXPECT_EQ(registry->is_dependency_met(user, "base"), DependencyStatus::Met);

    ::testing::internal::CaptureStdout();
    // A second load while mods are loaded only prints a notice and returns no errors.
    EXPECT_TRUE(load("mode_a").empty());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Mods already loaded!\n");
}

TEST_F(ModLoadingTest, FailuresAreListedAndLeaveNothingLoaded) {
    tivra::GameEntry unknown{};
    unknown.mod_game_id = "nope";
    uint32_t code_size = 0;
    // An unknown game id fails before any mod is checked, and the error carries the game id in
    // place of a mod id.
    EXPECT_EQ(flat(registry->load_mods(unknown, "", nullptr, 0x81000000, code_size)),
              (decltype(flat({})){{"nope", ModLoadError::InvalidGame, ""}}));

    add_mod("newer", {{"minimum_tivra_version", "1.3.0"}});
    add_mod("code", nlohmann::json::object(), true, {{"mod_syms.bin", "x"}, {"mod_binary.bin", "y"}});
    ::testing::internal::CaptureStdout();
    // newer needs 1.3.0 against the project's 1.2.0, and the error carries the required version;
    // the code mod's problem is not reported in the same pass.
    EXPECT_EQ(flat(load()), (decltype(flat({})){{"newer", ModLoadError::RequiresNewerVersion, "1.3.0"}}));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(registry->get_loaded_game_index(), -1);

    // Without the version problem, the code mod's unreadable symbol file is what fails.
    registry->enable_mod("newer", false, false);
    ::testing::internal::CaptureStdout();
    // The code failure is wrapped: the load error is FailedToLoadCode, with the code error's text
    // as its parameter.
    EXPECT_EQ(flat(load()), (decltype(flat({})){{"code", ModLoadError::FailedToLoadCode,
                                                  error_to_string(CodeModLoadError::FailedToParseSyms)}}));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(registry->get_loaded_game_index(), -1);
}

// lib is 1.4.2 but user needs 1.5.0, and absent_dep is never opened. Both errors are reported for
// user in dependency order, while the missing optional dependency maybe raises none.
TEST_F(ModLoadingTest, DependenciesMustBeLoadedAndRecentEnough) {
    add_mod("lib", {{"version", "1.4.2"}});
    add_mod("user", {{"dependencies", {"lib:1.5.0", "absent_dep"}}, {"optional_dependencies", {"maybe"}}});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(flat(load()), (decltype(flat({})){
                                {"user", ModLoadError::WrongDependencyVersion, "requires mod \"lib\" 1.5.0, got 1.4.2"},
                                {"user", ModLoadError::MissingDependency, "absent_dep"},
                            }));
    ::testing::internal::GetCapturedStdout();
    // After the failed load, lib counts as not loaded.
    EXPECT_EQ(registry->is_dependency_met(1, "lib"), DependencyStatus::NotLoaded);
}

// A single patch mod on a matching 4-byte image replaces its bytes.
TEST_F(ModLoadingTest, OnePatchModRewritesTheGameImage) {
    tivra::set_rom_contents({9, 9, 9, 9});
    add_mod("patch_a", {{"display_name", "Patch A"}}, true, {{"patch.bps", patch_to_1234()}});
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(load().empty());
    ::testing::internal::GetCapturedStdout();
    const std::span<const uint8_t> image = tivra::get_rom();
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), (std::vector<uint8_t>{1, 2, 3, 4}));
}

// user's missing dependency fails the whole load, and the image comes back as the original 9, 9,
// 9, 9 even though patch_a was enabled.
TEST_F(ModLoadingTest, AFailedLoadPutsTheUnpatchedImageBack) {
    tivra::set_rom_contents({9, 9, 9, 9});
    add_mod("patch_a", nlohmann::json::object(), true, {{"patch.bps", patch_to_1234()}});
    add_mod("user", {{"dependencies", {"absent_dep"}}});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(flat(load()), (decltype(flat({})){{"user", ModLoadError::MissingDependency, "absent_dep"}}));
    ::testing::internal::GetCapturedStdout();
    const std::span<const uint8_t> image = tivra::get_rom();
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), (std::vector<uint8_t>{9, 9, 9, 9}));
}

// Two patch mods may not load together: the second reports a conflict naming the first by its
// display name.
TEST_F(ModLoadingTest, PatchConflictsAndBadPatchesStopTheLoad) {
    tivra::set_rom_contents({9, 9, 9});
    add_mod("patch_a", {{"display_name", "Patch A"}}, true, {{"patch.bps", patch_to_1234()}});
    add_mod("patch_b", nlohmann::json::object(), true, {{"patch.bps", patch_to_1234()}});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(flat(load()),
              (decltype(flat({})){{"patch_b", ModLoadError::RomPatchConflict, "conflicts with Patch A"}}));
    registry->enable_mod("patch_b", false, false);
    // The patch was made for a 4-byte image.
    EXPECT_EQ(flat(load()), (decltype(flat({})){{"patch_a", ModLoadError::InvalidRomPatch, ""}}));
    ::testing::internal::GetCapturedStdout();
    // The image keeps its original 3 bytes after both failures.
    EXPECT_EQ(tivra::get_rom().size(), 3u);
}

} // namespace
