// The natives the cartridge calls that the OS natives do not provide.
#include "sorvane/message_queue.hpp"

#include "tivra.h"

// The idle thread's wait: one external message delivered, then whatever it woke runs.
TIVRA_FUNC void cartridge_idle_step_native(uint8_t* rdram, tivra_context*) {
    sorvane::run_idle_step(rdram);
}
