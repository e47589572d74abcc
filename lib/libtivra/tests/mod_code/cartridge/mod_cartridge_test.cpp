// Mods built by the cross-compiler and the mod tool, run with the stand-in cartridge
// through the runtime's start in a temporary configuration folder: what they change is
// read from the EEPROM file, from the controller's rumble calls and from the calls their
// native library recorded. Each test runs in a process of its own.
#include "cartridge_layout.h"
#include "executable_pages.hpp"

#include "tivra_cartridge/cartridge.hpp"

#include "tivra/game.hpp"
#include "tivra/game_image.hpp"
#include "tivra/game_status.hpp"
#include "tivra/mod_facade.hpp"
#include "tivra/saves.hpp"
#include "tivra/start.hpp"
#include "tivra_test/cartridge_run.hpp"
#include "tivra_test/counting_renderer.hpp"
#include "tivra_test/runtime_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tivra_test::renderer_calls;

std::vector<std::string>& shown_errors() {
    static std::vector<std::string> errors;
    return errors;
}

std::mutex errors_mutex;

std::vector<uint8_t> fixture_bytes(const std::string& name) { return tivra_test::file_bytes(fs::path(MOD_CODE_FIXTURES) / name); }

// A folder mod in the mods folder with its code files and manifest fields.
void write_mod(const std::string& id, nlohmann::json extra, std::vector<uint8_t> binary) {
    const fs::path folder = tivra::mods::get_mods_directory() / id;
    fs::create_directories(folder);
    nlohmann::json manifest = {{"game_id", "tk"},       {"id", id},          {"display_name", "Mod " + id},
                               {"version", "1.0.0"},    {"authors", {"Tester"}}, {"minimum_tivra_version", "0.0.0"}};
    manifest.update(extra);
    std::ofstream(folder / "mod.json") << manifest.dump();
    tivra_test::write_bytes(folder / "mod_binary.bin", binary);
    tivra_test::write_bytes(folder / "mod_syms.bin", fixture_bytes(id.substr(0, 6) + "_syms.bin"));
}

// cart_a hooks save_record and sends the save event; cart_b imports cart_a's export and
// listens to the event, with an optional dependency that is absent; cart_c replaces
// rumble_update with a call of its native library.
void write_fixture_mods() {
    fs::create_directories(tivra::mods::get_mods_directory());
    write_mod("cart_a", nlohmann::json::object(), fixture_bytes("cart_a_binary.bin"));
    write_mod("cart_b", {{"dependencies", {"cart_a:1.0.0"}}, {"optional_dependencies", {"absent_mod"}}},
              fixture_bytes("cart_b_binary.bin"));
    write_mod("cart_c", {{"native_libraries", {{"cartridge_recorder", {"record_frame"}}}}},
              fixture_bytes("cart_c_binary.bin"));
    fs::copy_file(fs::path(MOD_CODE_LIBRARIES) / "cartridge_recorder.so",
                  tivra::mods::get_mods_directory() / "cartridge_recorder.so");
}

void enable_mods(const std::vector<std::string>& ids, bool enabled) {
    std::lock_guard lock(tivra::mods::registry_mutex());
    for (const std::string& id : ids) {
        tivra::mods::registry().enable_mod(id, enabled, false);
    }
}

// The calls of record_frame counted by the native library the runtime loaded.
int32_t recorded_frames() {
    void* library = dlopen((tivra::mods::get_mods_directory() / "cartridge_recorder.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        return 0;
    }
    const auto* count = static_cast<const int32_t*>(dlsym(library, "recorded_frames"));
    const int32_t frames = count == nullptr ? 0 : __atomic_load_n(count, __ATOMIC_RELAXED);
    dlclose(library);
    return frames;
}

std::vector<uint8_t> saved_record() {
    const std::vector<uint8_t> save = tivra_test::file_bytes(tivra::get_save_file_path());
    return save.size() < 256 ? std::vector<uint8_t>{} : std::vector<uint8_t>(save.begin(), save.begin() + 256);
}

bool record_marked() {
    const std::vector<uint8_t> record = saved_record();
    return !record.empty() && record[MARK_LISTENER_A] == 'A' && record[MARK_RETURNS] >= 2;
}

// The test's step of the main thread's window events; asked after each round until the run
// ends, it answers whether to end it.
using Step = std::function<bool()>;

Step& step() {
    static Step current;
    return current;
}

std::chrono::steady_clock::time_point& deadline() {
    static std::chrono::steady_clock::time_point at;
    return at;
}

bool& timed_out() {
    static bool value = false;
    return value;
}

bool game_can_start() {
    std::lock_guard lock(renderer_calls().mutex);
    return !renderer_calls().dummy_framebuffers_before_game.empty();
}

void handle_events(void*) {
    if (step()()) {
        tivra::request_exit();
    } else if (std::chrono::steady_clock::now() > deadline()) {
        timed_out() = true;
        tivra::request_exit();
    }
}

void run_cartridge(Step test_step) {
    step() = std::move(test_step);
    deadline() = std::chrono::steady_clock::now() + std::chrono::seconds(40);

    tivra::StartParameters parameters;
    tivra_test::prepare_cartridge_run(tivra::cartridge::Mode::Game, parameters);
    parameters.audio_callbacks.queue_samples = [](int16_t*, uint32_t) {};
    parameters.audio_callbacks.get_frames_remaining = [] { return uint32_t{0}; };
    parameters.window_callbacks.handle_window_events = handle_events;
    parameters.error_callback = [](const char* message) {
        std::lock_guard lock(errors_mutex);
        shown_errors().emplace_back(message);
    };
    tivra::start(parameters);
    EXPECT_FALSE(timed_out()) << "the cartridge did not get there within the time limit";
}

// What the three mods leave in the saved player record: the game's own pattern, with the
// marks of the event's two listeners and of the save routine's entry and return hooks.
void expect_marked_record() {
    const std::vector<uint8_t> record = saved_record();
    ASSERT_EQ(record.size(), 256u);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "TSK1");
    EXPECT_EQ(record[MARK_LISTENER_A], 'A');
    EXPECT_EQ(record[MARK_LISTENER_B], 'B');
    EXPECT_EQ(record[6], 6 ^ 0x5A);
    // The load at the handler's start and at least one save before this one, which answered 0.
    EXPECT_GE(record[MARK_RETURNS], 2);
    EXPECT_EQ(record[MARK_LAST_RETURN], 0x10);
    for (uint32_t i = MARK_LAST_RETURN + 1; i < 252; i++) {
        ASSERT_EQ(record[i], static_cast<uint8_t>(i ^ 0x5A)) << i;
    }
}

void expect_replaced_rumble() {
    EXPECT_GE(recorded_frames(), 30); // one per frame until the first save
    std::lock_guard lock(tivra_test::controller_calls().mutex);
    EXPECT_FALSE(tivra_test::controller_calls().rumble_on) << "the replaced rumble_update ran, controller 1 holding A";
}

TEST(ModCartridge, HooksEventsImportsReplacementAndNativeLibraryChangeTheGame) {
    tivra_test::ConfigFolder config;
    write_fixture_mods();
    run_cartridge([] {
        if (!tivra::is_game_started()) {
            if (game_can_start()) {
                enable_mods({"cart_a", "cart_b", "cart_c"}, true);
                tivra::start_game(tivra_test::cartridge_game_id, "");
            }
            return false;
        }
        return record_marked();
    });
    expect_marked_record();
    expect_replaced_rumble();
    std::lock_guard lock(errors_mutex);
    EXPECT_TRUE(shown_errors().empty()) << shown_errors().front();
}

// A mod whose code lies partly beyond its binary fails the load with the loader's message,
// after the good mods before it were placed, translated and linked: they are undone and no
// executable page is left. Without the bad mod the game then starts with the good ones.
TEST(ModCartridge, MalformedModFailsTheLoadAndTheGameStartsWithoutIt) {
    tivra_test::ConfigFolder config;
    write_fixture_mods();
    std::vector<uint8_t> truncated = fixture_bytes("cart_a_binary.bin");
    truncated.resize(truncated.size() / 2);
    write_mod("cart_a_truncated", nlohmann::json::object(), truncated);

    enum class Stage { Waiting, FirstLoad, SecondLoad } stage = Stage::Waiting;
    size_t pages_before = 0;
    size_t pages_after_failure = 0;
    run_cartridge([&] {
        if (stage == Stage::Waiting && game_can_start()) {
            enable_mods({"cart_a", "cart_b", "cart_c", "cart_a_truncated"}, true);
            pages_before = mod_code_test::executable_pages();
            tivra::start_game(tivra_test::cartridge_game_id, "");
            stage = Stage::FirstLoad;
        } else if (stage == Stage::FirstLoad && !tivra::is_game_started()) {
            // The load failed and the runtime waits for a game again.
            pages_after_failure = mod_code_test::executable_pages();
            enable_mods({"cart_a_truncated"}, false);
            stage = Stage::SecondLoad;
            EXPECT_TRUE(tivra::start_game(tivra_test::cartridge_game_id, ""));
        }
        return stage == Stage::SecondLoad && record_marked();
    });

    {
        std::lock_guard lock(errors_mutex);
        const std::string expected =
            "Error loading mods:\n\nMod cart_a_truncated: " +
            tivra::mods::error_to_string(tivra::mods::ModLoadError::FailedToLoadCode) + " (" +
            tivra::mods::error_to_string(tivra::mods::CodeModLoadError::FailedToParseSyms) + ")\n";
        ASSERT_EQ(shown_errors(), std::vector<std::string>{expected});
    }
    // The routine that writes function entries gets its page once per process.
    EXPECT_LE(pages_after_failure, pages_before + 1);
    EXPECT_EQ(tivra_test::file_bytes(tivra::get_save_file_path()).size(), 512u);
    expect_marked_record();
    expect_replaced_rumble();
}

} // namespace
