#include "sorvane/services.hpp"

#include "sorvane/audio.hpp"
#include "sorvane/error.hpp"
#include "sorvane/events.hpp"
#include "sorvane/threads.hpp"
#include "sorvane/timers.hpp"

namespace sorvane {

void start_emulation_services(uint8_t* rdram, renderer::WindowHandle window) {
    set_is_game_thread(true);
    try {
        init_events(rdram, window);
    } catch (const std::exception& error) {
        // The renderer failure was shown to the user; end in order instead of unwinding
        // the game-start thread into std::terminate.
        SORVANE_EXIT_ON_EXCEPTION(error);
    }
    start_timer_thread(rdram);
    set_audio_frequency(48000);
    start_thread_cleanup();
}

void stop_emulation_services() {
    join_event_threads();
    join_timer_thread();
    join_thread_cleanup();
    stop_console_threads();
}

} // namespace sorvane
