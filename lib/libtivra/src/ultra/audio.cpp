// Audio interface calls.
#include "native_abi.hpp"
#include "sorvane/audio.hpp"
#include "tivra/os_natives.hpp"

using namespace tivra::ultra;

// The requested frequency is returned unchanged in v0, before the audio side is told about it.
TIVRA_FUNC void osSetAudioFrequency_tivra(uint8_t*, tivra_context* ctx) {
    return_u32(ctx, a0(ctx));
    sorvane::set_audio_frequency(a0(ctx));
}

// The result is 0.
TIVRA_FUNC void osQueueAudioBuffer_tivra(uint8_t* rdram, tivra_context* ctx) {
    sorvane::queue_audio_buffer(rdram, a0(ctx), a1(ctx));
    return_s32(ctx, 0);
}

TIVRA_FUNC void osGetAudioBufferLength_tivra(uint8_t*, tivra_context* ctx) {
    return_u32(ctx, sorvane::get_remaining_audio_bytes());
}
