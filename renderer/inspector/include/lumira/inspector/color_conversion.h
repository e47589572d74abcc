// The console's packed colour and depth words to floats and back. 16-bit colour: red in
// bits 11-15, green 6-10, blue 1-5, bit 0 alpha or coverage; 32-bit colour: red in the top
// byte, alpha in the lowest.
#pragma once

#include <cstdint>

#include "lumira/inspector/preset_records.h"

namespace Lumira {

float4 rgba5551ToFloat4(uint16_t color);
// Bit 0 is a coverage bit: alpha 7/255, or 7/65535 with the framebuffer operation's
// fine-coverage flag.
float4 rgba5551ToFloat4Coverage(uint16_t color, bool fineCoverage);
float4 rgba8ToFloat4(uint32_t color);

// A channel as a byte: times 255, clamped to [0, 255], rounded half up. NaN packs as 0.
uint8_t packUnorm8(float value);
// Alpha sets bit 0 when it packs to a nonzero byte.
uint16_t float4ToRgba5551(const float4 &color);
uint32_t float4ToRgba8(const float4 &color);

// The console's 16-bit depth word (3-bit exponent, 11-bit mantissa, bits 0-1 unused) as a
// depth in [0, 1].
float depth16ToFloat(uint16_t depth);

} // namespace Lumira
