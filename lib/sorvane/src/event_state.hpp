// State shared between the VI setters and the event threads.
#pragma once

#include "sorvane/events.hpp"

namespace sorvane {

// One VI tick's work after its wait: dummy frame before the game starts, screen update,
// latching, VI and audio messages. Runs on the VI thread, which keeps the toggle between the
// two dummy framebuffers.
void run_vi_tick(bool game_started, bool& second_dummy_framebuffer);

// Graphics thread: copies a screen update's registers into the published block.
void publish_vi_registers(const ViRegisters& registers);

void set_vi_tick_number(uint64_t tick);

// The registers latched at the last tick; VI thread only.
const ViRegisters& latched_vi_registers();

} // namespace sorvane
