// The program's settings tabs over real option files in a temporary folder: registration order,
// the files finalize writes, the getters, what reaches the renderer, and writes from other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

#include "lumira/frame/lumira_context.h"
#include "sorvane/renderer_context.hpp"
#include "tivra/config_path.hpp"
#include "tivra_test/temporary_folder.hpp"
#include "tivraui/menus/settings.h"

using namespace tivraui;
using tivra::config::ConfigValue;
using tivra::config::OptionChangeContext;

namespace {

// Each test starts with an empty registry and the config path pointed at its own temporary folder,
// so every option file read or written lives in that folder only; TearDown empties the registry
// again so no tab survives into the next test.
class SettingsRegistry : public testing::Test {
protected:
    void SetUp() override
    {
        // The registry is emptied first because the tests call finalize, which throws on a second
        // call; a registry left from an earlier test would make this test's registrations and
        // finalize fail.
        config::reset_registry();
        tivra::register_config_path(std::filesystem::path(folder.path()));
    }
    void TearDown() override { config::reset_registry(); }

    // The start-up's registrations, in its order.
    static void register_program_tabs()
    {
        // With these flags the general tab has a rumble strength option but neither gyro nor mouse
        // sensitivity, as the first test checks.
        config::create_general_tab({true, false, false}, "General");
        config::create_graphics_tab("Graphics");
        config::create_controls_tab("Controls");
        // The sound tab is returned so options can be appended to it; main_volume is not added
        // here, so the sound.json expected below shows that create_sound_tab supplies it.
        tivra::config::Config& sound = config::create_sound_tab("Sound");
        sound.add_percent_option("bgm_volume", "Background Music Volume", "Controls the overall volume of background music.", 100.0, false);
        sound.add_percent_option("sfx_volume", "Sound Effects Volume", "Controls the overall volume of sound effects.", 100.0, false);
        config::create_mods_tab("Mods");
    }

    // The whole file is read into a string and parsed; a missing or malformed file makes
    // nlohmann::json::parse throw, which fails the test.
    nlohmann::json read_json(const std::string& name) const
    {
        std::ifstream file(folder.path() / name);
        return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(file), {}));
    }
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before register_program_tabs or finalize reads it.
    void write(const std::string& name, const std::string& text) const { std::ofstream(folder.path() / name) << text; }

    tivra_test::TemporaryFolder folder{"tivraui-settings"};
};

// Builds the renderer-side record the tests compare against, taking the options in their numeric
// form; with the defaults, Auto resolution becomes 2, Windowed 0, Clamp16x9 1, Expand 1, MSAA2X 1,
// Display 1 and Off 2, which gives graphics(false, 2, 0, 1, 0, 1, 1, 1, 2, 60, 0).
sorvane::renderer::GraphicsConfig graphics(bool developer, int32_t res, int32_t wm, int32_t hr, int32_t api, int32_t ar,
    int32_t msaa, int32_t rr, int32_t hpfb, int32_t rate, int32_t ds)
{
    sorvane::renderer::GraphicsConfig g;
    g.developer_mode = developer;
    g.res_option = res, g.wm_option = wm, g.hr_option = hr, g.api_option = api, g.ar_option = ar;
    g.msaa_option = msaa, g.rr_option = rr, g.hpfb_option = hpfb, g.rr_manual_value = rate, g.ds_option = ds;
    return g;
}

} // namespace

TEST_F(SettingsRegistry, FirstStartWritesTheDefaultsAndTheGettersReadThem)
{
    // Before any tab exists the tab getter throws, while the input getters below return neutral
    // values (0 and false).
    EXPECT_THROW(config::get_general_config(), std::runtime_error);
    EXPECT_EQ(config::get_joystick_deadzone(), 0.0) << "the input layer's getters answer before the tabs exist";
    EXPECT_FALSE(config::is_background_input_enabled());
    register_program_tabs();
    std::vector<std::string> tabs;
    for (const config::TabEntry& tab : config::get_tabs())
        tabs.push_back(tab.name + "/" + tab.id);
    EXPECT_EQ(tabs, (std::vector<std::string>{"General/general", "Graphics/graphics", "Controls/controls", "Sound/sound", "Mods/mods"}));
    // finalize writes one file per tab that has options and may run only once per registry; the
    // second call throws.
    config::finalize();
    EXPECT_THROW(config::finalize(), std::runtime_error);

    // Objects are compared as JSON values, so key order in the written files does not matter.
    EXPECT_EQ(read_json("general.json"),
        nlohmann::json::parse(R"({"debug_mode": false, "rumble_strength": 25, "joystick_deadzone": 5, "background_input_mode": "On"})"));
    EXPECT_EQ(read_json("sound.json"), nlohmann::json::parse(R"({"main_volume": 100, "bgm_volume": 100, "sfx_volume": 100})"));
    EXPECT_EQ(read_json("graphics.json"), nlohmann::json::parse(R"({"developer_mode": false, "res_option": "Auto",
        "ds_option": 0, "ar_option": "Expand", "wm_option": "Windowed", "rr_option": "Display", "rr_manual_value": 60,
        "msaa_option": "MSAA2X", "hr_option": "Clamp16x9", "api_option": "Auto", "hpfb_option": "Off"})"));
    EXPECT_EQ(sorvane::renderer::get_graphics_config(), graphics(false, 2, 0, 1, 0, 1, 1, 1, 2, 60, 0));

    EXPECT_TRUE(config::has_rumble_strength_option());
    EXPECT_EQ(config::get_rumble_strength(), 25.0);
    EXPECT_FALSE(config::has_gyro_sensitivity_option());
    EXPECT_FALSE(config::has_mouse_sensitivity_option());
    EXPECT_EQ(config::get_gyro_sensitivity(), 0.0) << "an option that was not created reads as 0";
    EXPECT_EQ(config::get_mouse_sensitivity(), 0.0);
    EXPECT_EQ(config::get_joystick_deadzone(), 5.0);
    EXPECT_TRUE(config::is_background_input_enabled());
    EXPECT_FALSE(config::is_debug_mode_enabled());
    EXPECT_EQ(config::get_main_volume(), 100.0);
    // An unknown tab id throws, and open_modal throws here as well, even after finalize.
    EXPECT_THROW(config::get_config("nothing"), std::runtime_error);
    EXPECT_THROW(config::open_modal(), std::runtime_error);
}

TEST_F(SettingsRegistry, StoredValuesLoadAndOutOfRangeGraphicsAreHeldBeforeTheRenderer)
{
    // The lowercase "off" is stored text that the expectations below read as disabled background
    // input.
    write("general.json", R"({"background_input_mode": "off", "rumble_strength": 0, "debug_mode": true})");
    write("graphics.json", R"({"res_option": "Original2x", "ds_option": 3, "rr_option": "Manual", "rr_manual_value": 500})");
    register_program_tabs();
    config::finalize();
    EXPECT_FALSE(config::is_background_input_enabled());
    EXPECT_TRUE(config::is_debug_mode_enabled());
    EXPECT_EQ(config::get_rumble_strength(), 0.0);
    tivra::config::Config& graphics_config = config::get_graphics_config();
    // The stored factor 3 stays in the option itself.
    EXPECT_EQ(graphics_config.get_option_value("ds_option"), ConfigValue(3u)) << "the stored value is kept";
    const sorvane::renderer::GraphicsConfig applied = sorvane::renderer::get_graphics_config();
    // The renderer gets 2 instead of 3, and the manual rate of 500 reaches it as 240.
    EXPECT_EQ(applied.ds_option, 2) << "no factor of 3: the renderer gets 2";
    EXPECT_EQ(applied.rr_manual_value, 240);

    // Reading the factor back from the other forms the file may hold.
    struct Case {
        const char* stored;
        ConfigValue loaded;
    };
    // Other stored forms are read back as factors: true gives 1, 2.9 is truncated to 2, 4 stays 4,
    // and the string "4x" falls back to 0.
    for (const Case& c : {Case{"true", 1u}, Case{"2.9", 2u}, Case{"4", 4u}, Case{"\"4x\"", 0u}}) {
        SCOPED_TRACE(c.stored);
        write("graphics.json", std::string(R"({"ds_option": )") + c.stored + "}");
        // finalize throws when called twice, so each case starts a fresh registry and registers
        // again to read the rewritten file.
        config::reset_registry();
        register_program_tabs();
        config::finalize();
        EXPECT_EQ(config::get_graphics_config().get_option_value("ds_option"), c.loaded);
    }
}

TEST_F(SettingsRegistry, DeviceFactsChangeThePageChoicesAndHoldTheAppliedLevel)
{
    write("graphics.json", R"({"msaa_option": "MSAA4X"})");
    register_program_tabs();
    config::finalize();
    tivra::config::Config& graphics_config = config::get_graphics_config();
    const size_t msaa = graphics_config.get_config_schema().option_indices.at("msaa_option");
    graphics_config.take_option_updates();
    config::set_msaa_support(true);
    // A negative maximum is treated as 0. With a device level of 1, choice 1 stays enabled, choice
    // 2 is disabled, the option keeps the stored 2 (MSAA4X), and the renderer gets min(1, 2) = 1.
    const int32_t level = std::max(tivraui::renderer::get_max_msaa_level(), 0);
    EXPECT_EQ(graphics_config.is_enum_option_value_disabled(msaa, 1), level < 1);
    EXPECT_EQ(graphics_config.is_enum_option_value_disabled(msaa, 2), level < 2);
    EXPECT_EQ(graphics_config.get_option_value("msaa_option"), ConfigValue(2u));
    EXPECT_EQ(sorvane::renderer::get_graphics_config().msaa_option, std::min(level, 2));

    // Without MSAA support the whole option is disabled and carries a note, instead of single
    // choices being disabled.
    config::set_msaa_support(false);
    EXPECT_TRUE(graphics_config.is_option_disabled(msaa));
    EXPECT_EQ(graphics_config.get_option_note(msaa), "Not available (missing sample positions support)");

    // The display rate given here appears at the end of the manual-rate description.
    config::set_display_refresh_rate(144);
    const std::string description = graphics_config.get_option_description(
        graphics_config.get_config_schema().option_indices.at("rr_manual_value"));
    EXPECT_TRUE(description.ends_with("144hz</tivra-color>"));
}

TEST_F(SettingsRegistry, OtherThreadsWriteAndReadWhileThePageEdits)
{
    register_program_tabs();
    config::finalize();
    // The file is captured before the threads start, so the test can show that none of their
    // writes change it.
    const std::string before = std::string(std::istreambuf_iterator<char>(std::ifstream(folder.path() / "graphics.json").rdbuf()), {});
    tivra::config::Config& graphics_config = config::get_graphics_config();
    std::atomic<bool> done = false;
    // An even count, so the window mode ends where it started.
    constexpr int kToggles = 200;
    // The graphics thread's device facts, the SDL thread's hot key, the audio thread's volume reads.
    std::thread gfx([&] {
        // The rate climbs from 30 to 240 and then wraps to 1, since 240 % 240 + 1 = 1; MSAA
        // support flips on every step.
        for (unsigned rate = 30; !done; rate = rate % 240 + 1) {
            config::set_display_refresh_rate(rate);
            config::set_msaa_support(rate % 2 == 0);
        }
    });
    std::thread sdl([&] {
        for (int i = 0; i < kToggles; ++i)
            config::toggle_fullscreen();
    });
    std::thread audio([&] {
        // The do-while reads at least once, so sum is positive as long as each read volume is: the
        // default 100 or the 50 to 99 the main thread sets.
        double sum = 0;
        do
            sum += config::get_main_volume();
        while (!done);
        EXPECT_GT(sum, 0);
    });
    // The main thread plays the settings page: it edits the resolution, drains the updates and
    // sets the main volume on each pass.
    for (int i = 0; i < 500; ++i) {
        graphics_config.set_option_value("res_option", uint32_t(i % 3));
        graphics_config.take_option_updates();
        config::get_sound_config().set_option_value("main_volume", 50.0 + i % 50);
    }
    // The hot-key thread is joined before done is set, so all 200 toggles finish while the other
    // threads keep running.
    sdl.join();
    done = true;
    gfx.join();
    audio.join();
    EXPECT_EQ(graphics_config.get_option_value("wm_option"), ConfigValue(0u)) << "an even number of toggles";
    // The page's resolution edit is still pending after the other threads' writes.
    EXPECT_TRUE(graphics_config.has_pending_changes()) << "the page's own edit stays pending";
    const std::string after = std::string(std::istreambuf_iterator<char>(std::ifstream(folder.path() / "graphics.json").rdbuf()), {});
    EXPECT_EQ(after, before) << "the hot key does not write the file";
}
