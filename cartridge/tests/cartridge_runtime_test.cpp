// The translated cartridge, run headless through the runtime's start in a temporary
// configuration folder, with a renderer that counts the display lists it is handed and an
// audio output that keeps the samples. Each test runs in a process of its own.
#include "tivra_cartridge/cartridge.hpp"

#include "compute.h"
#include "tivra/game.hpp"
#include "tivra/game_image.hpp"
#include "tivra/game_status.hpp"
#include "tivra/saves.hpp"
#include "tivra/start.hpp"
#include "tivra_test/cartridge_run.hpp"
#include "tivra_test/counting_renderer.hpp"
#include "tivra_test/game_run.hpp"
#include "tivra_test/runtime_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tivra::cartridge::Mode;

using tivra_test::renderer_calls;

// What the audio output saw.
struct Observed {
    std::mutex mutex;
    std::vector<int16_t> samples;
};

Observed& observed() {
    static Observed instance;
    return instance;
}

void queue_samples(int16_t* samples, uint32_t count) {
    std::lock_guard lock(observed().mutex);
    observed().samples.insert(observed().samples.end(), samples, samples + count);
}

uint32_t frames_remaining() { return 0; }

std::vector<std::string>& shown_errors() {
    static std::vector<std::string> errors;
    return errors;
}

// Runs the cartridge's image of `mode` until `finished` answers true (asked on the main
// thread after each round of window events) or 30 seconds passed.
void run_cartridge(Mode mode, bool (*finished)()) {
    tivra_test::begin_game_run(finished);
    tivra::StartParameters parameters;
    tivra_test::prepare_cartridge_run(mode, parameters);
    parameters.audio_callbacks.queue_samples = queue_samples;
    parameters.audio_callbacks.get_frames_remaining = frames_remaining;
    parameters.window_callbacks.handle_window_events = tivra_test::handle_game_run_events;
    parameters.error_callback = [](const char* message) { shown_errors().emplace_back(message); };
    tivra::start(parameters);
    EXPECT_FALSE(tivra_test::game_run().timed_out) << "the cartridge did not get there within the time limit";
    EXPECT_TRUE(shown_errors().empty()) << shown_errors().front();
}

std::vector<uint8_t> save_bytes() { return tivra_test::file_bytes(tivra::get_save_file_path()); }

std::vector<uint8_t> compute_block(const std::vector<uint8_t>& save) {
    if (save.size() < 512) {
        return {};
    }
    const auto begin = save.begin() + tivra::cartridge::compute_result_block * 8;
    return std::vector<uint8_t>(begin, begin + tivra::cartridge::compute_result_bytes);
}

bool compute_result_saved() {
    const std::vector<uint8_t> block = compute_block(save_bytes());
    return !block.empty() && block != std::vector<uint8_t>(block.size(), 0);
}

constexpr uint32_t record_block = 0;
constexpr uint32_t timed_entries = 6;
constexpr uint32_t stamp_block = 63;
constexpr uint32_t wanted_display_lists = 12;
constexpr size_t wanted_samples = 4000;

std::vector<uint8_t> block_bytes(const std::vector<uint8_t>& save, uint32_t block, uint32_t size) {
    if (save.size() < 8 * block + size) {
        return {};
    }
    return std::vector<uint8_t>(save.begin() + 8 * block, save.begin() + 8 * block + size);
}

const std::vector<uint8_t> save_stamp{0x87, 0x56, 0x9A, 0xB6, 0xCD, 0x07, 0x6A, 0xEC};

bool game_ran_long_enough() {
    {
        std::lock_guard lock(renderer_calls().mutex);
        if (renderer_calls().display_lists < wanted_display_lists) {
            return false;
        }
    }
    {
        std::lock_guard lock(observed().mutex);
        if (observed().samples.size() < wanted_samples) {
            return false;
        }
    }
    return block_bytes(save_bytes(), stamp_block, 8) == save_stamp;
}

// The game mode: frames drawn and handed to the renderer, audio made by the audio
// microcode reaching the output, the controller read (A held makes it rumble) and the
// player record and best times saved to EEPROM by the save handler in its own code section.
TEST(CartridgeRuntime, GameModeDrawsPlaysReadsTheControllerAndSaves) {
    tivra_test::ConfigFolder config;
    run_cartridge(Mode::Game, game_ran_long_enough);

    {
        std::lock_guard lock(renderer_calls().mutex);
        EXPECT_GE(renderer_calls().display_lists, wanted_display_lists);
        EXPECT_TRUE(renderer_calls().shut_down);
    }
    {
        std::lock_guard lock(tivra_test::controller_calls().mutex);
        EXPECT_TRUE(tivra_test::controller_calls().rumble_on);
    }
    std::lock_guard lock(observed().mutex);

    // Stereo pairs of one tone, three quarters of a triangle wave of amplitude 16384.
    const std::vector<int16_t>& samples = observed().samples;
    ASSERT_GE(samples.size(), wanted_samples);
    int peak = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        ASSERT_EQ(samples[i], samples[i + 1]) << i;
        peak = std::max(peak, std::abs(int{samples[i]}));
    }
    EXPECT_GT(peak, 10000);
    EXPECT_LE(peak, 12289);

    const std::vector<uint8_t> save = save_bytes();
    ASSERT_EQ(save.size(), 512u);
    const std::vector<uint8_t> record = block_bytes(save, record_block, 256);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "TSK1");
    for (uint32_t i = 4; i < 252; i++) {
        ASSERT_EQ(record[i], static_cast<uint8_t>(i ^ 0x5A)) << i;
    }
    // Best times two to a block from block 32: the time, then the time XOR 0x55AA.
    const std::vector<uint8_t> times = block_bytes(save, 32, 4 * timed_entries);
    for (uint32_t n = 0; n < timed_entries; n++) {
        const uint32_t time = 1000 + 111 * n;
        EXPECT_EQ(uint32_t{times[4 * n]} << 8 | times[4 * n + 1], time) << n;
        EXPECT_EQ(uint32_t{times[4 * n + 2]} << 8 | times[4 * n + 3], time ^ 0x55AA) << n;
    }
    EXPECT_EQ(block_bytes(save, stamp_block, 8), save_stamp);
}

// The compute mode's result, translated and run on the console threads, equals the same
// workload compiled for the host.
TEST(CartridgeRuntime, ComputeModeSavesTheResultTheHostBuildComputes) {
    tivra_test::ConfigFolder config;
    run_cartridge(Mode::Compute, compute_result_saved);

    std::vector<unsigned int> scratch(COMPUTE_SCRATCH_WORDS);
    unsigned int result[COMPUTE_RESULT_WORDS];
    compute_workload(24, scratch.data(), result);
    std::vector<uint8_t> expected;
    for (unsigned int word : result) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            expected.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    EXPECT_EQ(compute_block(save_bytes()), expected);
}

} // namespace
