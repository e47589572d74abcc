// The debugger's texture files: one texel of a tile read from a TMEM image as the console
// lays it out, a tile decoded into a PNG file, and a texture's kept bytes written raw.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "lumira/inspector/preset_records.h"

namespace Lumira {

// The colour (R, G, B, A in 0..1) of texel (x, y) of a tile with this pixel size and
// format, at a TMEM byte address and line size in bytes. tlut is the other-mode TLUT field
// (0, 0x4000, 0x8000 or 0xC000); palette picks the 16-entry palette of 4-bit tiles.
// tmem holds the 4096-byte TMEM image; a shorter span reads as zeros past its end.
float4 decodeTMEMTexel(uint32_t x, uint32_t y, uint32_t size, uint32_t format, uint32_t base, uint32_t line,
                       uint32_t tlut, uint32_t palette, std::span<const uint8_t> tmem);

struct TexelTile {
    uint32_t size = 0;
    uint32_t format = 0;
    uint32_t tmemAddress = 0; // in 64-bit words, as the tile descriptor holds it
    uint32_t line = 0;        // in 64-bit words
    uint32_t palette = 0;
    uint32_t tlut = 0;
};

// Decodes width x height texels into RGBA8 rows and writes them as a PNG file; false when
// the file cannot be written.
bool writeTilePng(const std::filesystem::path &path, const TexelTile &tile, uint32_t width, uint32_t height,
                  std::span<const uint8_t> tmem);

// Writes the bytes as they are; false when the file cannot be written.
bool writeRawFile(const std::filesystem::path &path, std::span<const uint8_t> bytes);

} // namespace Lumira
