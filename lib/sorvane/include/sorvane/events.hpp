// The three event threads that stand in for the console's video interface and RSP: the
// "VI Thread" ticks at 60 Hz, the "Gfx Thread" owns the renderer context and serves graphics
// actions, the "SP Task Thread" runs the other RSP tasks through the host's callback.
#pragma once

#include "sorvane/os_task.hpp"
#include "sorvane/renderer_context.hpp"

#include <array>
#include <cstdint>
#include <variant>

namespace sorvane {

inline constexpr uint32_t vi_register_count = 14;
using ViRegisters = std::array<uint32_t, vi_register_count>;

// Indices into the VI register block, in the console's register order.
namespace vi_register {
inline constexpr uint32_t status = 0, origin = 1, width = 2, interrupt = 3, current = 4, burst = 5,
                          v_sync = 6, h_sync = 7, leap = 8, h_start = 9, v_start = 10, v_burst = 11,
                          x_scale = 12, y_scale = 13;
}

// Event kinds the game can register a message for.
namespace event_kind {
inline constexpr uint32_t sp_task = 4, controller = 5, audio = 6, gfx_done = 9;
}

inline constexpr uint32_t vi_flag_black = 0x20;
inline constexpr uint32_t vi_flag_repeat_line = 0x40;

inline constexpr uint32_t dummy_framebuffer_0 = 0x80700000u;
inline constexpr uint32_t dummy_framebuffer_1 = 0x80725800u;

struct SpTaskAction {
    OSTask task;
    bool send_gfx_done;
};
struct ScreenUpdateAction {
    ViRegisters registers;
};
struct UpdateConfigAction {};
struct DummyWorkloadAction {
    uint32_t framebuffer;
};
using GfxAction = std::variant<SpTaskAction, ScreenUpdateAction, UpdateConfigAction, DummyWorkloadAction>;

// The video state the game sets; the VI thread latches the pending state every tick.
struct ViState {
    const uint32_t* mode = nullptr; // 20 words of a video-mode record, null until set
    uint32_t framebuffer = 0;
    uint32_t vi_queue = 0;
    uint32_t vi_message = 0;
    uint32_t flags = 0;
    uint32_t control = 0;
    int32_t tick_interval = 1;
};

// The VI registers that the state shows.
void latch_vi_registers(const ViState& state, ViRegisters& registers);

void set_event_message(uint32_t kind, uint32_t queue, uint32_t message);
void set_vi_event(uint32_t queue, uint32_t message, int32_t tick_interval);
void set_next_framebuffer(uint32_t framebuffer);
void set_video_mode(uint8_t* rdram, uint32_t mode);
void set_video_special_features(uint32_t request);
void set_video_black(bool black);
void set_video_repeat_line(bool repeat_line);
uint32_t get_next_framebuffer();
uint32_t get_current_framebuffer();
void set_video_scale(float scale);
// The published block, written by the graphics thread before each screen update.
const uint32_t* get_vi_register_block();
// Changes on every VI tick.
uint64_t get_vi_tick_number();
// Yields the calling console thread's host thread until the VI tick number changes.
void wait_for_vi_tick();

void submit_rsp_task(uint8_t* rdram, uint32_t task, bool send_gfx_done);
void send_sp_task_event();
void send_gfx_done_event();
void send_controller_event();

void add_display_list_message(uint32_t queue, uint32_t message, uint32_t display_list, uint32_t phase);
void send_display_list_messages(uint32_t display_list, uint32_t phase);

// Posts an action for the graphics thread, served in posting order.
void post_gfx_action(GfxAction action);

// Starts the graphics and SP task threads, waits until they are set up, then starts the
// VI thread. Reports a renderer failure and raises std::runtime_error.
void init_events(uint8_t* rdram, renderer::WindowHandle window);
// Joins the graphics thread, then the VI thread, then ends and joins the SP task thread.
// Called once the exit flag is set and the renderer released.
void join_event_threads();

int32_t get_target_framerate(int32_t original);
uint32_t get_display_framerate();
float get_resolution_scale();
uint32_t virtual_to_physical(uint32_t address);

} // namespace sorvane
