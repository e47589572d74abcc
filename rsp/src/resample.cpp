// Pitch resampling: four-tap interpolation over a stream of the kept history, the carried
// samples and the input, with the position kept in 16.16 fixed point between tasks.
#include "commands.hpp"
#include "simd.hpp"

namespace tivra::aspmain {
namespace {

constexpr uint32_t history = state_area;
constexpr uint32_t fraction = state_area + 0x08;
constexpr uint32_t carry_offset = state_area + 0x0A;
constexpr uint32_t carried = state_area + 0x10;
constexpr uint32_t state_bytes = 32;
constexpr uint32_t state_pointer = 0xFD0;

struct Interpolation {
    uint32_t start;
    uint32_t out;
    uint32_t first_block;
    uint32_t block_step;
    uint32_t blocks;
    uint32_t phase_offset;
    uint32_t sample_stride;
    uint32_t phase_stride;

    uint32_t phase(uint32_t pos) const { return (((pos & 0xFFFF) + phase_offset) & 0xFFFF) >> 10; }
};

// One tap: the rounded Q15 product, (2 * s * c + 0x8000) >> 16, in 32 bits.
inline int32_t tap(int16_t s, int16_t c) { return (int32_t{s} * c + 0x4000) >> 15; }

// Reads every tap from DMEM block by block, so outputs that overlap the stream are seen by
// the blocks after them.
void interpolate_by_block(Machine& m, const Interpolation& job, const uint32_t (&lane_offset)[8]) {
    uint32_t block_start = job.first_block;
    uint32_t out = job.out;
    for (uint32_t b = 0; b < job.blocks; ++b) {
        int16_t samples[8];
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t pos = block_start + lane_offset[k];
            int16_t s[4];
            int16_t c[4];
            m.load_samples(job.start + job.sample_stride * (pos >> 16), s, 4);
            m.load_samples(resample_coefficients + job.phase_stride * job.phase(pos), c, 4);
            samples[k] = clamp16(tap(s[0], c[0]) + tap(s[1], c[1]) + tap(s[2], c[2]) + tap(s[3], c[3]));
        }
        m.store_samples(out, samples, 8);
        out += 16;
        block_start += job.block_step;
    }
}

// Four taps of a stream (in lane order) and a phase's coefficients (two DMEM words).
inline __m128i taps_of(const Machine& m, const int16_t* stream, uint32_t phase) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(stream)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m.dmem + resample_coefficients + 8 * phase)));
}

// Eight outputs: per output the four rounded tap products, added and saturated. Each
// vector holds two outputs' taps; the sums are formed by transposing four of them.
__m128i interpolate_eight(const Machine& m, const int16_t* stream, const uint16_t* index, const uint16_t* phase) {
    const __m128i round = _mm_set1_epi32(0x4000);
    __m128i taps[8];
    for (uint32_t q = 0; q < 4; ++q) {
        const __m128i first = taps_of(m, stream + index[2 * q], phase[2 * q]);
        const __m128i second = taps_of(m, stream + index[2 * q + 1], phase[2 * q + 1]);
        const __m128i samples = _mm_unpacklo_epi64(first, second);
        const __m128i coefficients = swap_pairs(_mm_unpackhi_epi64(first, second));
        const Products p = multiply(samples, coefficients);
        taps[2 * q] = _mm_srai_epi32(_mm_add_epi32(p.lo, round), 15);
        taps[2 * q + 1] = _mm_srai_epi32(_mm_add_epi32(p.hi, round), 15);
    }
    __m128i sums[2];
    for (uint32_t h = 0; h < 2; ++h) {
        const __m128i* t = taps + 4 * h;
        const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(t[0], t[1]), _mm_unpackhi_epi32(t[0], t[1]));
        const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(t[2], t[3]), _mm_unpackhi_epi32(t[2], t[3]));
        sums[h] = _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
    }
    return _mm_packs_epi32(sums[0], sums[1]);
}

// The common case: consecutive taps of a stream and a table of four coefficients per
// phase, with the output apart from both. The stream is read once into lane order and
// every output is computed before any is written. Returns false, having written nothing,
// when the case does not apply.
bool interpolate_at_once(Machine& m, const Interpolation& job, const uint32_t (&lane_offset)[8]) {
    constexpr uint32_t max_samples = rsp::dmem_size / 2;
    if (job.sample_stride != 2 || job.phase_stride != 8 || job.blocks * 8 > max_samples) {
        return false;
    }
    // Stream index and phase of every output, eight lanes at a time; indices above
    // `limit` (past what DMEM can hold) leave the job to the block-by-block path.
    alignas(16) uint16_t index[max_samples];
    alignas(16) uint16_t phase[max_samples];
    const __m128i offsets_low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane_offset));
    const __m128i offsets_high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane_offset + 4));
    const __m128i fraction_mask = _mm_set1_epi32(0xFFFF);
    const __m128i phase_offset = _mm_set1_epi32(static_cast<int32_t>(job.phase_offset));
    const __m128i limit = _mm_set1_epi32(max_samples - 4);
    __m128i highest = _mm_setzero_si128();
    __m128i beyond = _mm_setzero_si128();
    uint32_t block_start = job.first_block;
    for (uint32_t b = 0; b < job.blocks; ++b) {
        const __m128i start = _mm_set1_epi32(static_cast<int32_t>(block_start));
        __m128i indices[2];
        __m128i phases[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i pos = _mm_add_epi32(start, h == 0 ? offsets_low : offsets_high);
            indices[h] = _mm_srli_epi32(pos, 16);
            phases[h] = _mm_srli_epi32(
                _mm_and_si128(_mm_add_epi32(_mm_and_si128(pos, fraction_mask), phase_offset), fraction_mask), 10);
            beyond = _mm_or_si128(beyond, _mm_cmpgt_epi32(indices[h], limit));
            const __m128i larger = _mm_cmpgt_epi32(indices[h], highest);
            highest = _mm_or_si128(_mm_and_si128(larger, indices[h]), _mm_andnot_si128(larger, highest));
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 8 * b), _mm_packs_epi32(indices[0], indices[1]));
        _mm_store_si128(reinterpret_cast<__m128i*>(phase + 8 * b), _mm_packs_epi32(phases[0], phases[1]));
        block_start += job.block_step;
    }
    if (_mm_movemask_epi8(beyond) != 0) {
        return false;
    }
    alignas(16) uint32_t highest_lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(highest_lanes), highest);
    const uint32_t last = *std::max_element(highest_lanes, highest_lanes + 4);
    // Outputs are written after every tap is read, so they must not land on the stream or
    // on the coefficients.
    const uint32_t stream_bytes = 2 * (last + 4);
    const uint32_t out_bytes = 16 * job.blocks;
    if (dmem_ranges_meet(job.out, out_bytes, job.start, stream_bytes) ||
        dmem_ranges_meet(job.out, out_bytes, resample_coefficients, 64 * 8)) {
        return false;
    }
    int16_t stream[max_samples];
    int16_t samples[max_samples];
    m.load_samples(job.start, stream, last + 4);
    for (uint32_t n = 0; n < 8 * job.blocks; n += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + n), interpolate_eight(m, stream, index + n, phase + n));
    }
    m.store_samples(job.out, samples, 8 * job.blocks);
    return true;
}

} // namespace

void resample(Machine& m, uint32_t w0, uint32_t w1) {
    const uint32_t in = m.half(in_buffer);
    const uint32_t out = m.half(out_buffer);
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

    const uint32_t first_block = m.half(fraction);
    const uint32_t blocks = count == 0 ? 1 : blocks_of(count, 16);
    const uint32_t block_start = first_block + blocks * block_step;
    const Interpolation job{start, out, first_block, block_step, blocks, phase_offset, sample_stride, phase_stride};
    if (!interpolate_at_once(m, job, lane_offset)) {
        interpolate_by_block(m, job, lane_offset);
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
