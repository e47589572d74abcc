// The 64-bit name of the texture a tile samples: XXH3 over the texel bytes the tile
// covers, the palette entries it uses and its shape. Version 5 is current; versions 0-4
// exist so replacement packs made with them still match. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "lumira/tmem/loads.h"
#include "lumira/tmem/tile.h"

namespace Lumira {

constexpr uint32_t CurrentTMEMHashVersion = 5;

uint64_t hashTMEM(const TMEM &tmem, const TileDescriptor &tile, uint16_t width, uint16_t height, uint32_t tlut,
                  uint32_t version = CurrentTMEMHashVersion);

// The name a replacement of a would-be tile load carries: XXH3 over the emulated-memory
// bytes (as stored) that a load of these coordinates through tile would read, then siz, fmt
// and two values of the caller's (little-endian). Nothing when lrs < uls or when the bytes
// leave the committed memory.
std::optional<uint64_t> hashTextureLoad(const RDRAMView &rdram, const TileDescriptor &tile, const TextureImage &image,
                                        uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t siz,
                                        uint8_t fmt, uint16_t first, uint16_t second);

} // namespace Lumira
