// The game's settings tabs over a fresh configuration folder: their order, the volumes and their
// getters, and the game's default controller bindings.
#include "tivra/host_services.hpp"
#include "tivra/program/game_menus.hpp"

#include "tivra/config_path.hpp"
#include "tivra_test/temporary_folder.hpp"
#include "tivraui/menus/settings.h"
#include "tivraui/program_config.h"
#include "tivrainput/default_mappings.h"
#include "tivrainput/profiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using tivrainput::GameInput;
using tivrainput::InputField;

TEST(GameMenus, SettingsTabsVolumesAndDefaultBindings) {
    tivra_test::TemporaryFolder folder("tivra-game-menus");
    // Pointing the data home at the temporary folder keeps the test away from the user's real
    // settings.
    setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    tivraui::programconfig::set_program_id("tessark");
    tivra::register_config_path(folder.path() / "tessark");
    // Read before any tab or settings file exists, so the getter falls back to full volume.
    EXPECT_EQ(tivra::get_bgm_volume(), 100) << "full volume while no settings exist";
    tivra::create_settings_tabs();

    std::vector<std::string> tabs;
    for (const tivraui::config::TabEntry& tab : tivraui::config::get_tabs()) {
        tabs.push_back(tab.name);
    }
    EXPECT_EQ(tabs, (std::vector<std::string>{"General", "Graphics", "Controls", "Sound", "Mods"}));
    EXPECT_TRUE(tivraui::config::has_rumble_strength_option());
    EXPECT_FALSE(tivraui::config::has_gyro_sensitivity_option());
    EXPECT_FALSE(tivraui::config::has_mouse_sensitivity_option());
    // Creating the tabs writes sound.json into the config folder registered above.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "tessark" / "sound.json"));

    EXPECT_EQ(tivra::get_bgm_volume(), 100);
    EXPECT_EQ(tivra::get_sfx_volume(), 100);
    tivraui::config::get_sound_config().set_option_value("bgm_volume", 37.9);
    // 37.9 reads back as 37, not 38.
    EXPECT_EQ(tivra::get_bgm_volume(), 37) << "truncated toward zero";
    tivraui::config::get_sound_config().set_option_value("sfx_volume", 1e12);
    // 1e12 is clamped to the option's maximum of 100.
    EXPECT_EQ(tivra::get_sfx_volume(), 100) << "held to the option's range";
    EXPECT_EQ(tivra::get_camera_invert_mode(), 0u) << "keys no set registers read as 0";
    EXPECT_EQ(tivra::get_analog_camera_sensitivity(), 0);

    const int32_t pad = tivrainput::get_default_controller_profile();
    // Each profile input has numbered slots; C_UP has one binding in slot 0 and an empty field in
    // slot 1.
    EXPECT_EQ(tivrainput::get_profile_binding(pad, GameInput::C_UP, 0), (InputField{4, -4}));
    EXPECT_EQ(tivrainput::get_profile_binding(pad, GameInput::C_UP, 1), InputField{});
    EXPECT_EQ(tivrainput::get_profile_binding(pad, GameInput::R, 0), (InputField{4, 6}));
    // R carries two bindings, one per slot, while L below has only a single one.
    EXPECT_EQ(tivrainput::get_profile_binding(pad, GameInput::R, 1), (InputField{3, 10}));
    EXPECT_EQ(tivrainput::get_profile_binding(pad, GameInput::L, 0), (InputField{3, 8})) << "no axis binding";
}

} // namespace
