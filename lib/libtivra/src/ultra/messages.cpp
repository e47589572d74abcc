// Message queue and event registration calls.
#include "native_abi.hpp"
#include "sorvane/events.hpp"
#include "sorvane/message_queue.hpp"
#include "tivra/os_natives.hpp"

using namespace tivra::ultra;

// a2 is passed on as a signed 32-bit value; nothing is written to v0.
TIVRA_FUNC void osCreateMesgQueue_tivra(uint8_t* rdram, tivra_context* ctx) {
    sorvane::mesg_queue_init(rdram, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx)));
}

// The result is sign-extended into v0 through return_s32.
TIVRA_FUNC void osSendMesg_tivra(uint8_t* rdram, tivra_context* ctx) {
    return_s32(ctx, sorvane::mesg_queue_send(rdram, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx))));
}

TIVRA_FUNC void osJamMesg_tivra(uint8_t* rdram, tivra_context* ctx) {
    return_s32(ctx, sorvane::mesg_queue_jam(rdram, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx))));
}

TIVRA_FUNC void osRecvMesg_tivra(uint8_t* rdram, tivra_context* ctx) {
    return_s32(ctx, sorvane::mesg_queue_recv(rdram, a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx))));
}

// No result is set, so v0 keeps what it held.
TIVRA_FUNC void osSetEventMesg_tivra(uint8_t*, tivra_context* ctx) {
    sorvane::set_event_message(a0(ctx), a1(ctx), a2(ctx));
}

TIVRA_FUNC void osSetViEvent_tivra(uint8_t*, tivra_context* ctx) {
    sorvane::set_vi_event(a0(ctx), a1(ctx), static_cast<int32_t>(a2(ctx)));
}
