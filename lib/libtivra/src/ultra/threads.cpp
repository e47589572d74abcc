// Console thread calls.
#include "native_abi.hpp"
#include "sorvane/threads.hpp"
#include "tivra/os_natives.hpp"

using namespace tivra::ultra;

// The first four guest arguments come from a0 to a3; the fifth and sixth are read as stack words
// at offsets 16 and 20, just past the four slots a caller reserves for the register arguments. The
// second and sixth arguments are passed on as signed 32-bit values.
TIVRA_FUNC void osCreateThread_tivra(uint8_t* rdram, tivra_context* ctx) {
    sorvane::create_thread(rdram, a0(ctx), static_cast<int32_t>(a1(ctx)), a2(ctx), a3(ctx), stack_word(rdram, ctx, 16),
                           static_cast<int32_t>(stack_word(rdram, ctx, 20)));
}

TIVRA_FUNC void osStartThread_tivra(uint8_t* rdram, tivra_context* ctx) {
    sorvane::start_thread(rdram, a0(ctx));
}

TIVRA_FUNC void osStopThread_tivra(uint8_t* rdram, tivra_context* ctx) {
    sorvane::stop_thread(rdram, a0(ctx));
}

TIVRA_FUNC void osDestroyThread_tivra(uint8_t* rdram, tivra_context* ctx) {
    sorvane::destroy_thread(rdram, a0(ctx));
}

TIVRA_FUNC void osSetThreadPriority_tivra(uint8_t* rdram, tivra_context* ctx) {
    // The priority is the low 32 bits of a1, read as signed.
    sorvane::set_thread_priority(rdram, a0(ctx), static_cast<int32_t>(a1(ctx)));
}

TIVRA_FUNC void osGetThreadPriority_tivra(uint8_t* rdram, tivra_context* ctx) {
    // The priority goes back to the guest through return_s32, as the thread id does below.
    return_s32(ctx, sorvane::get_thread_priority(rdram, a0(ctx)));
}

TIVRA_FUNC void osGetThreadId_tivra(uint8_t* rdram, tivra_context* ctx) {
    return_s32(ctx, sorvane::get_thread_id(rdram, a0(ctx)));
}
