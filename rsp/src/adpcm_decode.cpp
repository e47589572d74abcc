// ADPCM decoding: frames of 9 bytes (a scale and predictor header, then 16 four-bit codes)
// become 16 samples, each predicted from the two previous samples by the codebook.
#include "commands.hpp"
#include "simd.hpp"

#include <bit>

namespace tivra::aspmain {
namespace {

constexpr uint32_t state_bytes = 32;
constexpr uint32_t frame_bytes = 9;

struct Constants {
    int64_t k4;
    int16_t k5;
    // The four code masks and multipliers, twice: one set per data word.
    __m128i masks;
    __m128i multipliers;
    // When K4 is a power of two 2^n, (sum * K4) >> 16 is sum >> (16 - n); otherwise 0.
    int k4_shift;
};

Constants read_constants(const Machine& m) {
    Constants c{m.shalf(k4_addr), m.shalf(k5_addr), _mm_setzero_si128(), _mm_setzero_si128(), 0};
    const __m128i masks = load_row(m, code_masks);
    c.masks = _mm_unpacklo_epi64(masks, masks);
    c.multipliers = _mm_unpackhi_epi64(masks, masks);
    if (c.k4 > 0 && (c.k4 & (c.k4 - 1)) == 0) {
        c.k4_shift = 16 - std::countr_zero(static_cast<uint64_t>(c.k4));
    }
    return c;
}

// The eight sums of a half frame as a matrix over the vector (p1, p2, r0 ... r7): the column
// of p1 is b0, that of p2 is b1, and the column of residual j holds K5 in row j and
// b1[k-1-j] in each later row k (b1 shifted j + 1 lanes on). Rows 0-3 and 4-7 are kept
// as five interleaved column pairs each, ready for multiply-add.
struct PredictorMatrix {
    __m128i low[5];
    __m128i high[5];
};

// Column of residual J: K5 in lane J, b1 shifted J + 1 lanes on below it.
template <int J>
__m128i residual_column(__m128i b1, __m128i k5) {
    const __m128i own = _mm_cmpeq_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(J));
    return _mm_or_si128(_mm_andnot_si128(own, _mm_slli_si128(b1, 2 * (J + 1))), _mm_and_si128(own, k5));
}

PredictorMatrix predictor_matrix(const Machine& m, uint32_t book, int16_t k5) {
    const __m128i b0 = load_row(m, book);
    const __m128i b1 = load_row(m, book + 16);
    const __m128i k = _mm_set1_epi16(k5);
    const __m128i columns[8] = {residual_column<0>(b1, k), residual_column<1>(b1, k), residual_column<2>(b1, k),
                                residual_column<3>(b1, k), residual_column<4>(b1, k), residual_column<5>(b1, k),
                                residual_column<6>(b1, k), residual_column<7>(b1, k)};
    PredictorMatrix matrix;
    matrix.low[0] = _mm_unpacklo_epi16(b0, b1);
    matrix.high[0] = _mm_unpackhi_epi16(b0, b1);
    for (int q = 1; q < 5; ++q) {
        matrix.low[q] = _mm_unpacklo_epi16(columns[2 * q - 2], columns[2 * q - 1]);
        matrix.high[q] = _mm_unpackhi_epi16(columns[2 * q - 2], columns[2 * q - 1]);
    }
    return matrix;
}

// The eight residuals of two data words: each word's four codes, (x AND M_j) * N_j in 16
// bits, scaled. For scales below 12, (code * 2^(4 + scale)) >> 16 is code >> (12 - scale).
__m128i residuals(const Constants& c, uint16_t first, uint16_t second, uint32_t scale) {
    const __m128i both = _mm_cvtsi32_si128(static_cast<int32_t>((uint32_t{second} << 16) | first));
    const __m128i doubled = _mm_unpacklo_epi16(both, both);
    const __m128i words = _mm_unpacklo_epi32(doubled, doubled);
    const __m128i codes = _mm_mullo_epi16(_mm_and_si128(words, c.masks), c.multipliers);
    return scale < 12 ? _mm_sra_epi16(codes, _mm_cvtsi32_si128(static_cast<int>(12 - scale))) : codes;
}

// Decodes the frame at `in` into 16 samples, continuing from the two previous samples.
// Multiply-add forms the sums modulo 2^32, as the decoder defines them.
void decode_frame(const Machine& m, const Constants& c, const PredictorMatrix& matrix, uint32_t in, int16_t& p1,
                  int16_t& p2, int16_t (&samples)[16]) {
    const uint32_t scale = m.byte(in) >> 4;
    uint16_t words[4];
    for (uint32_t w = 0; w < 4; ++w) {
        words[w] = static_cast<uint16_t>((m.byte(in + 1 + 2 * w) << 8) | m.byte(in + 2 + 2 * w));
    }
    for (uint32_t half = 0; half < 2; ++half) {
        const __m128i r = residuals(c, words[2 * half], words[2 * half + 1], scale);
        const __m128i terms[5] = {
            _mm_set1_epi32(static_cast<int32_t>((uint32_t{static_cast<uint16_t>(p2)} << 16) | static_cast<uint16_t>(p1))),
            _mm_shuffle_epi32(r, 0x00), _mm_shuffle_epi32(r, 0x55), _mm_shuffle_epi32(r, 0xAA),
            _mm_shuffle_epi32(r, 0xFF)};
        __m128i low = _mm_madd_epi16(matrix.low[0], terms[0]);
        __m128i high = _mm_madd_epi16(matrix.high[0], terms[0]);
        for (int q = 1; q < 5; ++q) {
            low = _mm_add_epi32(low, _mm_madd_epi16(matrix.low[q], terms[q]));
            high = _mm_add_epi32(high, _mm_madd_epi16(matrix.high[q], terms[q]));
        }
        int16_t* out = samples + 8 * half;
        if (c.k4_shift != 0) {
            const __m128i shift = _mm_cvtsi32_si128(c.k4_shift);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_packs_epi32(_mm_sra_epi32(low, shift), _mm_sra_epi32(high, shift)));
        } else {
            int32_t sums[8];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4), high);
            for (uint32_t k = 0; k < 8; ++k) {
                out[k] = clamp16((int64_t{sums[k]} * c.k4) >> 16);
            }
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
    const uint32_t frames = blocks_of(count, 32);
    // Each predictor's matrix is built when a frame first names it, and kept unless the
    // decoded samples are written over the codebook's 16 predictors.
    const bool keep = !dmem_ranges_meet(out, frames * state_bytes, codebook, 16 * 32);
    PredictorMatrix matrices[16];
    uint32_t built = 0;
    for (uint32_t f = frames; f > 0; --f) {
        const uint32_t predictor = m.byte(in) & 15u;
        if ((built & (1u << predictor)) == 0) {
            matrices[predictor] = predictor_matrix(m, codebook + 32 * predictor, c.k5);
            built |= keep ? 1u << predictor : 0;
        }
        int16_t samples[16];
        decode_frame(m, c, matrices[predictor], in, p1, p2, samples);
        m.store_samples(out, samples, 16);
        in += frame_bytes;
        out += state_bytes;
    }
    m.write(out - state_bytes, state, state_bytes);
}

} // namespace tivra::aspmain
