/*
 * Converts between the console's packed colour and depth formats and float RGBA. Packed 5-bit
 * channels widen to 8 bits by repeating their top bits, and floats pack back through one rounding
 * rule in packUnorm8. Depth values decode from a 3-bit exponent and 11-bit mantissa to 0..1.
 */
#include "lumira/inspector/color_conversion.h"

#include <cmath>

namespace Lumira {

namespace {

// The top three bits refill the low ones, so 31 gives 255 (1.0) and 16 gives 132.
float channel5(uint16_t color, int shift) {
    const uint32_t value = (color >> shift) & 0x1F;
    return float((value << 3) | (value >> 2)) / 255.0f;
}

float4 rgb5551(uint16_t color, float alpha) {
    return {channel5(color, 11), channel5(color, 6), channel5(color, 1), alpha};
}

} // namespace

float4 rgba5551ToFloat4(uint16_t color) {
    return rgb5551(color, (color & 1) ? 1.0f : 0.0f);
}

// Alpha is a coverage value rather than 1 when the bit is set; the fine variant scales 7 against
// 16 bits instead of 8.
float4 rgba5551ToFloat4Coverage(uint16_t color, bool fineCoverage) {
    const float coverage = fineCoverage ? 7.0f / 65535.0f : 7.0f / 255.0f;
    return rgb5551(color, (color & 1) ? coverage : 0.0f);
}

float4 rgba8ToFloat4(uint32_t color) {
    return {float((color >> 24) & 0xFF) / 255.0f, float((color >> 16) & 0xFF) / 255.0f,
            float((color >> 8) & 0xFF) / 255.0f, float(color & 0xFF) / 255.0f};
}

uint8_t packUnorm8(float value) {
    // In double, the product and the added half are exact, so a fraction of exactly 0.5
    // rounds up and anything below it rounds down.
    const double scaled = double(value) * 255.0;
    // Written as a negated comparison so NaN, as well as zero and negatives, packs to 0.
    if (!(scaled > 0.0)) {
        return 0;
    }
    if (scaled >= 255.0) {
        return 255;
    }
    return uint8_t(std::floor(scaled + 0.5));
}

// Each channel is rounded to 8 bits and keeps its top five; alpha becomes the single bit, set for
// any alpha that rounds to a nonzero byte.
uint16_t float4ToRgba5551(const float4 &color) {
    return uint16_t((packUnorm8(color[0]) >> 3) << 11 | (packUnorm8(color[1]) >> 3) << 6 |
                    (packUnorm8(color[2]) >> 3) << 1 | (packUnorm8(color[3]) != 0 ? 1 : 0));
}

uint32_t float4ToRgba8(const float4 &color) {
    return uint32_t(packUnorm8(color[0])) << 24 | uint32_t(packUnorm8(color[1])) << 16 |
           uint32_t(packUnorm8(color[2])) << 8 | uint32_t(packUnorm8(color[3]));
}

// Builds an 18-bit depth: exponent 0 with mantissa 0 gives 0 (0.0), and 0xFFFF (exponent 7,
// mantissa 0x7FF, no shift) gives 0x7FF - 0x800 + 0x40000 = 0x3FFFF, which is 1.0.
float depth16ToFloat(uint16_t depth) {
    const uint32_t exponent = depth >> 13;
    const uint32_t mantissa = (depth >> 2) & 0x7FF;
    const uint32_t shift = exponent == 7 ? 0 : 6 - exponent;
    const uint32_t z = (mantissa << shift) - (0x40000u >> exponent) + 0x40000u;
    return float(z) / 262143.0f;
}

} // namespace Lumira
