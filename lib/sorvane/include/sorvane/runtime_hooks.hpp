// What the OS emulation asks of the translated-code runtime: whether a game runs, whether
// the program is quitting, how a console thread's entry function is entered, and when the
// renderer may be shut down. The runtime registers these once before the services start;
// the emulation library cannot link the runtime, which builds on it.
#pragma once

#include <cstdint>

namespace sorvane {

struct RuntimeHooks {
    bool (*is_game_started)() = nullptr;
    bool (*exit_requested)() = nullptr;
    // Builds a fresh register context (sp, a0) and calls the entry function through the
    // function lookup, on the calling console thread's host thread.
    void (*run_thread_function)(uint8_t* rdram, uint32_t entry, uint32_t sp, uint32_t arg) = nullptr;
    // Blocks until the main thread releases the renderer at shutdown.
    void (*wait_renderer_release)() = nullptr;
};

void set_runtime_hooks(const RuntimeHooks& hooks);

// Unregistered hooks answer "no game", "not quitting" and "released at once".
bool game_started();
bool exit_requested();
void run_thread_function(uint8_t* rdram, uint32_t entry, uint32_t sp, uint32_t arg);
void wait_renderer_release();

} // namespace sorvane
