// ADPCM decoding: frames of 9 bytes (a scale and predictor header, then 16 four-bit codes)
// become 16 samples, each predicted from the two previous samples by the codebook.
#include "commands.hpp"

namespace tivra::aspmain {
namespace {

constexpr uint32_t state_bytes = 32;
constexpr uint32_t frame_bytes = 9;

struct Constants {
    int64_t k4;
    int32_t k5;
    uint16_t masks[4];
    uint16_t multipliers[4];
};

Constants read_constants(const Machine& m) {
    Constants c{m.shalf(k4_addr), m.shalf(k5_addr), {}, {}};
    for (uint32_t j = 0; j < 4; ++j) {
        c.masks[j] = m.half(code_masks + 2 * j);
        c.multipliers[j] = m.half(code_multipliers + 2 * j);
    }
    return c;
}

// Decodes the frame at `in` into 16 samples, continuing from the two previous samples.
void decode_frame(const Machine& m, const Constants& c, uint32_t in, int16_t& p1, int16_t& p2,
                  int16_t (&samples)[16]) {
    const uint8_t header = m.byte(in);
    const uint32_t scale = header >> 4;
    const uint32_t book = codebook + 32 * (header & 15u);
    int16_t b0[8];
    int16_t b1[8];
    m.load_samples(book, b0, 8);
    m.load_samples(book + 16, b1, 8);

    int32_t residual[16];
    for (uint32_t w = 0; w < 4; ++w) {
        const uint32_t x = (uint32_t{m.byte(in + 1 + 2 * w)} << 8) | m.byte(in + 2 + 2 * w);
        for (uint32_t j = 0; j < 4; ++j) {
            const auto code = static_cast<int16_t>((x & c.masks[j]) * c.multipliers[j]);
            residual[4 * w + j] = scale < 12 ? (int32_t{code} * (1 << (4 + scale))) >> 16 : code;
        }
    }
    for (uint32_t half = 0; half < 2; ++half) {
        const int32_t* r = residual + 8 * half;
        int16_t* out = samples + 8 * half;
        for (uint32_t k = 0; k < 8; ++k) {
            uint32_t acc = static_cast<uint32_t>(b0[k] * p1) + static_cast<uint32_t>(b1[k] * p2) +
                           static_cast<uint32_t>(c.k5 * r[k]);
            for (uint32_t j = 0; j < k; ++j) {
                acc += static_cast<uint32_t>(b1[k - 1 - j] * r[j]);
            }
            out[k] = clamp16((int64_t{static_cast<int32_t>(acc)} * c.k4) >> 16);
        }
        p1 = out[6];
        p2 = out[7];
    }
}

} // namespace

void adpcm_decode(Machine& m, uint32_t w0, uint32_t w1) {
    uint32_t in = m.half(in_buffer);
    uint32_t out = m.half(out_buffer);
    const uint32_t count = m.half(byte_count);
    const uint32_t state = m.segment_address(w1);

    if (w0 & flag_init) {
        for (uint32_t i = 0; i < state_bytes; ++i) {
            m.set_byte(out + i, 0);
        }
    } else {
        m.read(out, (w0 & flag_loop) ? m.word(loop_state) : state, state_bytes);
    }
    int16_t p1 = m.shalf(out + 28);
    int16_t p2 = m.shalf(out + 30);
    out += state_bytes;

    const Constants c = read_constants(m);
    for (uint32_t f = blocks_of(count, 32); f > 0; --f) {
        int16_t samples[16];
        decode_frame(m, c, in, p1, p2, samples);
        m.store_samples(out, samples, 16);
        in += frame_bytes;
        out += state_bytes;
    }
    m.write(out - state_bytes, state, state_bytes);
}

} // namespace tivra::aspmain
