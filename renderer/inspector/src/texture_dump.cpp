/*
 * Decodes single texels from a TMEM byte image into float RGBA and writes a whole tile out as a
 * PNG file. decodeTMEMTexel turns a texel's x and y into a byte address from the row stride and
 * texel size. It applies the odd-row word swap and half-of-TMEM masking, then decodes either by
 * size and format or through a 16-bit palette lookup. writeTilePng calls it for every pixel,
 * clamps channels to bytes, encodes the PNG into memory through the stb callback, and hands the
 * bytes to writeRawFile.
 */
#include "lumira/inspector/texture_dump.h"

#include <cmath>
#include <fstream>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace Lumira {

namespace {

// Size codes double as the address shift: a texel of code s takes (1 << s) nibbles.
constexpr uint32_t SizeBits4 = 0, SizeBits8 = 1, SizeBits16 = 2, SizeBits32 = 3;
constexpr uint32_t FormatRGBA = 0, FormatCI = 2, FormatIA = 3, FormatI = 4;
// Selects the upper 2 KiB of the 4 KiB image, where palettes and the second half of 32-bit RGBA
// texels are read.
constexpr uint32_t HighHalf = 0x800;

float4 bytesColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f};
}

float4 rgba16(uint32_t word) {
    // Expands 5 bits to 8 by repeating the top bits: 31 gives 248 + 7 = 255, 16 gives 128 + 4 =
    // 132.
    auto widen = [](uint32_t c) { return c * 8 + c / 4; };
    // Word layout is red in bits 15-11, green 10-6, blue 5-1 and a one-bit alpha in bit 0.
    return {float(widen((word >> 11) & 31)) / 255.0f, float(widen((word >> 6) & 31)) / 255.0f,
            float(widen((word >> 1) & 31)) / 255.0f, (word & 1) != 0 ? 1.0f : 0.0f};
}

// The high byte is the intensity for all three colour channels and the low byte is alpha.
float4 ia16(uint32_t word) {
    const uint32_t i = (word >> 8) & 0xFF;
    return bytesColor(i, i, i, word & 0xFF);
}

uint8_t tmemByte(std::span<const uint8_t> tmem, uint32_t address) {
    // Addresses past the span read as 0 rather than indexing out of range.
    return address < tmem.size() ? tmem[address] : 0;
}

uint8_t channelByte(float c) {
    if (c > 1.0f) {
        return 255;
    }
    // Rounds half away from zero, so 0.5 gives 127.5, which becomes 128; values below 0 give 0.
    return uint8_t(std::lround(std::max(c, 0.0f) * 255.0f));
}

// stb may call this several times; each chunk is appended to the vector passed as context.
void appendToVector(void *context, void *data, int size) {
    auto *bytes = static_cast<std::vector<uint8_t> *>(context);
    bytes->insert(bytes->end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
}

} // namespace

float4 decodeTMEMTexel(uint32_t x, uint32_t y, uint32_t size, uint32_t format, uint32_t base, uint32_t line,
                       uint32_t tlut, uint32_t palette, std::span<const uint8_t> tmem) {
    // 32-bit RGBA keeps red and green in the low half and blue and alpha at the same offset in the
    // high half, so only two bytes per texel step through the low half.
    const bool wide = format == FormatRGBA && size == SizeBits32;
    // Byte offset within the tile: x=3 at 16 bits gives (3 << 2) >> 1 = 6, at 4 bits (3 << 0) >> 1
    // = 1, and a wide texel uses shift 2, so x=3 also lands at 6.
    const uint32_t address = line * y + ((x << (wide ? 2 : size)) >> 1);
    // With 0x7FF, texel reads stay in the low half, leaving the high half to palettes or to the
    // blue/alpha bytes.
    const uint32_t mask = (wide || tlut != 0) ? 0x7FF : 0xFFF;
    // The 32-bit halves of every 64-bit TMEM word are swapped on odd rows.
    const uint32_t oddRowSwap = (y & 1) != 0 ? 4 : 0;
    auto read = [&](uint32_t offset, uint32_t half) {
        return uint32_t(tmemByte(tmem, (half | (mask & (base + (offset ^ oddRowSwap)))) & 0xFFF));
    };
    const uint32_t b0 = read(address, 0);
    const uint32_t b1 = read(address + 1, 0);
    // Even x takes the high nibble, odd x the low one.
    const uint32_t nibble = (x & 1) == 0 ? b0 >> 4 : b0 & 0xF;

    if (tlut != 0) {
        // Each palette entry is 8 bytes apart. An 8-bit index maps to 2048 + b0*8. A 4-bit one
        // uses palette*128 + nibble*8 flipped into the high half, e.g. palette 1, nibble 3: 152 ^
        // 0x800 = 0x898.
        const uint32_t entry =
            (size != SizeBits4 ? b0 * 8 + 2048 : ((nibble * 8 + palette * 128) ^ HighHalf)) & 0xFF8;
        // Only the first two bytes of an entry are read, high byte first.
        const uint32_t word = (uint32_t(tmemByte(tmem, entry)) << 8) | tmemByte(tmem, entry + 1);
        if (tlut == 0xC000) {
            return ia16(word);
        }
        if (tlut == 0x8000) {
            return rgba16(word);
        }
        // Any other palette mode yields opaque black.
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }

    switch (size) {
    case SizeBits4:
        if (format == FormatRGBA || format == FormatI) {
            // 4-bit intensity goes to all four channels; 0xF * 17 = 255.
            const uint32_t v = nibble * 17;
            return bytesColor(v, v, v, v);
        }
        if (format == FormatCI) {
            // Without a palette a colour index is shown as grey, with the palette number in its
            // high nibble.
            const uint32_t v = nibble + palette * 16;
            return bytesColor(v, v, v, v);
        }
        if (format == FormatIA) {
            const uint32_t i = nibble >> 1;
            // Widens the 3-bit intensity: 7 gives 224 + 28 + 3 = 255; the low bit is alpha.
            const uint32_t intensity = i * 32 + i * 4 + i / 2;
            return bytesColor(intensity, intensity, intensity, (nibble & 1) != 0 ? 255 : 0);
        }
        break;
    case SizeBits8:
        if (format == FormatRGBA || format == FormatCI || format == FormatI) {
            return bytesColor(b0, b0, b0, b0);
        }
        if (format == FormatIA) {
            // High nibble repeated as intensity (0xF0 + 0x0F = 255); low nibble times 17 is alpha.
            const uint32_t intensity = (b0 & 0xF0) + b0 / 16;
            return bytesColor(intensity, intensity, intensity, (b0 & 0xF) * 17);
        }
        break;
    case SizeBits16:
        if (format == FormatRGBA) {
            return rgba16(b0 * 256 + b1);
        }
        if (format == FormatCI || format == FormatI) {
            return bytesColor(b0, b1, b0, b1);
        }
        if (format == FormatIA) {
            return ia16(b0 * 256 + b1);
        }
        break;
    case SizeBits32: {
        // Wide texels take their last two bytes from the high half at the same offset; others read
        // the next two bytes.
        const uint32_t b2 = wide ? read(address, HighHalf) : read(address + 2, 0);
        const uint32_t b3 = wide ? read(address + 1, HighHalf) : read(address + 3, 0);
        if (format == FormatRGBA) {
            return bytesColor(b0, b1, b2, b3);
        }
        if (format == FormatCI || format == FormatIA || format == FormatI) {
            // Odd x shows the first two bytes of the four, even x the last two.
            return (x & 1) != 0 ? bytesColor(b0, b1, b0, b1) : bytesColor(b2, b3, b2, b3);
        }
        break;
    }
    default: break;
    }
    return {0.0f, 0.0f, 0.0f, 1.0f};
}

bool writeTilePng(const std::filesystem::path &path, const TexelTile &tile, uint32_t width, uint32_t height,
                  std::span<const uint8_t> tmem) {
    // size_t avoids a 32-bit overflow of the product; 4 bytes per pixel.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    uint8_t *pixel = pixels.data();
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            // Tile address and stride are stored in 8-byte units, so both are scaled to bytes
            // here.
            const float4 color = decodeTMEMTexel(x, y, tile.size, tile.format, tile.tmemAddress * 8, tile.line * 8,
                                                 tile.tlut, tile.palette, tmem);
            for (float channel : color) {
                *pixel++ = channelByte(channel);
            }
        }
    }
    std::vector<uint8_t> encoded;
    // The row stride is width * 4 bytes, matching the tightly packed buffer above.
    stbi_write_png_to_func(appendToVector, &encoded, int(width), int(height), 4, pixels.data(), int(width * 4));
    return writeRawFile(path, encoded);
}

bool writeRawFile(const std::filesystem::path &path, std::span<const uint8_t> bytes) {
    // trunc replaces any previous file; a failed open returns false before writing.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;
    }
    file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // True only if the stream is still good after the write.
    return bool(file);
}

} // namespace Lumira
