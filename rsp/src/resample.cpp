// Pitch resampling: four-tap interpolation over a stream of the kept history, the carried
// samples and the input, with the position kept in 16.16 fixed point between tasks.
#include "commands.hpp"

namespace tivra::aspmain {
namespace {

constexpr uint32_t history = state_area;
constexpr uint32_t fraction = state_area + 0x08;
constexpr uint32_t carry_offset = state_area + 0x0A;
constexpr uint32_t carried = state_area + 0x10;
constexpr uint32_t state_bytes = 32;
constexpr uint32_t state_pointer = 0xFD0;

} // namespace

void resample(Machine& m, uint32_t w0, uint32_t w1) {
    const uint32_t in = m.half(in_buffer);
    uint32_t out = m.half(out_buffer);
    const uint32_t count = m.half(byte_count);
    const uint32_t pitch = w0 & 0xFFFF;
    m.set_word(state_pointer, m.segment_address(w1));

    if (w0 & flag_init) {
        for (uint32_t i = 0; i < 10; ++i) {
            m.set_byte(history + i, 0);
        }
    } else {
        m.read(state_area, m.word(state_pointer), state_bytes);
    }

    uint32_t start = in - 8;
    if (w0 & flag_loop) {
        for (uint32_t i = 0; i < 16; ++i) {
            m.set_byte(in - 16 + i, m.byte(carried + i));
        }
        start = in - m.half(carry_offset) - 8;
    }
    for (uint32_t i = 0; i < 8; ++i) {
        m.set_byte(start + i, m.byte(history + i));
    }

    // Positions are 16.16 stream indices, computed modulo 2^32.
    uint32_t lane_offset[8];
    for (uint32_t k = 0; k < 8; ++k) {
        lane_offset[k] = (m.half(resample_lane_steps + 2 * k) - 2u) * pitch;
    }
    const uint32_t block_step = static_cast<uint32_t>(m.half(resample_lane_steps + 14)) * pitch;
    const uint32_t phase_offset = m.half(resample_phase_offset);
    const uint32_t sample_stride = m.half(resample_sample_stride);
    const uint32_t phase_stride = m.half(resample_phase_stride);

    uint32_t block_start = m.half(fraction);
    const uint32_t blocks = count == 0 ? 1 : blocks_of(count, 16);
    for (uint32_t b = 0; b < blocks; ++b) {
        int16_t samples[8];
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t pos = block_start + lane_offset[k];
            const uint32_t phase = (((pos & 0xFFFF) + phase_offset) & 0xFFFF) >> 10;
            int16_t s[4];
            int16_t c[4];
            m.load_samples(start + sample_stride * (pos >> 16), s, 4);
            m.load_samples(resample_coefficients + phase_stride * phase, c, 4);
            // Each tap is a rounded Q15 product; the four are added and saturated.
            int64_t sum = 0;
            for (int t = 0; t < 4; ++t) {
                sum += (2 * int64_t{s[t]} * c[t] + 0x8000) >> 16;
            }
            samples[k] = clamp16(sum);
        }
        m.store_samples(out, samples, 8);
        out += 16;
        block_start += block_step;
    }

    const uint32_t end_pos = block_start + lane_offset[0];
    const uint32_t end = start + 2 * ((end_pos >> 16) + 4);
    for (uint32_t i = 0; i < 8; ++i) {
        m.set_byte(history + i, m.byte(end - 8 + i));
    }
    m.set_half(fraction, static_cast<uint16_t>(end_pos));
    m.set_half(carry_offset, static_cast<uint16_t>((0u - end) & 15));
    const uint32_t carried_row = end & ~15u;
    for (uint32_t i = 0; i < 16; ++i) {
        m.set_byte(carried + i, m.byte(carried_row + i));
    }
    m.write(state_area, m.word(state_pointer), state_bytes);
}

} // namespace tivra::aspmain
