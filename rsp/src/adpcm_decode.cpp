// ADPCM decoding: frames of 9 bytes (a scale and predictor header, then 16 four-bit codes)
// become 16 samples, each predicted from the two previous samples by the codebook.
#include "commands.hpp"
#include "simd.hpp"

namespace tivra::aspmain {
namespace {

constexpr uint32_t state_bytes = 32;
constexpr uint32_t frame_bytes = 9;

struct Constants {
    int64_t k4;
    int16_t k5;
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
// Each half's eight sums are formed as vectors over k: the two history terms, the weighted
// residual, and for every earlier residual j the second row shifted j + 1 lanes on.
void decode_frame(const Machine& m, const Constants& c, uint32_t in, int16_t& p1, int16_t& p2,
                  int16_t (&samples)[16]) {
    const uint8_t header = m.byte(in);
    const uint32_t scale = header >> 4;
    const uint32_t book = codebook + 32 * (header & 15u);
    const __m128i b0 = load_row(m, book);
    alignas(16) int16_t b1_padded[16] = {};
    _mm_store_si128(reinterpret_cast<__m128i*>(b1_padded + 8), load_row(m, book + 16));
    const __m128i b1 = _mm_load_si128(reinterpret_cast<const __m128i*>(b1_padded + 8));

    alignas(16) int16_t residual[16];
    for (uint32_t w = 0; w < 4; ++w) {
        const uint32_t x = (uint32_t{m.byte(in + 1 + 2 * w)} << 8) | m.byte(in + 2 + 2 * w);
        for (uint32_t j = 0; j < 4; ++j) {
            const auto code = static_cast<int16_t>((x & c.masks[j]) * c.multipliers[j]);
            residual[4 * w + j] =
                scale < 12 ? static_cast<int16_t>((int32_t{code} * (1 << (4 + scale))) >> 16) : code;
        }
    }
    const __m128i k5 = _mm_set1_epi16(c.k5);
    for (uint32_t half = 0; half < 2; ++half) {
        const int16_t* r = residual + 8 * half;
        Products acc = multiply(b0, _mm_set1_epi16(p1));
        accumulate(acc, b1, _mm_set1_epi16(p2));
        accumulate(acc, k5, _mm_load_si128(reinterpret_cast<const __m128i*>(r)));
        for (uint32_t j = 0; j < 7; ++j) {
            const __m128i shifted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b1_padded + 7 - j));
            accumulate(acc, shifted, _mm_set1_epi16(r[j]));
        }
        alignas(16) int32_t sums[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), acc.lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(sums + 4), acc.hi);
        int16_t* out = samples + 8 * half;
        for (uint32_t k = 0; k < 8; ++k) {
            out[k] = clamp16((int64_t{sums[k]} * c.k4) >> 16);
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
