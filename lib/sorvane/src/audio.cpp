#include "sorvane/audio.hpp"

#include "sorvane/callbacks.hpp"
#include "sorvane/guest_memory.hpp"

namespace sorvane {

namespace {

constexpr uint32_t bytes_per_frame = 4;
// Queued length assumed when the host registered no audio callback.
constexpr uint32_t fallback_queued_bytes = 100;

// Written and read by console threads.
uint32_t audio_frequency = 48000;

} // namespace

void set_audio_frequency(uint32_t hz) {
    if (audio_callbacks().set_frequency != nullptr) {
        audio_callbacks().set_frequency(hz);
    }
    audio_frequency = hz;
}

void queue_audio_buffer(uint8_t* rdram, uint32_t buffer, uint32_t byte_count) {
    const uint32_t sample_count = byte_count / 2;
    if (sample_count != 0 && audio_callbacks().queue_samples != nullptr) {
        // The samples stay in the emulated memory's word layout; the host copes with it.
        audio_callbacks().queue_samples(reinterpret_cast<int16_t*>(host_address(rdram, buffer)), sample_count);
    }
}

uint32_t get_remaining_audio_bytes() {
    const uint32_t queued = audio_callbacks().get_frames_remaining != nullptr
                                ? bytes_per_frame * audio_callbacks().get_frames_remaining()
                                : fallback_queued_bytes;
    const uint32_t margin = audio_frequency / 60;
    return queued > margin ? queued - margin : 0;
}

} // namespace sorvane
