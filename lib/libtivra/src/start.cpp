/*
 * Brings up the runtime: registers hooks and platform callbacks, takes or creates a window, scans
 * mods, and reserves guest memory. Games then run on their own thread, while the calling thread
 * handles window events every millisecond until exit is requested. Shutdown runs in a fixed order:
 * release the renderer semaphore, join the game thread, stop emulation services, join the save
 * thread, then release the memory.
 */
#include "tivra/start.hpp"

#include "platform/platform.h"
#include "sorvane/error.hpp"
#include "sorvane/services.hpp"
#include "sorvane/threads.hpp"
#include "tivra/command_line.hpp"
#include "tivra/context.hpp"
#include "tivra/game_image.hpp"
#include "tivra/game_status.hpp"
#include "tivra/heap.hpp"
#include "tivra/mod_facade.hpp"
#include "tivra/mods/config_natives.hpp"
#include "tivra/mods/mod_hooks.hpp"
#include "tivra/os_hooks.hpp"
#include "tivra/overlays.hpp"
#include "tivra/saves.hpp"

#include <chrono>
#include <thread>

namespace tivra {

namespace {

// The 4 GiB reservation with its first 512 MiB writable, so that every 32-bit offset
// from the base stays inside it; null on failure, with nothing left reserved.
uint8_t* reserve_rdram() {
    void* base = platform::reserve_memory(rdram_reservation_size);
    if (base == nullptr) {
        return nullptr;
    }
    if (!platform::commit_memory(base, rdram_writable_size)) {
        platform::release_memory(base, rdram_reservation_size);
        return nullptr;
    }
    return static_cast<uint8_t*>(base);
}

void game_start_thread_body(uint8_t* rdram, sorvane::renderer::WindowHandle window) {
    sorvane::set_native_thread_name("Game Start Thread");
    sorvane::start_emulation_services(rdram, window);
    tivra_context ctx;
    reset_context(ctx);
    // wait_and_run_game is retried until it returns true; the loop body is empty.
    while (!wait_and_run_game(rdram, &ctx)) {
    }
}

} // namespace

void start(const StartParameters& parameters) {
    set_project_version(parameters.project_version);
    check_stored_roms();
    rsp::set_microcode_lookup(parameters.microcode_lookup);
    register_os_runtime_hooks();
    sorvane::preinit(rsp::callbacks, parameters.renderer_callbacks, parameters.audio_callbacks,
                     parameters.input_callbacks, sorvane::WindowCallbacks{}, parameters.event_callbacks,
                     sorvane::ErrorCallbacks{parameters.error_callback}, parameters.thread_callbacks);

    const WindowCallbacks& window_callbacks = parameters.window_callbacks;
    void* window_system =
        window_callbacks.prepare_window_system != nullptr ? window_callbacks.prepare_window_system() : nullptr;
    sorvane::renderer::WindowHandle window = parameters.window_handle;
    // Only a null window with thread_id 0xFFFFFFFF counts as no window given, and a window is
    // created only if create_window exists.
    if (window.window == nullptr && window.thread_id == 0xFFFFFFFFu && window_callbacks.create_window != nullptr) {
        window = window_callbacks.create_window(window_system);
    }
    sorvane::set_requeue_flags(parameters.message_requeue_flags);

    mods::init_mods_folder();
    mods::scan_mods();

    // Reserved only after mods are scanned. On failure the program reports the error and exits
    // with status 1.
    uint8_t* rdram = reserve_rdram();
    if (rdram == nullptr) {
        sorvane::report_error("Failed to allocate memory!");
        SORVANE_FATAL_EXIT(1);
    }

    overlays::register_base_export("tivra_alloc", reinterpret_cast<void*>(tivra_alloc));
    overlays::register_base_export("tivra_free", reinterpret_cast<void*>(tivra_free));
    mods::register_config_exports();
    mods::register_hook_exports();

    // The game thread starts before the command line is parsed, so parsing runs alongside it.
    std::thread game_start_thread(game_start_thread_body, rdram, window);
    parse_command_line(parameters.argc, parameters.argv);

    while (!exit_requested.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (window_callbacks.handle_window_events != nullptr) {
            window_callbacks.handle_window_events(window_system);
        }
    }

    // Released before the join, because a game thread blocked in the wait_renderer_release hook
    // could otherwise never finish.
    renderer_release_semaphore.release();
    game_start_thread.join();
    sorvane::stop_emulation_services();
    // The save thread leaves its loop on exit_requested and writes its last changes first, so this
    // join also waits for that final write.
    join_save_thread();
    platform::release_memory(rdram, rdram_reservation_size);
}

} // namespace tivra
