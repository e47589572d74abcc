// Eight-lane 16-bit vector helpers over DMEM rows, for the handlers' hot loops. Each gives
// results identical to the scalar arithmetic the commands are defined by.
#ifndef TIVRA_ASPMAIN_SIMD_HPP
#define TIVRA_ASPMAIN_SIMD_HPP

#include "machine.hpp"

namespace tivra::aspmain {

// Eight samples from addr, lane 0 first; any address.
inline __m128i load_row(const Machine& m, uint32_t addr) {
    addr &= rsp::dmem_mask;
    if ((addr & 3) == 0 && addr <= rsp::dmem_size - 16) {
        return swap_pairs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.dmem + addr)));
    }
    alignas(16) int16_t lanes[8];
    m.load_samples(addr, lanes, 8);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
}

inline void store_row(Machine& m, uint32_t addr, __m128i v) {
    addr &= rsp::dmem_mask;
    if ((addr & 3) == 0 && addr <= rsp::dmem_size - 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m.dmem + addr), swap_pairs(v));
        return;
    }
    alignas(16) int16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    m.store_samples(addr, lanes, 8);
}

// clamp16((bus * k + in * gain + 0x4000) >> 15) per lane. Exact while no lane has all four
// of bus, k, in and gain at -32768, which holds whenever k is not -32768: the two products
// then add up to less than 2^31 in magnitude.
inline __m128i mix_lanes(__m128i bus, __m128i k, __m128i in, __m128i gain) {
    const __m128i round = _mm_set1_epi32(0x4000);
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(bus, in), _mm_unpacklo_epi16(k, gain));
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(bus, in), _mm_unpackhi_epi16(k, gain));
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, round), 15), _mm_srai_epi32(_mm_add_epi32(hi, round), 15));
}

// Full 32-bit products a * b of eight lanes, as lanes 0-3 and 4-7.
struct Products {
    __m128i lo;
    __m128i hi;
};

inline Products multiply(__m128i a, __m128i b) {
    const __m128i low = _mm_mullo_epi16(a, b);
    const __m128i high = _mm_mulhi_epi16(a, b);
    return {_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)};
}

inline void accumulate(Products& acc, __m128i a, __m128i b) {
    const Products p = multiply(a, b);
    acc.lo = _mm_add_epi32(acc.lo, p.lo);
    acc.hi = _mm_add_epi32(acc.hi, p.hi);
}

} // namespace tivra::aspmain

#endif
