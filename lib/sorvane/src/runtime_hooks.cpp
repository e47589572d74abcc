/*
 * Forwards four runtime queries and actions to hooks copied in once by set_runtime_hooks. A hook
 * left null makes its query return false and its action do nothing. With no run_thread_function
 * hook, a console thread's body returns at once, as if the game function had ended.
 */
#include "sorvane/runtime_hooks.hpp"

namespace sorvane {

namespace {
// Written once before the emulation's threads exist, read afterwards.
RuntimeHooks runtime_hooks;
} // namespace

void set_runtime_hooks(const RuntimeHooks& hooks) {
    runtime_hooks = hooks;
}

bool game_started() {
    return runtime_hooks.is_game_started != nullptr && runtime_hooks.is_game_started();
}

bool exit_requested() {
    return runtime_hooks.exit_requested != nullptr && runtime_hooks.exit_requested();
}

void run_thread_function(uint8_t* rdram, uint32_t entry, uint32_t sp, uint32_t arg) {
    if (runtime_hooks.run_thread_function != nullptr) {
        runtime_hooks.run_thread_function(rdram, entry, sp, arg);
    }
}

void wait_renderer_release() {
    if (runtime_hooks.wait_renderer_release != nullptr) {
        runtime_hooks.wait_renderer_release();
    }
}

} // namespace sorvane
