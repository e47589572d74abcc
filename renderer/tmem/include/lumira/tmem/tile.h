// The rasteriser's texture-memory vocabulary: TMEM itself, tile descriptors and the texture
// image that loads read from. Plain values shared by the display-list side, the decoders
// and the texture cache.
#pragma once

#include <array>
#include <cstdint>

namespace Lumira {

// 4096 bytes in console byte order: 512 words of 8 bytes. The low half holds texels, the
// high half palettes and the second half of every 32-bit RGBA texel.
using TMEM = std::array<uint8_t, 4096>;

constexpr uint32_t TMEMSize = 4096;
constexpr uint32_t TMEMHalf = 2048;

enum class TexelFormat : uint8_t { RGBA = 0, YUV = 1, CI = 2, IA = 3, I = 4 };
enum class TexelSize : uint8_t { Bits4 = 0, Bits8 = 1, Bits16 = 2, Bits32 = 3 };

// Other-mode TLUT field, unshifted.
constexpr uint32_t TLUTNone = 0;
constexpr uint32_t TLUTRGBA16 = 0x8000;
constexpr uint32_t TLUTIA16 = 0xC000;

struct TileDescriptor {
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t line = 0; // row stride in 8-byte words
    uint16_t tmem = 0; // start in 8-byte words
    uint8_t palette = 0;
    uint8_t cms = 0;
    uint8_t cmt = 0;
    uint8_t masks = 0;
    uint8_t maskt = 0;
    uint8_t shifts = 0;
    uint8_t shiftt = 0;
    uint16_t uls = 0;
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0;

    bool isRGBA32() const { return fmt == uint8_t(TexelFormat::RGBA) && siz == uint8_t(TexelSize::Bits32); }
    bool operator==(const TileDescriptor &) const = default;
};
static_assert(sizeof(TileDescriptor) == 22);

struct TextureImage {
    uint32_t address = 0;
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t width = 0;
    bool operator==(const TextureImage &) const = default;
};
static_assert(sizeof(TextureImage) == 8);

// Bytes in a row of width texels of pixel size siz (4-bit rows round down).
constexpr uint32_t rowBytes(uint32_t width, uint32_t siz) {
    return (width << siz) >> 1;
}

} // namespace Lumira
