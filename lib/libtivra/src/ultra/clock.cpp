// Count, time and timer calls. 64-bit values travel as register or stack word pairs.
#include "native_abi.hpp"
#include "sorvane/timers.hpp"
#include "tivra/os_natives.hpp"

using namespace tivra::ultra;

TIVRA_FUNC void osGetCount_tivra(uint8_t*, tivra_context* ctx) {
    return_u32(ctx, sorvane::get_count());
}

TIVRA_FUNC void osSetCount_tivra(uint8_t*, tivra_context* ctx) {
    sorvane::set_count(a0(ctx));
}

TIVRA_FUNC void osGetTime_tivra(uint8_t*, tivra_context* ctx) {
    return_u64(ctx, sorvane::get_time());
}

TIVRA_FUNC void osSetTime_tivra(uint8_t*, tivra_context* ctx) {
    // The 64-bit time comes in a0:a1, high word first.
    sorvane::set_time(pair(ctx->r4, ctx->r5));
}

TIVRA_FUNC void osSetTimer_tivra(uint8_t* rdram, tivra_context* ctx) {
    // The countdown is read from a2:a3, high word first; a1 is not read.
    const uint64_t countdown = pair(ctx->r6, ctx->r7);
    // The interval comes from the stack words at sp + 16 and sp + 20. The words at sp + 24 and sp
    // + 28 are passed on as they are.
    const uint64_t interval = pair(stack_word(rdram, ctx, 16), stack_word(rdram, ctx, 20));
    return_s32(ctx, sorvane::set_timer(rdram, a0(ctx), countdown, interval, stack_word(rdram, ctx, 24),
                                       stack_word(rdram, ctx, 28)));
}

TIVRA_FUNC void osStopTimer_tivra(uint8_t*, tivra_context* ctx) {
    return_s32(ctx, sorvane::stop_timer(a0(ctx)));
}
