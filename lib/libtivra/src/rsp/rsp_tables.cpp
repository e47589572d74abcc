/*
 * Fills the two 512-entry tables for the RSP reciprocal and inverse square root. init must run
 * before either table is read, because both start at zero.
 */
#include "tivra/rsp.hpp"

#include <algorithm>
#include <cmath>

namespace tivra::rsp {

std::array<uint16_t, 512> reciprocal_table{};
std::array<uint16_t, 512> inverse_sqrt_table{};

namespace {

uint16_t reciprocal_entry(uint32_t i) {
    if (i == 0) {
        return 0xFFFF;
    }
    // For i from 1 to 511, the shifted quotient lies between 2^16 and 2^17, and the cast keeps its
    // low 16 bits. Example: i = 1 gives 130816, stored as 65280.
    return static_cast<uint16_t>(((uint64_t{1} << 34) / (i + 512) + 1) >> 8);
}

// The smallest B >= 2^17 + 1 with a * B^2 >= 2^44, halved after subtracting one.
uint16_t inverse_sqrt_entry(uint32_t i) {
    // Odd indices halve a.
    const uint64_t a = (uint64_t{i} + 512) >> (i & 1);
    constexpr uint64_t target = uint64_t{1} << 44;
    constexpr uint64_t lowest = (uint64_t{1} << 17) + 1;
    // The double square root only gives a starting guess; the two loops below correct its rounding
    // in both directions.
    uint64_t b = std::max(lowest, static_cast<uint64_t>(std::sqrt(static_cast<double>(target / a))));
    while (b > lowest && a * (b - 1) * (b - 1) >= target) {
        b--;
    }
    while (a * b * b < target) {
        b++;
    }
    return static_cast<uint16_t>((b - 1) >> 1);
}

} // namespace

void init() {
    for (uint32_t i = 0; i < reciprocal_table.size(); i++) {
        reciprocal_table[i] = reciprocal_entry(i);
        inverse_sqrt_table[i] = inverse_sqrt_entry(i);
    }
}

} // namespace tivra::rsp
