// The "Gfx Thread", "SP Task Thread" and "VI Thread": their start, bodies and shutdown.
#include "blocking_fifo.hpp"
#include "event_state.hpp"
#include "guarded_thread.hpp"
#include "sorvane/callbacks.hpp"
#include "sorvane/clock.hpp"
#include "sorvane/error.hpp"
#include "sorvane/guest_memory.hpp"
#include "sorvane/runtime_hooks.hpp"
#include "sorvane/semaphore.hpp"
#include "sorvane/threads.hpp"
#include "thread_record.hpp"

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace sorvane {

namespace {

// Host thread levels passed to set_native_thread_priority, which accepts 0 to 4.
constexpr uint32_t gfx_thread_level = 1;
constexpr uint32_t sp_task_thread_level = 1;
constexpr uint32_t vi_thread_level = 4;
constexpr int64_t gfx_poll_ns = 1000000;
constexpr uint64_t nanoseconds_per_second = 1000000000;
constexpr uint64_t vi_rate = 60;
// A deadline this far off (or already passed) is replaced by the current time.
constexpr uint64_t vi_resync_ns = 2 * nanoseconds_per_second;

// Graphics work and non-graphics RSP tasks; a null task pointer tells the SP task thread to stop.
BlockingFifo<GfxAction> gfx_actions;
BlockingFifo<const OSTask*> sp_tasks;

std::thread gfx_thread;
std::thread sp_task_thread;
std::thread vi_thread;
// Each thread signals its semaphore once when its start-up is done, so init_events can then read
// setup_result.
moodycamel::LightweightSemaphore gfx_ready;
moodycamel::LightweightSemaphore sp_task_ready;

// Written by the graphics thread and read from other threads.
std::atomic<uint32_t> chosen_api{0};
std::atomic<uint32_t> setup_result{0};
std::atomic<uint32_t> display_framerate{60};
std::atomic<float> resolution_scale{1.0f};

struct GfxActionHandler {
    renderer::RendererContext& context;
    renderer::GraphicsConfig& old_config;

    // Display-list messages of phase 0 go out before the task runs. The SP task event and, when
    // requested, the graphics-done event come before phases 1 and 2.
    void operator()(const SpTaskAction& action) {
        send_display_list_messages(action.task.data_ptr, 0);
        context.send_dl(action);
        send_sp_task_event();
        if (action.send_gfx_done) {
            send_gfx_done_event();
        }
        send_display_list_messages(action.task.data_ptr, 1);
        send_display_list_messages(action.task.data_ptr, 2);
    }

    void operator()(const ScreenUpdateAction& action) {
        // The registers are published first because update_screen presents the frame from the
        // published block.
        publish_vi_registers(action.registers);
        context.update_screen();
        display_framerate.store(context.get_display_framerate());
        resolution_scale.store(context.get_resolution_scale());
    }

    void operator()(const UpdateConfigAction&) {
        renderer::GraphicsConfig new_config = renderer::get_graphics_config();
        // old_config advances only when the renderer applied something, so a rejected change is
        // compared again on the next request.
        if (context.update_config(old_config, new_config)) {
            old_config = new_config;
        }
    }

    void operator()(const DummyWorkloadAction& action) { context.send_dummy_workload(action.framebuffer); }
};

void gfx_thread_func(uint8_t* rdram, renderer::WindowHandle window) {
    set_native_thread_name("Gfx Thread");
    set_native_thread_priority(gfx_thread_level);
    renderer::GraphicsConfig old_config = renderer::get_graphics_config();
    std::unique_ptr<renderer::RendererContext> context =
        renderer::create_render_context(rdram, window, old_config.developer_mode);
    // Stored before the validity check so that a start-up error message can name the API.
    chosen_api.store(context->get_chosen_api());
    if (!context->valid()) {
        // On failure the thread signals and returns without entering its loop; the nonzero
        // setup_result then makes init_events throw.
        setup_result.store(context->get_setup_result());
        gfx_ready.signal();
        return;
    }
    if (events_callbacks().gfx_init_callback != nullptr) {
        events_callbacks().gfx_init_callback();
    }
    if (rsp_callbacks().init != nullptr) {
        rsp_callbacks().init();
    }
    // Signalled only after the host's graphics and RSP init callbacks have run.
    gfx_ready.signal();

    GfxActionHandler handler{*context, old_config};
    while (!exit_requested()) {
        // Wakes at least every millisecond to notice the exit flag.
        if (auto action = gfx_actions.pop_for(steady_clock(), gfx_poll_ns)) {
            std::visit(handler, *action);
        }
    }
    wait_renderer_release();
    context->shutdown();
}

void task_thread_func(uint8_t* rdram) {
    set_native_thread_name("SP Task Thread");
    set_native_thread_priority(sp_task_thread_level);
    sp_task_ready.signal();
    for (;;) {
        const OSTask* task = sp_tasks.pop();
        // This is the null sentinel from join_event_threads; without it, pop would block forever.
        if (task == nullptr) {
            return;
        }
        const auto run_task = rsp_callbacks().run_task;
        // A missing run_task callback or a failed task ends the program with status 1.
        if (run_task == nullptr || !run_task(rdram, task)) {
            std::fprintf(stderr, "Failed to execute task type: %u\n", task->type);
            fatal_exit(__FILE__, __LINE__, "task_thread_func", 1);
        }
        send_sp_task_event();
    }
}

void vi_thread_func() {
    set_native_thread_name("VI Thread");
    set_native_thread_priority(vi_thread_level);
    Clock& time = clock();
    uint64_t tick = 0;
    bool second_dummy_framebuffer = false;
    while (!exit_requested()) {
        // Absolute deadlines on a 1/60 s grid, so the rate does not drift; a late tick is
        // skipped, never caught up.
        int64_t now = time.now();
        // Tick n's deadline in nanoseconds: for tick 1, 1000000 / 60 = 16666, and times 1000 gives
        // 16666000 ns.
        int64_t deadline = static_cast<int64_t>(tick * 1000000 / vi_rate * 1000);
        // The unsigned cast turns a past deadline into a huge value. So a deadline already passed,
        // or one 2 s or more ahead, falls back to now and skips the sleep.
        if (static_cast<uint64_t>(deadline - now) >= vi_resync_ns) {
            deadline = now;
        }
        if (now < deadline) {
            // Rounds up to whole milliseconds: 16.2 ms left gives a 17 ms sleep.
            const int64_t ms = (deadline - now + 999999) / 1000000;
            time.sleep_for(ms * 1000000);
        }
        // The next tick is the first grid point after the current time. At 1.02 s, 60 * 1.02 =
        // 61.2, which truncates to 61; adding 1 gives 62, whose deadline is 1033333000 ns.
        tick = vi_rate * static_cast<uint64_t>(time.now()) / nanoseconds_per_second + 1;
        set_vi_tick_number(tick);
        run_vi_tick(game_started(), second_dummy_framebuffer);
        if (events_callbacks().vi_callback != nullptr) {
            events_callbacks().vi_callback();
        }
    }
}

std::string setup_error_text(uint32_t result) {
    const std::string api = renderer::get_graphics_api_name(chosen_api.load());
    const std::string suffix = "\nPlease make sure your GPU drivers and your OS are up to date.";
    switch (static_cast<renderer::SetupResult>(result)) {
    case renderer::SetupResult::DynamicLibrariesMissing:
        return "Failed to load dynamic libraries. Make sure the DLLs are next to the tivra executable.";
    case renderer::SetupResult::GraphicsApiNotSupported:
        return api + " is not supported on this platform. Please select a different graphics API.";
    case renderer::SetupResult::GraphicsApiFailed: return "Unable to initialize " + api + "." + suffix;
    case renderer::SetupResult::GraphicsDeviceNotFound:
        return "Unable to find compatible graphics device." + suffix;
    // Success and unknown codes give empty text; init_events then skips the report but still
    // throws.
    default: return {};
    }
}

} // namespace

void post_gfx_action(GfxAction action) {
    gfx_actions.push(std::move(action));
}

void submit_rsp_task(uint8_t* rdram, uint32_t task, bool send_gfx_done) {
    const auto* record = reinterpret_cast<const OSTask*>(host_address(rdram, task));
    // Graphics tasks go through the graphics queue, in order with screen updates and config
    // changes. Other tasks pass a pointer into the emulated memory, which the SP task thread reads
    // when it runs the task.
    if (record->type == task_type_graphics) {
        post_gfx_action(SpTaskAction{*record, send_gfx_done});
    } else {
        sp_tasks.push(record);
    }
}

void init_events(uint8_t* rdram, renderer::WindowHandle window) {
    gfx_thread = start_guarded_thread([rdram, window] { gfx_thread_func(rdram, window); });
    sp_task_thread = start_guarded_thread([rdram] { task_thread_func(rdram); });
    // Waits for both threads to finish start-up; the VI thread is started only when the renderer
    // came up.
    gfx_ready.wait();
    sp_task_ready.wait();
    const uint32_t result = setup_result.load();
    if (result == 0) {
        vi_thread = start_guarded_thread(vi_thread_func);
        return;
    }
    const std::string text = setup_error_text(result);
    if (!text.empty()) {
        report_error(("An error has been encountered on startup: " + text).c_str());
    }
    throw std::runtime_error("Failed to initialize the renderer");
}

void join_event_threads() {
    if (gfx_thread.joinable()) {
        gfx_thread.join();
    }
    if (vi_thread.joinable()) {
        vi_thread.join();
    }
    if (sp_task_thread.joinable()) {
        // The graphics and VI threads end on the exit flag. The SP task thread blocks in pop, so
        // it needs the null sentinel.
        sp_tasks.push(nullptr);
        sp_task_thread.join();
    }
    // Work posted after the threads ended has no one left to do it.
    while (gfx_actions.try_pop()) {
    }
    while (sp_tasks.try_pop()) {
    }
}

// rr_option 1 follows the display's rate, 2 uses the manual value (for example, 120 gives 120),
// and any other value keeps the game's own rate.
int32_t get_target_framerate(int32_t original) {
    const renderer::GraphicsConfig config = renderer::get_graphics_config();
    switch (config.rr_option) {
    case 1: return static_cast<int32_t>(display_framerate.load());
    case 2: return config.rr_manual_value;
    default: return original;
    }
}

uint32_t get_display_framerate() {
    return display_framerate.load();
}

float get_resolution_scale() {
    return resolution_scale.load();
}

void wait_for_vi_tick() {
    const uint64_t start = get_vi_tick_number();
    // Yields until the VI thread publishes a new tick. Throwing once console threads are stopping
    // lets a waiting console thread unwind at shutdown.
    while (get_vi_tick_number() == start) {
        if (console_threads_stopping.load()) {
            throw thread_terminated();
        }
        std::this_thread::yield();
    }
}

} // namespace sorvane
