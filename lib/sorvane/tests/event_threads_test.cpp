/*
 * Tests the graphics, SP task and VI event threads and the full service start and stop, driving
 * them through a fake renderer and a ManualClock the test advances by hand. Messages the threads
 * post reach a 16-entry game queue that next_message drains. The VI callback releases vi_ticks
 * once per tick, so tests can wait for ticks. TearDown requests exit and releases the renderer and
 * clock before joining, so threads blocked on either can return.
 */
#include "fakes/emulated_memory.hpp"
#include "fakes/fake_renderer.hpp"
#include "fakes/fake_runtime.hpp"
#include "fakes/manual_clock.hpp"
#include "sorvane/callbacks.hpp"
#include "sorvane/guest_memory.hpp"
#include "sorvane/message_queue.hpp"
#include "sorvane/services.hpp"
#include "sorvane/threads.hpp"
#include "sorvane/timers.hpp"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <semaphore>
#include <stdexcept>

namespace sorvane::testing {
namespace {

using ::testing::ElementsAre;

constexpr uint32_t queue = 0x80020000u;
constexpr uint32_t out = 0x80040000u;
constexpr uint32_t graphics_task = 0x80070008u;
constexpr uint32_t audio_task = 0x80070108u;
constexpr uint32_t display_list = 0x80123450u;
constexpr int64_t vi_period_ns = 17000000;

// Released by the VI callback once per tick. SetUp drains it so counts left by an earlier test do
// not satisfy this test's waits.
std::counting_semaphore<> vi_ticks{0};
std::vector<uint32_t> rsp_task_types;

// The event threads with a fake renderer; the VI thread on a clock the test moves.
class EventThreads : public ::testing::Test {
protected:
    void SetUp() override {
        const bool flags[message_class_count] = {true, true, true, false, false, false, true};
        set_requeue_flags(flags);
        install_fake_runtime();
        set_clock(&clock_);
        set_is_game_thread(true);
        mesg_queue_init(rdram(), queue, 0x80030000u, 16);
        while (vi_ticks.try_acquire()) {
        }
    }

    void TearDown() override {
        set_fake_exit_requested(true);
        release_fake_renderer();
        clock_.release();
        join_event_threads();
        set_clock(nullptr);
        set_is_game_thread(false);
        clear_external_messages();
    }

    FakeRenderer& start(FakeRendererSetup setup = {}) {
        RspCallbacks rsp;
        // Records every task type that reaches the callback and accepts only audio tasks; the
        // graphics test expects this list to stay empty.
        rsp.run_task = [](uint8_t*, const OSTask* task) {
            rsp_task_types.push_back(task->type);
            return task->type == task_type_audio;
        };
        EventCallbacks events;
        events.vi_callback = [] { vi_ticks.release(); };
        preinit(rsp, {}, {}, {}, {}, events, {}, {});
        FakeRenderer& renderer = install_fake_renderer(setup);
        init_events(rdram(), renderer::WindowHandle{});
        return renderer;
    }

    // The next message the event threads post, delivered into the game's queue.
    uint32_t next_message() {
        // An empty queue means the message has not been delivered yet, so this waits for the
        // external delivery before receiving.
        if (load_word(rdram(), queue + mesg_queue_field::valid_count) == 0) {
            wait_for_external_message(rdram());
        }
        EXPECT_EQ(mesg_queue_recv(rdram(), queue, out, 0), 0);
        return load_word(rdram(), out);
    }

    // Puts the flags word 8 bytes before the task, the type at the task address and the display
    // list at +0x30.
    void write_task(uint32_t address, uint32_t type, uint32_t flags_word) {
        store_word(rdram(), address - 8, flags_word);
        store_word(rdram(), address, type);
        store_word(rdram(), address + 0x30, display_list);
    }

    uint8_t* rdram() { return memory_.rdram(); }

    ManualClock clock_;

private:
    EmulatedMemory memory_;
};

TEST_F(EventThreads, GraphicsTaskRunsOnTheGraphicsThreadWithItsMessagesInPhaseOrder) {
    FakeRenderer& renderer = start();
    set_event_message(event_kind::sp_task, queue, 4);
    set_event_message(event_kind::gfx_done, queue, 9);
    // Added out of phase order, with one message (30) for a different list. Messages come back by
    // phase around the SP task (4) and gfx-done (9) messages, and 30 never arrives.
    add_display_list_message(queue, 22, display_list, 2);
    add_display_list_message(queue, 20, display_list, 0);
    add_display_list_message(queue, 21, display_list, 1);
    add_display_list_message(queue, 30, 0x80999990u, 0);
    write_task(graphics_task, task_type_graphics, 0);
    submit_rsp_task(rdram(), graphics_task, true);
    std::vector<uint32_t> messages;
    for (int i = 0; i < 5; i++) {
        messages.push_back(next_message());
    }
    EXPECT_THAT(messages, ElementsAre(20u, 4u, 9u, 21u, 22u));
    EXPECT_EQ(renderer.count("send_dl 80123450"), 1u);
    EXPECT_TRUE(rsp_task_types.empty());
}

TEST_F(EventThreads, OtherTasksRunThroughTheRspCallbackOnTheSpTaskThread) {
    start();
    set_event_message(event_kind::sp_task, queue, 4);
    write_task(audio_task, task_type_audio, 0);
    submit_rsp_task(rdram(), audio_task, false);
    EXPECT_EQ(next_message(), 4u);
    EXPECT_THAT(rsp_task_types, ElementsAre(task_type_audio));
}

TEST_F(EventThreads, VideoTicksFeedDummyFramesThenScreenUpdatesWithTheLatchedRegisters) {
    FakeRenderer& renderer = start();
    // The first tick comes at clock time 0; the second needs the clock advanced by one VI period.
    vi_ticks.acquire();
    clock_.advance(vi_period_ns);
    vi_ticks.acquire();
    renderer.wait_for("update_screen", 2);
    // Dummy workloads alternate between the two dummy framebuffers, and each is followed by a
    // screen update.
    EXPECT_THAT(renderer.calls(), ElementsAre("dummy 80700000", "update_screen", "dummy 80725800", "update_screen"));
    // The second update shows the built-in mode latched at the first tick.
    const ViRegisters shown = renderer.last_screen_registers();
    EXPECT_EQ(shown[vi_register::status], 0x311Eu);
    // 0x280 is word 10 of the built-in mode, the field origin added to the physical framebuffer.
    EXPECT_EQ(shown[vi_register::origin], 0x00700000u + 0x280u);
    EXPECT_EQ(shown[vi_register::width], 0x140u);
    EXPECT_EQ(get_display_framerate(), 144u);
    EXPECT_EQ(get_resolution_scale(), 2.0f);
    EXPECT_EQ(get_vi_tick_number(), 2u);
}

TEST_F(EventThreads, StartedGameReceivesVideoMessagesOnTicks) {
    // Only the control word at offset 4 is written; the rest of the record reads as zero.
    constexpr uint32_t mode = 0x80060000u;
    store_word(rdram(), mode + 4, 0x311E);
    set_video_mode(rdram(), mode);
    // Interval 1, with the count starting at 1, sends the VI message on every tick, including the
    // one at time 0.
    set_vi_event(queue, 60, 1);
    set_fake_game_started(true);
    start();
    EXPECT_EQ(next_message(), 60u);
    clock_.advance(vi_period_ns);
    EXPECT_EQ(next_message(), 60u);
}

TEST_F(EventThreads, ConfigurationChangesReachTheRendererOnlyWhenTheyDiffer) {
    FakeRenderer& renderer = start();
    renderer::GraphicsConfig config;
    // Sending the same configuration twice gives one changed and one same update. Option 2 makes
    // the target 120 whatever rate is passed, while option 0 hands the passed rate back.
    config.rr_option = 2;
    config.rr_manual_value = 120;
    renderer::set_graphics_config(config);
    renderer::set_graphics_config(config);
    renderer.wait_for("update_config", 2);
    EXPECT_EQ(renderer.count("update_config changed"), 1u);
    EXPECT_EQ(renderer.count("update_config same"), 1u);
    EXPECT_EQ(get_target_framerate(30), 120);
    config.rr_option = 0;
    renderer::set_graphics_config(config);
    EXPECT_EQ(get_target_framerate(30), 30);
}

TEST_F(EventThreads, ShutdownWaitsForTheRendererReleaseThenShutsTheContextDown) {
    FakeRenderer& renderer = start();
    set_fake_exit_requested(true);
    clock_.release();
    release_fake_renderer();
    join_event_threads();
    EXPECT_EQ(renderer.calls().back(), "shutdown");
}

// Host threads of this process that carry one of the emulation's names.
size_t emulation_thread_count() {
    size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        for (const char* prefix : {"Gfx Thread", "SP Task Thread", "VI Thread", "Timer Thread", "Cleanup Thread",
                                   "Game Thread "}) {
            count += name.starts_with(prefix) ? 1 : 0;
        }
    }
    return count;
}

std::binary_semaphore console_threads_ready{0};

TEST_F(EventThreads, StoppingTheServicesJoinsEveryHostThreadTheyStarted) {
    RspCallbacks rsp;
    preinit(rsp, {}, {}, {}, {}, {}, {}, {});
    install_fake_renderer();
    start_emulation_services(rdram(), renderer::WindowHandle{});
    constexpr uint32_t timer = 0x80050000u;
    // A timer set 1000 ms out leaves the timer thread waiting on it when the services stop.
    set_timer(rdram(), timer, 1000 * ticks_per_millisecond, 0, queue, 1);
    register_fake_function(0x80100000u, [](uint8_t* memory, tivra_context*) {
        // Leaves a second console thread waiting on the run queue, then idles.
        create_thread(memory, 0x80010100u, 2, 0x80100100u, 0, 0x80201000u, 1);
        start_thread(memory, 0x80010100u);
        console_threads_ready.release();
        run_idle_loop(memory);
    });
    register_fake_function(0x80100100u, [](uint8_t*, tivra_context*) {});
    create_thread(rdram(), 0x80010000u, 1, 0x80100000u, 0, 0x80200000u, 5);
    start_thread(rdram(), 0x80010000u);
    console_threads_ready.acquire();
    // Graphics, SP task, VI, timer, clean-up and two console threads, once all named themselves.
    while (emulation_thread_count() < 7) {
        std::this_thread::yield();
    }

    set_fake_exit_requested(true);
    clock_.release();
    release_fake_renderer();
    stop_emulation_services();
    EXPECT_EQ(emulation_thread_count(), 0u);
}

std::string shown_error;

TEST_F(EventThreads, RendererStartFailuresAreReportedAndRaised) {
    ErrorCallbacks errors;
    errors.show_error = [](const char* message) { shown_error = message; };
    struct Case {
        uint32_t result;
        uint32_t api;
        const char* text;
    };
    // Appended only for results 3 and above, as the expected text below does.
    const std::string update = "\nPlease make sure your GPU drivers and your OS are up to date.";
    // Result 9 has no text, so nothing is shown, yet init_events still throws.
    for (const Case& c : {
             Case{1, 2, "Failed to load dynamic libraries. Make sure the DLLs are next to the tivra executable."},
             Case{2, 1, "D3D12 is not supported on this platform. Please select a different graphics API."},
             Case{3, 2, "Unable to initialize Vulkan."},
             Case{4, 7, "Unable to find compatible graphics device."},
             Case{9, 2, ""},
         }) {
        shown_error.clear();
        preinit({}, {}, {}, {}, {}, {}, errors, {});
        install_fake_renderer(FakeRendererSetup{false, c.result, c.api});
        try {
            init_events(rdram(), renderer::WindowHandle{});
            ADD_FAILURE() << "no exception for result " << c.result;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Failed to initialize the renderer");
        }
        const std::string expected =
            c.text[0] == '\0' ? "" : std::string("An error has been encountered on startup: ") + c.text +
                                         (c.result >= 3 ? update : "");
        EXPECT_EQ(shown_error, expected) << "result " << c.result;
        // Joins whatever init_events started before the next case reinstalls the renderer.
        join_event_threads();
    }
}

TEST(GraphicsApiNames, BuiltInNamesWithoutACallback) {
    EXPECT_EQ(renderer::get_graphics_api_name(0), "Auto");
    EXPECT_EQ(renderer::get_graphics_api_name(2), "Vulkan");
    EXPECT_EQ(renderer::get_graphics_api_name(3), "Metal");
    // Any id without a built-in name gives the fallback text.
    EXPECT_EQ(renderer::get_graphics_api_name(7), "[Unknown graphics API]");
}

class EventThreadsDeathTest : public EventThreads {};

// Type 3 is neither graphics nor audio, so the callback returns false and the SP task thread ends
// the process. The sleep keeps the child alive until it does.
TEST_F(EventThreadsDeathTest, ATaskWithoutMicrocodeEndsTheProgram) {
    // The threadsafe style re-runs the test binary for the child, as these tests start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start();
            write_task(audio_task, 3, 0);
            submit_rsp_task(rdram(), audio_task, false);
            std::this_thread::sleep_for(std::chrono::seconds(30));
        },
        ::testing::ExitedWithCode(1),
        "Failed to execute task type: 3\nExiting with exit status '1'. Function task_thread_func");
}

TEST_F(EventThreadsDeathTest, AMissingRendererFactoryEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            renderer::set_callbacks({});
            init_events(rdram(), renderer::WindowHandle{});
        },
        ::testing::ExitedWithCode(1),
        "\\[Error\\] The mandatory render callback `create_render_context` was not registered\n"
        "Exiting with exit status '1'. Function create_render_context");
}

// Where init_events throws, start_emulation_services instead ends the process with status 1 after
// showing the error.
TEST_F(EventThreadsDeathTest, ServicesStartEndsTheProgramAfterARendererFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_fake_renderer(FakeRendererSetup{false, 4, 2});
            start_emulation_services(rdram(), renderer::WindowHandle{});
        },
        ::testing::ExitedWithCode(1),
        "Unable to find compatible graphics device.*Failed to initialize the renderer\nExiting with exit status '1'");
}

} // namespace
} // namespace sorvane::testing
