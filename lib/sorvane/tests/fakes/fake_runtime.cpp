/*
 * Stands in for the translated-code runtime by registering hooks that read two atomic flags, block
 * on a semaphore until the renderer is released, and run console-thread entries from a table of
 * functions keyed by address. install_fake_runtime resets both flags before it registers the
 * hooks. A function must be registered before a thread with that entry runs, or run_function
 * throws.
 */
#include "fake_runtime.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <semaphore>
#include <stdexcept>

namespace sorvane::testing {

namespace {

std::atomic<bool> game_started_flag{false};
std::atomic<bool> exit_flag{false};
// Starts at zero, so each wait_renderer_release blocks until release_fake_renderer has been called
// once for it.
std::counting_semaphore<> renderer_release{0};
std::mutex functions_mutex;
std::map<uint32_t, tivra_func_t*> functions;

void run_function(uint8_t* rdram, uint32_t entry, uint32_t sp, uint32_t arg) {
    tivra_func_t* function = nullptr;
    {
        // The lock is held only for the lookup, so the function itself runs without holding up
        // registrations.
        std::lock_guard lock(functions_mutex);
        const auto found = functions.find(entry);
        if (found == functions.end()) {
            throw std::runtime_error("no function at the entry address");
        }
        function = found->second;
    }
    tivra_context context{};
    // The 32-bit stack pointer and argument are sign-extended to 64 bits: sp 0x80100000 becomes
    // 0xFFFFFFFF80100000 in r29, and arg goes into r4 the same way.
    context.r29 = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(sp)));
    context.r4 = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(arg)));
    context.f_odd = &context.f0.u32l + 1;
    function(rdram, &context);
}

} // namespace

void install_fake_runtime() {
    game_started_flag.store(false);
    exit_flag.store(false);
    RuntimeHooks hooks;
    hooks.is_game_started = [] { return game_started_flag.load(); };
    hooks.exit_requested = [] { return exit_flag.load(); };
    hooks.run_thread_function = run_function;
    hooks.wait_renderer_release = [] { renderer_release.acquire(); };
    set_runtime_hooks(hooks);
}

void set_fake_game_started(bool started) {
    game_started_flag.store(started);
}

void set_fake_exit_requested(bool requested) {
    exit_flag.store(requested);
}

void release_fake_renderer() {
    renderer_release.release();
}

void register_fake_function(uint32_t address, tivra_func_t* function) {
    std::lock_guard lock(functions_mutex);
    functions[address] = function;
}

} // namespace sorvane::testing
