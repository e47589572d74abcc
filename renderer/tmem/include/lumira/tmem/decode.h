// Texel decoding on the CPU: the texels one tile descriptor addresses in TMEM, as RGBA8
// pixels (R in bits 0-7, A in bits 24-31). Pure functions of their inputs; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "lumira/tmem/tile.h"

namespace Lumira {

constexpr uint32_t packRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

constexpr uint32_t OpaqueBlack = packRGBA(0, 0, 0, 255);

// 5-5-5-1 colour; each 5-bit channel widened by repeating its top bits.
constexpr uint32_t decodeRGBA16(uint16_t v) {
    const auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
    return packRGBA(widen(v >> 11), widen((v >> 6) & 31), widen((v >> 1) & 31), (v & 1) ? 255 : 0);
}

// Intensity in the high byte, alpha in the low.
constexpr uint32_t decodeIA16(uint16_t v) {
    const uint32_t i = v >> 8;
    return packRGBA(i, i, i, v & 0xFF);
}

// Decodes a width x height tile into out, row-major from the top-left texel. tlut is the
// other-mode TLUT field unshifted (0 none, 0x8000 RGBA16 entries, 0xC000 IA16 entries; any
// other value decodes every texel as opaque black). out keeps its storage.
void decodeTMEMTile(const TMEM &tmem, const TileDescriptor &tile, uint32_t width, uint32_t height, uint32_t tlut,
                    std::vector<uint32_t> &out);

} // namespace Lumira
