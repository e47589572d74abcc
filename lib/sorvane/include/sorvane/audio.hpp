// The console's audio calls, forwarded to the host's audio callbacks.
#pragma once

#include <cstdint>

namespace sorvane {

void set_audio_frequency(uint32_t hz);
void queue_audio_buffer(uint8_t* rdram, uint32_t buffer, uint32_t byte_count);
uint32_t get_remaining_audio_bytes();

} // namespace sorvane
