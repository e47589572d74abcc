// Start and stop of the OS emulation's service threads.
#pragma once

#include "sorvane/renderer_context.hpp"

#include <cstdint>

namespace sorvane {

// On the game-start thread, once: marks it a game thread, starts the event threads, the
// timer thread and the clean-up thread. A renderer start failure is reported and ends the
// program with exit code 1.
void start_emulation_services(uint8_t* rdram, renderer::WindowHandle window);

// After the exit flag is set and the renderer released: joins every host thread the
// emulation started, so the emulated memory can be released.
void stop_emulation_services();

} // namespace sorvane
