// The host's callback sets, handed over once before start. A null pointer means "not
// registered"; every caller tests for it.
#pragma once

#include "sorvane/error.hpp"
#include "sorvane/os_task.hpp"
#include "sorvane/renderer_context.hpp"

#include <cstdint>
#include <string>

namespace sorvane {

struct RspCallbacks {
    void (*init)() = nullptr;
    // False when there is no microcode for the task's type.
    bool (*run_task)(uint8_t* rdram, const OSTask* task) = nullptr;
};

struct AudioCallbacks {
    void (*queue_samples)(int16_t* samples, uint32_t sample_count) = nullptr;
    uint32_t (*get_frames_remaining)() = nullptr;
    void (*set_frequency)(uint32_t hz) = nullptr;
};

struct InputCallbacks {
    void (*poll_input)() = nullptr;
    // Stick x and y in -1..1; false when the controller gives no data.
    bool (*get_input)(int controller, uint16_t* buttons, float* x, float* y) = nullptr;
    void (*set_rumble)(int controller, bool on) = nullptr;
    // Low 32 bits the device type (0 none, 1 standard controller), high 32 bits the
    // accessory (0 none, 1 rumble).
    uint64_t (*get_connected_device_info)(int controller) = nullptr;
};

struct WindowCallbacks {
    void* (*create_gfx)() = nullptr;
    renderer::WindowHandle (*create_window)(void* gfx_data) = nullptr;
    void (*update_gfx)(void* gfx_data) = nullptr;
};

struct EventCallbacks {
    void (*vi_callback)() = nullptr;
    void (*gfx_init_callback)() = nullptr;
};

struct ErrorCallbacks {
    ShowErrorFn show_error = nullptr;
};

struct ThreadCallbacks {
    std::string (*get_game_thread_name)(const void* thread_record) = nullptr;
};

// Stores every set but the window set, which the runtime's start uses itself.
void preinit(const RspCallbacks& rsp, const renderer::RendererCallbacks& renderer,
             const AudioCallbacks& audio, const InputCallbacks& input, const WindowCallbacks& gfx,
             const EventCallbacks& events, const ErrorCallbacks& error_handling,
             const ThreadCallbacks& threads);

const RspCallbacks& rsp_callbacks();
const AudioCallbacks& audio_callbacks();
const InputCallbacks& input_callbacks();
const EventCallbacks& events_callbacks();
const ThreadCallbacks& threads_callbacks();

} // namespace sorvane
