/*
 * Connects the sorvane runtime to this library's game state by handing it functions for game
 * start, exit requests, running thread functions, and waiting on the renderer release semaphore.
 * start calls this before sorvane::preinit.
 */
#include "tivra/os_hooks.hpp"

#include "sorvane/runtime_hooks.hpp"
#include "tivra/game_status.hpp"

namespace tivra {

void register_os_runtime_hooks() {
    sorvane::RuntimeHooks hooks;
    hooks.is_game_started = is_game_started;
    hooks.exit_requested = [] { return exit_requested.load(); };
    hooks.run_thread_function = run_thread_function;
    // Blocks until the semaphore is released, which start does after exit is requested.
    hooks.wait_renderer_release = [] { renderer_release_semaphore.acquire(); };
    sorvane::set_runtime_hooks(hooks);
}

} // namespace tivra
