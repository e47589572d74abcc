// "lumira-low-mip-cache.bin": small mip chains of a pack's images, shown while the full image
// streams in. A run of entries without a file header; all numbers u32 little-endian:
// "LOMC", version (0-3), width, height, DXGI format, mip count m, path length n,
// m mip byte sizes, m row pitches, the path, then each mip's data at the next multiple of
// 512 bytes from the start of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lumira/textures/replacement_image.h"

namespace Lumira {

struct LowMipCacheEntry {
    std::string relativePath; // '/' separators
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;                // DxgiFormat
    std::vector<ReplacementMip> mips;   // offsets from the start of the file
};

constexpr uint32_t LowMipCacheAlignment = 512;
constexpr uint32_t LowMipCacheRowAlignment = 256;

// Every entry, or nothing with a message when any entry is malformed or reaches past the
// end of the file: copies from it go straight to the GPU, so each mip's rows must fit.
std::optional<std::vector<LowMipCacheEntry>> parseLowMipCache(std::span<const uint8_t> bytes,
                                                              std::string* error = nullptr);

} // namespace Lumira
