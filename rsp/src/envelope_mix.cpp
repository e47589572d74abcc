// Volume envelopes: the input is added, scaled by a per-sample volume ramp and a dry or
// wet gain, into the dry and wet buses of the left and right channels.
#include "commands.hpp"
#include "simd.hpp"

namespace tivra::aspmain {
namespace {

constexpr uint32_t left_high = state_area;
constexpr uint32_t left_low = state_area + 0x10;
constexpr uint32_t right_high = state_area + 0x20;
constexpr uint32_t right_low = state_area + 0x30;
constexpr uint32_t parameters = state_area + 0x40;
constexpr uint32_t state_bytes = 80;

// Eight lane volumes as 32-bit 16.16 values (lanes 0-3 and 4-7), moving by one rate.
struct Ramp {
    __m128i lanes[2];
    uint32_t rate;
    uint16_t target;

    void step() {
        const __m128i r = _mm_set1_epi32(static_cast<int32_t>(rate));
        lanes[0] = _mm_add_epi32(lanes[0], r);
        lanes[1] = _mm_add_epi32(lanes[1], r);
    }

    // Keeps the volume (the high half) on the near side of the target: a ceiling, compared
    // unsigned, for rates of 1.0 and more; a floor, compared signed, otherwise. Only the
    // high half is replaced.
    void bound() {
        const bool rising = static_cast<int16_t>(rate >> 16) >= 1;
        const __m128i at_target = _mm_set1_epi32(static_cast<int32_t>(uint32_t{target} << 16));
        const __m128i low_half = _mm_set1_epi32(0xFFFF);
        for (__m128i& lane : lanes) {
            const __m128i past =
                rising ? _mm_cmpgt_epi32(_mm_srli_epi32(lane, 16), _mm_set1_epi32(target))
                       : _mm_cmplt_epi32(_mm_srai_epi32(lane, 16), _mm_set1_epi32(static_cast<int16_t>(target)));
            const __m128i bounded = _mm_or_si128(at_target, _mm_and_si128(lane, low_half));
            lane = _mm_or_si128(_mm_and_si128(past, bounded), _mm_andnot_si128(past, lane));
        }
    }

    // The volumes, the high halves, as eight signed lanes.
    __m128i volumes() const { return _mm_packs_epi32(_mm_srai_epi32(lanes[0], 16), _mm_srai_epi32(lanes[1], 16)); }
};

Ramp make_ramp(const uint32_t (&lanes)[8], uint32_t rate, uint16_t target) {
    return {{_mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes)),
             _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 4))},
            rate, target};
}

// Lane k starts at the volume plus a fraction of one step, C_k * rate >> 16.
Ramp start_ramp(const Machine& m, uint16_t volume, uint32_t rate, uint16_t target) {
    uint32_t lanes[8];
    for (uint32_t k = 0; k < 8; ++k) {
        const int64_t spread = (int64_t{m.half(envelope_lane_fractions + 2 * k)} * static_cast<int32_t>(rate)) >> 16;
        lanes[k] = (uint32_t{volume} << 16) + static_cast<uint32_t>(spread);
    }
    return make_ramp(lanes, rate, target);
}

Ramp saved_ramp(const Machine& m, uint32_t high_row, uint32_t low_row, uint32_t rate, uint16_t target) {
    uint32_t lanes[8];
    for (uint32_t k = 0; k < 8; ++k) {
        lanes[k] = (uint32_t{m.half(high_row + 2 * k)} << 16) | m.half(low_row + 2 * k);
    }
    return make_ramp(lanes, rate, target);
}

void store_ramp(Machine& m, const Ramp& ramp, uint32_t high_row, uint32_t low_row) {
    uint32_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), ramp.lanes[0]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 4), ramp.lanes[1]);
    for (uint32_t k = 0; k < 8; ++k) {
        m.set_half(high_row + 2 * k, static_cast<uint16_t>(lanes[k] >> 16));
        m.set_half(low_row + 2 * k, static_cast<uint16_t>(lanes[k]));
    }
}

// Per-lane gain of a bus: the lane's volume (Q15) times the bus gain, rounded.
void lane_gains(const Ramp& ramp, int16_t gain, int32_t (&gains)[8]) {
    int16_t volumes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(volumes), ramp.volumes());
    for (int k = 0; k < 8; ++k) {
        gains[k] = static_cast<int32_t>((2 * int64_t{volumes[k]} * gain + 0x8000) >> 16);
    }
}

// Adds the input, scaled per lane by the gains, into one bus row.
void mix_row(Machine& m, uint32_t bus, const int16_t (&in)[8], const int32_t (&gains)[8], int32_t k6) {
    int16_t y[8];
    m.load_samples(bus, y, 8);
    for (int k = 0; k < 8; ++k) {
        y[k] = clamp16((int64_t{y[k]} * k6 + int64_t{in[k]} * gains[k] + 0x4000) >> 15);
    }
    m.store_samples(bus, y, 8);
}

// The same with vectors, for gains and k6 that keep every product sum within 32 bits: the
// gains then fit 16 bits and round as (volume * gain + 0x4000) >> 15.
__m128i vector_gains(const Ramp& ramp, int16_t gain) {
    const Products p = multiply(ramp.volumes(), _mm_set1_epi16(gain));
    const __m128i round = _mm_set1_epi32(0x4000);
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(p.lo, round), 15), _mm_srai_epi32(_mm_add_epi32(p.hi, round), 15));
}

void mix_row(Machine& m, uint32_t bus, __m128i in, __m128i gains, __m128i k6) {
    store_row(m, bus, mix_lanes(load_row(m, bus), k6, in, gains));
}

} // namespace

void envelope_mix(Machine& m, uint32_t w0, uint32_t w1) {
    const bool init = (w0 & flag_init) != 0;
    const bool aux = (w0 & flag_aux) != 0;
    uint32_t in = m.half(in_buffer);
    uint32_t dry_left = m.half(out_buffer);
    uint32_t dry_right = m.half(dry_right_buffer);
    uint32_t wet_left = m.half(wet_left_buffer);
    uint32_t wet_right = m.half(wet_right_buffer);
    const uint32_t count = m.half(byte_count);
    const uint32_t state = m.segment_address(w1);

    if (init) {
        for (uint32_t i = 0; i < 16; i += 2) {
            m.set_half(parameters + i, m.half(left_target + i));
        }
    } else {
        m.read(state_area, state, state_bytes);
    }
    const uint16_t target_left = m.half(parameters);
    const uint32_t rate_left = (uint32_t{m.half(parameters + 2)} << 16) | m.half(parameters + 4);
    const uint16_t target_right = m.half(parameters + 6);
    const uint32_t rate_right = m.word(parameters + 8);
    const auto gain_dry = m.shalf(parameters + 12);
    const auto gain_wet = m.shalf(parameters + 14);

    Ramp left = init ? start_ramp(m, m.half(left_start_volume), rate_left, target_left)
                     : saved_ramp(m, left_high, left_low, rate_left, target_left);
    Ramp right = init ? start_ramp(m, m.half(right_start_volume), rate_right, target_right)
                      : saved_ramp(m, right_high, right_low, rate_right, target_right);

    const int16_t k6 = m.shalf(k6_addr);
    const bool vector = k6 != -32768 && gain_dry != -32768 && gain_wet != -32768;
    const uint32_t blocks = std::max(blocks_of(count, 16), init ? 2u : 1u);
    for (uint32_t b = 0; b < blocks; ++b) {
        if (!init || b > 0) {
            left.step();
            right.step();
        }
        left.bound();
        right.bound();

        // Without aux the wet buses go to a discard row that nothing reads (the dispatcher
        // rewrites it with the next task record), so they are not computed.
        if (vector) {
            const __m128i k = _mm_set1_epi16(k6);
            const __m128i x = load_row(m, in);
            mix_row(m, dry_left, x, vector_gains(left, gain_dry), k);
            mix_row(m, dry_right, x, vector_gains(right, gain_dry), k);
            if (aux) {
                mix_row(m, wet_left, x, vector_gains(left, gain_wet), k);
                mix_row(m, wet_right, x, vector_gains(right, gain_wet), k);
            }
        } else {
            int16_t x[8];
            int32_t gains[8];
            m.load_samples(in, x, 8);
            lane_gains(left, gain_dry, gains);
            mix_row(m, dry_left, x, gains, k6);
            lane_gains(right, gain_dry, gains);
            mix_row(m, dry_right, x, gains, k6);
            if (aux) {
                lane_gains(left, gain_wet, gains);
                mix_row(m, wet_left, x, gains, k6);
                lane_gains(right, gain_wet, gains);
                mix_row(m, wet_right, x, gains, k6);
            }
        }
        in += 16;
        dry_left += 16;
        dry_right += 16;
        wet_left += 16;
        wet_right += 16;
    }

    store_ramp(m, left, left_high, left_low);
    store_ramp(m, right, right_high, right_low);
    m.write(state_area, state, state_bytes);
}

} // namespace tivra::aspmain
