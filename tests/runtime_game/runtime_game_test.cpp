// The runtime's integration test: the stand-in game runs headless through `tivra::start`
// in a temporary portable configuration folder, with a renderer that counts what it is
// asked and a launcher stand-in that starts the game once dummy frames have been shown.
#include "stand_in_digest.hpp"
#include "stand_in_game.hpp"
#include "stand_in_layout.hpp"
#include "sorvane/events.hpp"
#include "tivra/game_image.hpp"
#include "tivra/game_status.hpp"
#include "tivra/mod_registry.hpp"
#include "tivra/start.hpp"
#include "tivra_test/counting_renderer.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

// GCC names its sanitizers with macros; clang answers through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RUNTIME_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RUNTIME_TEST_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

using tivra_test::CountingRenderer;
using tivra_test::renderer_calls;

sorvane::renderer::WindowHandle renderer_window;

std::unique_ptr<sorvane::renderer::RendererContext> create_renderer(uint8_t*, sorvane::renderer::WindowHandle window,
                                                                    bool) {
    renderer_window = window;
    return std::make_unique<CountingRenderer>();
}

std::vector<std::string>& shown_errors() {
    static std::vector<std::string> errors;
    return errors;
}

// The launcher's part: start the game once two dummy frames were shown.
void handle_window_events(void*) {
    size_t dummy_frames = 0;
    {
        std::lock_guard lock(renderer_calls().mutex);
        dummy_frames = renderer_calls().dummy_framebuffers_before_game.size();
    }
    if (dummy_frames >= 2 && !tivra::is_game_started()) {
        tivra::start_game(stand_in::game_id, "");
    }
}

bool get_input(int controller, uint16_t* buttons, float* x, float* y) {
    *buttons = controller == 0 ? 0x9000 : 0; // A and Start
    *x = 0.0f;
    *y = 0.0f;
    return controller == 0;
}

int windows_created = 0;
void* window_system_seen = &windows_created;

sorvane::renderer::WindowHandle create_window(void* window_system) {
    windows_created++;
    window_system_seen = window_system;
    return {};
}

uint64_t connected_device(int controller) {
    return controller == 0 ? 1 : 0;
}

// A new temporary folder, registered as the configuration folder.
fs::path fresh_config_folder() {
    std::string pattern = (fs::temp_directory_path() / "tivra-game-XXXXXX").string();
    const fs::path config = mkdtemp(pattern.data());
    tivra::register_config_path(fs::path(config));
    return config;
}

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

TEST(StandInGame, RunsEveryDeviceThroughTheRuntimeAndQuits) {
    const fs::path config = fresh_config_folder();
    std::ofstream(config / "portable.txt").close();
    tivra::register_game(stand_in::game_entry(stand_in_image_digest));
    // The launcher stores the chosen image before the runtime starts.
    ASSERT_EQ(tivra::select_rom(STAND_IN_IMAGE_PATH, stand_in::game_id), tivra::RomSelectResult::Accepted);

    tivra::StartParameters parameters;
    tivra::Version::from_string("1.0.0", parameters.project_version);
    parameters.microcode_lookup = stand_in::microcode_for;
    parameters.renderer_callbacks.create_render_context = create_renderer;
    parameters.input_callbacks.get_input = get_input;
    parameters.input_callbacks.get_connected_device_info = connected_device;
    parameters.window_callbacks.create_window = create_window;
    parameters.window_callbacks.handle_window_events = handle_window_events;
    parameters.error_callback = [](const char* message) { shown_errors().emplace_back(message); };
    tivra::start(parameters);

    const stand_in::GameReport& game = stand_in::report();
    EXPECT_TRUE(game.finished);
    EXPECT_TRUE(shown_errors().empty()) << shown_errors().front();
    EXPECT_EQ(game.native_failures, 0u);
    EXPECT_EQ(tivra::game_status.load(), tivra::GameStatus::Started);
    EXPECT_EQ(windows_created, 1);
    EXPECT_EQ(window_system_seen, nullptr);
    EXPECT_EQ(game.boot_segment_word, 0x3C1D8030u);
    EXPECT_EQ(game.tv_type, 1u);
    EXPECT_EQ(game.memory_size, 0x800000u);
    EXPECT_EQ(game.memory_size_native, 0x800000u);
    EXPECT_EQ(game.vi_messages, 3u);
    EXPECT_EQ(game.timer_message, 0x71u);
    std::vector<uint8_t> payload;
    for (uint32_t i = 0; i < stand_in::dma_payload_size; i++) {
        payload.push_back(stand_in::dma_payload_byte(i));
    }
    EXPECT_EQ(game.dma_bytes, payload);
    EXPECT_EQ(game.first_allocation, 0x810000B0u);
    EXPECT_EQ(game.after_free_allocation, 0x810000B0u);
    EXPECT_EQ(game.audio_tasks, 1u);
    EXPECT_EQ(game.buttons, 0x9000);

    {
        std::lock_guard lock(renderer_calls().mutex);
        const std::vector<uint32_t>& dummies = renderer_calls().dummy_framebuffers_before_game;
        ASSERT_GE(dummies.size(), 2u);
        for (size_t i = 1; i < dummies.size(); i++) {
            EXPECT_NE(dummies[i], dummies[i - 1]) << i;
        }
        EXPECT_TRUE(dummies[0] == sorvane::dummy_framebuffer_0 || dummies[0] == sorvane::dummy_framebuffer_1);
        EXPECT_EQ(renderer_calls().display_lists, 1u);
        EXPECT_GE(renderer_calls().screen_updates, 3u);
        EXPECT_TRUE(renderer_calls().shut_down);
    }

    // The files in the configuration folder.
    EXPECT_EQ(file_bytes(config / "standin.n64.us.z64"), file_bytes(STAND_IN_IMAGE_PATH));
    std::vector<uint8_t> save(512, 0);
    for (uint32_t i = 0; i < 16; i++) {
        save[stand_in::eeprom_block * 8 + i] = stand_in::eeprom_byte(i);
    }
    EXPECT_EQ(file_bytes(config / "saves" / "standin.n64.us.bin"), save);
    tivra::mods::registry().flush_saves();
    const std::vector<uint8_t> mod_list = file_bytes(config / "mods.json");
    EXPECT_EQ(std::string(mod_list.begin(), mod_list.end()),
              "{\n    \"enabled_mods\": [],\n    \"latest_game_mode\": \"\",\n    \"mod_order\": []\n}");
    EXPECT_TRUE(fs::is_directory(config / "mods"));
    EXPECT_TRUE(fs::is_directory(config / "mod_config"));
    fs::remove_all(config);
}

// Runs the start after a quit request; the exit code tells what the renderer saw.
[[noreturn]] void start_after_quit() {
    int host_window = 0;
    tivra::StartParameters parameters;
    parameters.window_handle = {&host_window, 7};
    parameters.window_callbacks.create_window = [](void*) -> sorvane::renderer::WindowHandle {
        std::exit(4);
    };
    parameters.renderer_callbacks.create_render_context = create_renderer;
    parameters.error_callback = [](const char* message) {
        std::fprintf(stderr, "shown: %s\n", message);
        std::exit(2);
    };
    tivra::request_exit();
    tivra::start(parameters);
    const bool window_given = renderer_window.window == &host_window && renderer_window.thread_id == 7;
    std::exit(window_given && renderer_calls().shut_down && renderer_calls().display_lists == 0 ? 0 : 3);
}

// A quit before any game started: the game-start thread ends without booting, the main
// loop ends, and the start returns after shutting the services down. The host's own
// window reaches the renderer; none is created.
TEST(StandInGameDeathTest, AQuitBeforeAnyGameStartedEndsTheStartCleanly) {
    const fs::path config = fresh_config_folder();
    EXPECT_EXIT(start_after_quit(), ::testing::ExitedWithCode(0), "");
    fs::remove_all(config);
}

#ifndef RUNTIME_TEST_SANITIZED
void limit_address_space() {
    constexpr rlim_t two_gib = rlim_t{2} << 30;
    const rlimit limit = {two_gib, two_gib};
    setrlimit(RLIMIT_AS, &limit);
}
#endif

// Without room for the emulated memory the program cannot run: it says so and ends with 1.
TEST(StandInGameDeathTest, NoAddressSpaceForTheEmulatedMemoryEndsWithOne) {
#ifdef RUNTIME_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#else
    const fs::path config = fresh_config_folder();
    EXPECT_EXIT(
        {
            limit_address_space();
            tivra::start(tivra::StartParameters{});
        },
        ::testing::ExitedWithCode(1), "Failed to allocate memory!");
    fs::remove_all(config);
#endif
}

} // namespace
