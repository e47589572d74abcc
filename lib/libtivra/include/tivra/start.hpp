// The runtime's start: brings up the OS emulation, the window, the mods folder and the
// emulated memory, starts the game-start thread, serves the window on the calling thread
// until a quit is requested, then shuts everything down in order.
#pragma once

#include "sorvane/callbacks.hpp"
#include "sorvane/message_queue.hpp"
#include "sorvane/renderer_context.hpp"
#include "tivra.h"
#include "tivra/rsp.hpp"
#include "tivra/version.hpp"

#include <cstdint>

namespace tivra {

// Each may be null.
struct WindowCallbacks {
    void* (*prepare_window_system)() = nullptr;
    sorvane::renderer::WindowHandle (*create_window)(void* window_system) = nullptr;
    void (*handle_window_events)(void* window_system) = nullptr;
};

struct StartParameters {
    int32_t argc = 0;
    const char* const* argv = nullptr; // entry 0 is skipped
    Version project_version;
    // {null, 0xFFFFFFFF}: the runtime creates the window through `window_callbacks`.
    sorvane::renderer::WindowHandle window_handle;
    rsp::MicrocodeLookup microcode_lookup = nullptr;
    sorvane::renderer::RendererCallbacks renderer_callbacks;
    sorvane::AudioCallbacks audio_callbacks;
    sorvane::InputCallbacks input_callbacks;
    WindowCallbacks window_callbacks;
    sorvane::EventCallbacks event_callbacks;
    sorvane::ShowErrorFn error_callback = nullptr;
    sorvane::ThreadCallbacks thread_callbacks;
    bool message_requeue_flags[sorvane::message_class_count]{};
};

// Returns after shutdown. A failure to set up the emulated memory is reported and ends
// the program with exit code 1.
void start(const StartParameters& parameters);

// Console addresses of the emulated memory's layout.
inline constexpr uint32_t mod_code_address = 0x81000000u;
inline constexpr uint32_t patch_image_address = 0x80801000u;
inline constexpr uint64_t rdram_reservation_size = 0x100000000ull;
inline constexpr uint32_t rdram_writable_size = 0x20000000u;

// One start attempt on the game-start thread: true when the thread is done.
bool wait_and_run_game(uint8_t* rdram, tivra_context* ctx);
// Places the game's first code segment and what the console's boot code leaves in memory.
void load_boot_segment(uint8_t* rdram, tivra_context* ctx, uint32_t entry_address);

} // namespace tivra

// v0 = 0x800000, the console's memory size.
TIVRA_FUNC void osGetMemSize_tivra(uint8_t* rdram, tivra_context* ctx);
