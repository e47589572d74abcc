// The natives the cartridge calls that the OS natives do not provide.
#include "sorvane/message_queue.hpp"
#include "tivra/overlays.hpp"

#include "tivra.h"

// The idle thread's wait: one external message delivered, then whatever it woke runs.
TIVRA_FUNC void cartridge_idle_step_native(uint8_t* rdram, tivra_context*) {
    sorvane::run_idle_step(rdram);
}

// Code copied in from the image: its functions become callable.
TIVRA_FUNC void cartridge_load_code_native(uint8_t*, tivra_context* ctx) {
    tivra::overlays::load_overlays(static_cast<uint32_t>(ctx->r4), static_cast<uint32_t>(ctx->r5),
                                   static_cast<uint32_t>(ctx->r6));
}
