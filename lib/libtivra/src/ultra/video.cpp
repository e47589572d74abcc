// Video interface calls.
#include "native_abi.hpp"
#include "sorvane/events.hpp"
#include "tivra/os_natives.hpp"

using namespace tivra::ultra;

TIVRA_FUNC void osSetVideoMode_tivra(uint8_t* rdram, tivra_context* ctx) {
    sorvane::set_video_mode(rdram, a0(ctx));
}

TIVRA_FUNC void osSetVideoSpecialFeatures_tivra(uint8_t*, tivra_context* ctx) {
    sorvane::set_video_special_features(a0(ctx));
}

TIVRA_FUNC void osSetVideoBlack_tivra(uint8_t*, tivra_context* ctx) {
    // Only the low byte of a0 is tested, so 0x100 turns black off while 0x01 turns it on.
    sorvane::set_video_black((a0(ctx) & 0xFF) != 0);
}

TIVRA_FUNC void osSetVideoRepeatLine_tivra(uint8_t*, tivra_context* ctx) {
    // Same low-byte test as osSetVideoBlack.
    sorvane::set_video_repeat_line((a0(ctx) & 0xFF) != 0);
}

TIVRA_FUNC void osSetNextFramebuffer_tivra(uint8_t*, tivra_context* ctx) {
    sorvane::set_next_framebuffer(a0(ctx));
}

TIVRA_FUNC void osGetCurrentFramebuffer_tivra(uint8_t*, tivra_context* ctx) {
    // The framebuffer address is narrowed to a signed 32-bit value before return_s32 hands it
    // back; the next-framebuffer call does the same.
    return_s32(ctx, static_cast<int32_t>(sorvane::get_current_framebuffer()));
}

TIVRA_FUNC void osGetNextFramebuffer_tivra(uint8_t*, tivra_context* ctx) {
    return_s32(ctx, static_cast<int32_t>(sorvane::get_next_framebuffer()));
}

TIVRA_FUNC void osViSetXScale_tivra(uint8_t*, tivra_context* ctx) {
    // The scale factor is the float argument, taken from f12.
    sorvane::set_video_scale(ctx->f12.fl);
}

TIVRA_FUNC void osViSetYScale_tivra(uint8_t*, tivra_context* ctx) {
    // Passes its f12 argument to the same set_video_scale call as the X form.
    sorvane::set_video_scale(ctx->f12.fl);
}

TIVRA_FUNC void video_tick_wait_tivra(uint8_t*, tivra_context*) {
    sorvane::wait_for_vi_tick();
}
