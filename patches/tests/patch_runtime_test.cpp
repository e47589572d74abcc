// The stand-in game run headless through the runtime with the patches registered as the
// program registers them: boot, idle thread, display-list finish and graphics-task
// submission are the patches', seen in the tasks that reach the renderer. Each test runs in
// a process of its own.
#include "patch_memory.hpp"

#include "tivra/game.hpp"
#include "tivra/game_entry.hpp"
#include "tivra/game_image.hpp"
#include "tivra/config_path.hpp"
#include "tivra/game_status.hpp"
#include "tivra/saves.hpp"
#include "tivra/overlays.hpp"
#include "tivra/start.hpp"
#include "tivra_cartridge/cartridge.hpp"
#include "tivra_patches/patches.hpp"
#include "tivra_test/counting_renderer.hpp"
#include "tivra_test/game_run.hpp"
#include "tivra_test/runtime_fixture.hpp"

#include "sorvane/events.hpp"
#include "sorvane/message_queue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

constexpr const char* game_id = "tk.n64.us";
constexpr uint32_t extended_display_lists = 0x80811D60;
constexpr uint32_t extended_display_list_size = 0x3A980;
constexpr size_t wanted_tasks = 12;

using tivra_test::renderer_calls;

// A graphics task as the renderer received it, with the last two commands of its list.
struct SeenTask {
    sorvane::OSTask task;
    uint32_t closing_w0[2];
};

struct Seen {
    std::mutex mutex;
    std::vector<SeenTask> tasks;
    uint32_t audio_tasks = 0;
    std::vector<int32_t> audio_gains; // of the tune's mix command, per audio task
    uint32_t retraces_at_last_audio_task = 0;
    const uint8_t* rdram = nullptr;
};

constexpr uint32_t audio_parity_address = 0x8088A3D4;

Seen& seen() {
    static Seen instance;
    return instance;
}

uint32_t word_at(const uint8_t* rdram, uint32_t address) {
    uint32_t value;
    std::memcpy(&value, rdram + (address - 0x80000000u), 4);
    return value;
}

void set_word_at(const uint8_t* rdram, uint32_t address, uint32_t value) {
    std::memcpy(const_cast<uint8_t*>(rdram) + (address - 0x80000000u), &value, 4);
}

constexpr uint32_t audio_mix_opcode = 15;
constexpr uint32_t mix_command_index = 4;

class TaskRecorder : public tivra_test::CountingRenderer {
public:
    explicit TaskRecorder(uint8_t* rdram) : rdram_(rdram) {
        std::lock_guard lock(seen().mutex);
        seen().rdram = rdram;
    }
    void send_dl(const sorvane::SpTaskAction& action) override {
        SeenTask seen_task{action.task, {}};
        const uint32_t end = action.task.data_ptr + action.task.data_size;
        seen_task.closing_w0[0] = word_at(rdram_, end - 16);
        seen_task.closing_w0[1] = word_at(rdram_, end - 8);
        {
            std::lock_guard lock(seen().mutex);
            seen().tasks.push_back(seen_task);
        }
        CountingRenderer::send_dl(action);
    }

private:
    const uint8_t* rdram_;
};

std::unique_ptr<sorvane::renderer::RendererContext> create_renderer(uint8_t* rdram, sorvane::renderer::WindowHandle,
                                                                    bool) {
    return std::make_unique<TaskRecorder>(rdram);
}

// Counts the audio tasks the scheduler starts, with the retraces the scheduler had seen.
tivra::rsp::MicrocodeFunction counting_microcode(const sorvane::OSTask* task) {
    if (task->type == sorvane::task_type_audio) {
        std::lock_guard lock(seen().mutex);
        seen().audio_tasks++;
        seen().retraces_at_last_audio_task = word_at(seen().rdram, audio_parity_address);
        const uint32_t mix = word_at(seen().rdram, task->data_ptr + 8 * mix_command_index);
        seen().audio_gains.push_back(mix >> 24 == audio_mix_opcode ? static_cast<int16_t>(mix & 0xFFFF) : -1);
    }
    return tivra::cartridge::microcode_for(task);
}

bool enough_tasks() {
    std::lock_guard lock(seen().mutex);
    return seen().tasks.size() >= wanted_tasks;
}

// Registers what the program's entry registers, in its order, and runs the game's image of
// `mode` until `finished` answers true (asked on the main thread while the game runs).
void run_patched_game(bool (*finished)() = enough_tasks,
                      tivra::cartridge::Mode mode = tivra::cartridge::Mode::Game) {
    tivra_test::begin_game_run(finished);
    tivra::GameEntry entry = tivra::game_entries.front();
    entry.compressed_code = false;
    entry.image_decompressor = nullptr;
    entry.image_digest = tivra::cartridge::image_digest(mode);
    tivra::register_game(entry);
    tivra::cartridge::register_sections();
    tivra::patches::register_patch_sections();
    patch_test::register_import_slots();
    ASSERT_EQ(tivra::select_rom(tivra::cartridge::image_path(mode), game_id), tivra::RomSelectResult::Accepted);

    tivra::StartParameters parameters;
    tivra::Version::from_string("1.0.0", parameters.project_version);
    parameters.microcode_lookup = counting_microcode;
    parameters.renderer_callbacks.create_render_context = create_renderer;
    parameters.window_callbacks.handle_window_events = tivra_test::handle_game_run_events;
    tivra::start(parameters);
    EXPECT_FALSE(tivra_test::game_run().timed_out) << "the game did not get there within the time limit";
}

// The game boots through the patched start and idle thread; each frame is composed in the
// port's buffer of its frame index, closed by the patch and submitted in the patch's task
// records.
TEST(PatchedGame, FramesAreClosedAndSubmittedByThePatches) {
    tivra_test::ConfigFolder config;
    run_patched_game();

    std::lock_guard lock(seen().mutex);
    ASSERT_GE(seen().tasks.size(), wanted_tasks);
    for (const SeenTask& seen_task : seen().tasks) {
        const sorvane::OSTask& task = seen_task.task;
        EXPECT_EQ(task.type, sorvane::task_type_graphics);
        EXPECT_EQ(task.dram_stack, 0x80367750u);
        EXPECT_EQ(task.yield_data_ptr, 0x8036AFB0u);
        EXPECT_EQ(task.yield_data_size, 0x900u);
        EXPECT_EQ(task.ucode, tivra::cartridge::graphics_microcode_text().address);
        const uint32_t offset = task.data_ptr - extended_display_lists;
        EXPECT_TRUE(offset == 0 || offset == extended_display_list_size) << std::hex << task.data_ptr;
        EXPECT_GT(task.data_size, 16u);
        EXPECT_EQ(seen_task.closing_w0[0], 0xE9000000u);
        EXPECT_EQ(seen_task.closing_w0[1], 0xB8000000u);
    }
    // Frames reach the renderer in the order they were built: the frame index alternates.
    for (size_t i = 1; i < seen().tasks.size(); i++) {
        EXPECT_NE(seen().tasks[i].task.data_ptr, seen().tasks[i - 1].task.data_ptr) << i;
    }
}

// The audio thread builds one frame on the first, third, fifth, ... retrace: each audio
// task started follows one more odd retrace.
TEST(PatchedGame, AudioFramesFollowEverySecondRetrace) {
    tivra_test::ConfigFolder config;
    run_patched_game();

    std::lock_guard lock(seen().mutex);
    ASSERT_GE(seen().audio_tasks, 3u);
    const uint32_t retraces = seen().retraces_at_last_audio_task;
    // Retraces 1, 3, 5, ... each ask for one frame; a task starts at a retrace after the
    // one that asked, and a few may still be in the making.
    const uint32_t asked = (retraces + 1) / 2;
    EXPECT_LE(seen().audio_tasks, asked);
    EXPECT_GE(seen().audio_tasks + 3, asked);
}

// Standard output of a whole run, in which the game's and the patches' prints land.
std::string printed_by_run(bool (*finished)(), tivra::cartridge::Mode mode = tivra::cartridge::Mode::Game) {
    testing::internal::CaptureStdout();
    run_patched_game(finished, mode);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

bool compute_result_saved() {
    const std::vector<uint8_t> save = tivra_test::file_bytes(tivra::get_save_file_path());
    return save.size() == 512 && std::any_of(save.begin() + 48 * 8, save.begin() + 50 * 8, [](uint8_t b) { return b; });
}

// The boot reads the image's mode byte through the patched cartridge read, without waiting
// on the busy poll, and says so through the game's debug print, which the patch prints: the
// compute image runs its workload.
TEST(PatchedGame, BootReadsTheCartridgeAndPrintsTheGamesDebugOutput) {
    tivra_test::ConfigFolder config;
    const std::string out = printed_by_run(compute_result_saved, tivra::cartridge::Mode::Compute);
    EXPECT_NE(out.find("boot: mode 1 read from cartridge offset 0x34\n"), std::string::npos) << out;
}

constexpr uint32_t scheduler_queue = 0x80315440;
constexpr uint32_t reset_announced_address = 0x8036BF10;
constexpr uint32_t video_black_address = 0x80364AEC;
constexpr uint32_t message_pre_reset = 669;

uint32_t& video_black_at_reset() {
    static uint32_t value = 0;
    return value;
}

// Once frames run, a pre-reset reaches the scheduler; finished when the scheduler handled it.
bool reset_handled() {
    static bool sent = false;
    if (!sent && enough_tasks()) {
        sorvane::enqueue_external_message_from_host(scheduler_queue, message_pre_reset, false, false);
        sent = true;
    }
    std::lock_guard lock(seen().mutex);
    if (!sent || word_at(seen().rdram, reset_announced_address) != 1) {
        return false;
    }
    video_black_at_reset() = word_at(seen().rdram, video_black_address);
    return true;
}

// A pre-reset blanks the picture through the game's video black, announces the reset and
// unfreezes the display processor, printing its status before and after.
TEST(PatchedGame, PreResetBlanksTheVideoAndUnfreezesTheDisplayProcessor) {
    tivra_test::ConfigFolder config;
    const std::string out = printed_by_run(reset_handled);

    EXPECT_EQ(video_black_at_reset(), 1u);
    // The status before and after the display processor's release, two lines of their own.
    std::vector<std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    const auto hex = [](const std::string& line) {
        return !line.empty() && line.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    size_t at = lines.size();
    for (size_t i = 1; i < lines.size(); i++) {
        if (hex(lines[i - 1]) && hex(lines[i])) {
            at = i - 1;
        }
    }
    ASSERT_LT(at, lines.size()) << out;
    const unsigned before = static_cast<unsigned>(std::stoul(lines[at], nullptr, 16));
    const unsigned after = static_cast<unsigned>(std::stoul(lines[at + 1], nullptr, 16));
    EXPECT_EQ(before & ~2u, after);
    EXPECT_EQ(after & 2u, 0u);
}

constexpr int32_t full_volume = 0x6000;
constexpr size_t gains_before_change = 4;
constexpr size_t gains_after_change = 10;

size_t& gains_at_change() {
    static size_t at = 0;
    return at;
}

// A few frames at the first option, then the option goes to 100 for ten frames more.
bool music_option_changed() {
    std::lock_guard lock(seen().mutex);
    const size_t gains = seen().audio_gains.size();
    if (gains_at_change() == 0 && gains >= gains_before_change) {
        gains_at_change() = gains;
        patch_test::music_option = 100;
    }
    return gains_at_change() != 0 && gains >= gains_at_change() + gains_after_change;
}

// The tune is mixed at the music volume the option gives from the first frame on, without a
// fade; a change of the option is faded in, one step of 7.5 % per audio frame.
TEST(PatchedGame, MusicFollowsTheVolumeOptionAndFadesToItsChange) {
    tivra_test::ConfigFolder config;
    patch_test::music_option = 50;
    run_patched_game(music_option_changed);

    std::lock_guard lock(seen().mutex);
    const std::vector<int32_t>& gains = seen().audio_gains;
    ASSERT_GE(gains.size(), gains_at_change() + gains_after_change);
    for (size_t i = 0; i < gains_at_change(); i++) {
        EXPECT_EQ(gains[i], full_volume / 2) << i;
    }
    size_t steps = 0;
    for (size_t i = gains_at_change(); i < gains.size(); i++) {
        const int32_t step = static_cast<int32_t>(gains[i - 1] + (full_volume - gains[i - 1]) * 0.075);
        if (gains[i] == step) {
            steps++;
        } else {
            EXPECT_EQ(steps, 0u) << "the fade stopped at frame " << i;
            EXPECT_EQ(gains[i], full_volume / 2) << i;
        }
    }
    EXPECT_GE(steps, gains_after_change - 3);
}

constexpr uint32_t audio_frame_minimum_address = 0x8036A8B8;
constexpr uint32_t audio_command_count_address = 0x8036A8C4;
constexpr uint32_t max_audio_commands = 2750;

struct OverflowRun {
    int phase = 0;
    uint32_t tasks_at_overflow = 0;
    uint32_t tasks_after_overflow = 0;
    uint32_t retraces_at_overflow = 0;
    uint32_t minimum = 0;
};

OverflowRun& overflow_run() {
    static OverflowRun run;
    return run;
}

// Frames run; then frames too long for the command list are asked for a while; then the
// usual frames again.
bool overflow_passed() {
    std::lock_guard lock(seen().mutex);
    OverflowRun& run = overflow_run();
    const uint32_t retraces = seen().rdram != nullptr ? word_at(seen().rdram, audio_parity_address) : 0;
    if (run.phase == 0 && seen().audio_tasks >= 3) {
        run.minimum = word_at(seen().rdram, audio_frame_minimum_address);
        set_word_at(seen().rdram, audio_frame_minimum_address, 48000);
        run.tasks_at_overflow = seen().audio_tasks;
        run.retraces_at_overflow = retraces;
        run.phase = 1;
    } else if (run.phase == 1 && retraces >= run.retraces_at_overflow + 12 &&
               word_at(seen().rdram, audio_command_count_address) > max_audio_commands) {
        run.tasks_after_overflow = seen().audio_tasks;
        set_word_at(seen().rdram, audio_frame_minimum_address, run.minimum);
        run.phase = 2;
    }
    return run.phase == 2 && seen().audio_tasks >= run.tasks_after_overflow + 2;
}

// An audio frame whose commands overrun the command list never reaches the RSP: it is
// reported, goes out empty and is completed at once, and the audio thread goes on.
TEST(PatchedGame, AnAudioFrameOverrunningItsCommandListNeverRuns) {
    tivra_test::ConfigFolder config;
    const std::string out = printed_by_run(overflow_passed);

    EXPECT_NE(out.find(" --- ASSERTION FAULT - cmdLen <= MAX_RSP_CMDS - "), std::string::npos) << out;
    EXPECT_NE(out.find("WARNING: empty audio task received!\n"), std::string::npos) << out;
    // A frame built before the change may still run; none built after it.
    EXPECT_LE(overflow_run().tasks_after_overflow, overflow_run().tasks_at_overflow + 1);
}

constexpr uint32_t timed_entries = 6;
constexpr uint32_t best_time_results_address = 0x803A0000;
constexpr uint32_t time_table_at_load_address = 0x803A0010;
constexpr uint32_t load_result_address = 0x80364AE0;
constexpr uint32_t loaded_sum_address = 0x80364AE4;
const std::vector<uint8_t> save_stamp{0x87, 0x56, 0x9A, 0xB6, 0xCD, 0x07, 0x6A, 0xEC};

// What loading the record at start answered and the record's byte sum then, and whether
// the game saved since, with the save file as it was then.
struct SaveRun {
    uint32_t load_result = 0;
    uint32_t loaded_sum = 0;
    uint32_t best_time_results[timed_entries / 2] = {};
    uint16_t time_table[timed_entries] = {};
    std::vector<uint8_t> save;
};

SaveRun& save_run() {
    static SaveRun run;
    return run;
}

// Finished once the game saved its record (it starts "TSK1") and the stamp.
bool game_saved() {
    std::vector<uint8_t> save = tivra_test::file_bytes(tivra::get_save_file_path());
    if (save.size() != 512 || std::string(save.begin(), save.begin() + 4) != "TSK1" ||
        !std::equal(save_stamp.begin(), save_stamp.end(), save.begin() + 63 * 8)) {
        return false;
    }
    std::lock_guard lock(seen().mutex);
    save_run().load_result = word_at(seen().rdram, load_result_address);
    save_run().loaded_sum = word_at(seen().rdram, loaded_sum_address);
    for (uint32_t pair = 0; pair < timed_entries / 2; pair++) {
        save_run().best_time_results[pair] = word_at(seen().rdram, best_time_results_address + 4 * pair);
        const uint32_t slots = word_at(seen().rdram, time_table_at_load_address + 4 * pair);
        save_run().time_table[2 * pair] = static_cast<uint16_t>(slots >> 16);
        save_run().time_table[2 * pair + 1] = static_cast<uint16_t>(slots);
    }
    save_run().save = std::move(save);
    return true;
}

std::filesystem::path save_file_path() { return tivra::get_config_path() / "saves" / (std::string(game_id) + ".bin"); }

void write_save_file(const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(save_file_path().parent_path());
    std::ofstream(save_file_path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
}

void put_u16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value);
}

// A stored save is loaded at start through the record patch, which leaves out the game's
// own record check (the stored record lacks the game's signature), and the best times of
// the entries marked done come into the time table; the game's later save reaches the save
// file through the patches, best times included.
TEST(PatchedGame, SavedRecordAndBestTimesAreLoadedFromTheSaveFileAndSavedBack) {
    tivra_test::ConfigFolder config;
    std::vector<uint8_t> stored(512, 0);
    for (uint32_t i = 0; i < 256; i++) {
        stored[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    // Entries 0-3 done (status 1-5), 4 not done, 5 past the last status; the index bytes
    // are those of the game's own record.
    const uint8_t statuses[timed_entries] = {1, 5, 1, 2, 0, 6};
    for (uint32_t n = 0; n < timed_entries; n++) {
        stored[0x18 + n] = statuses[n];
        stored[0x92 + n] = static_cast<uint8_t>((0x92 + n) ^ 0x5A);
        put_u16(stored, 32 * 8 + 4 * n, 2000 + n);
        put_u16(stored, 32 * 8 + 4 * n + 2, (2000 + n) ^ (n == 3 ? 0x1234 : 0x55AA));
    }
    uint32_t stored_sum = 0;
    for (uint32_t i = 0; i < 256; i++) {
        stored_sum += stored[i];
    }
    std::copy(save_stamp.begin(), save_stamp.end(), stored.begin() + 63 * 8);
    write_save_file(stored);
    run_patched_game(game_saved);

    EXPECT_EQ(save_run().load_result, 0u);
    EXPECT_EQ(save_run().loaded_sum, stored_sum);
    // Pairs (0, 1), (2, 3) with entry 3's check broken, (4, 5) with neither done.
    EXPECT_EQ(save_run().best_time_results[0], 0u);
    EXPECT_EQ(save_run().best_time_results[1], 0x6E382u);
    EXPECT_EQ(save_run().best_time_results[2], 0u);
    // The game maps entry n to time slot 5 - n.
    const uint16_t expected_table[timed_entries] = {0, 0, 2003, 2002, 2001, 2000};
    for (uint32_t slot = 0; slot < timed_entries; slot++) {
        EXPECT_EQ(save_run().time_table[slot], expected_table[slot]) << slot;
    }

    const std::vector<uint8_t>& save = save_run().save;
    ASSERT_EQ(save.size(), 512u);
    for (uint32_t i = 4; i < 252; i++) {
        ASSERT_EQ(save[i], static_cast<uint8_t>(i ^ 0x5A)) << i;
    }
    // Entry n two to a block from block 32: entry 5 in block 34 at bytes 4-7.
    for (uint32_t n = 0; n < timed_entries; n++) {
        const uint32_t time = 1000 + 111 * n;
        const size_t at = (32 + n / 2) * 8 + 4 * (n % 2);
        EXPECT_EQ(uint32_t{save[at]} << 8 | save[at + 1], time) << n;
        EXPECT_EQ(uint32_t{save[at + 2]} << 8 | save[at + 3], time ^ 0x55AA) << n;
    }
}

// A save without the stamp answers the mismatch code and hands nothing over: the record
// keeps what memory held.
TEST(PatchedGame, SaveWithoutTheStampLeavesTheRecordUntouched) {
    tivra_test::ConfigFolder config;
    std::vector<uint8_t> unstamped(512, 0);
    std::fill(unstamped.begin(), unstamped.begin() + 256, 0xAB);
    write_save_file(unstamped);
    run_patched_game(game_saved);

    EXPECT_EQ(save_run().load_result, 0x6E382u);
    EXPECT_EQ(save_run().loaded_sum, 0u);
}

} // namespace
