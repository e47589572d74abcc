// Image files written byte by byte for the tests, independent of the decoders under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lumira::test {

// A PNG of the given colour type (2 RGB, 3 palette, 6 RGBA) and 8-bit depth, rows unfiltered.
std::vector<uint8_t> makePng(uint32_t width, uint32_t height, uint8_t colourType, const std::vector<uint8_t>& texels,
                             const std::vector<uint8_t>& palette = {}, const std::vector<uint8_t>& transparency = {});

// A DDS header for `fourCC` (e.g. "DXT1"), or for 32-bit RGBA masks when fourCC is empty,
// or the DX10 extension with `dxgiFormat` when fourCC is "DX10"; the data follows as given.
std::vector<uint8_t> makeDds(uint32_t width, uint32_t height, uint32_t mipCount, const std::string& fourCC,
                             const std::vector<uint8_t>& data, uint32_t dxgiFormat = 0);

struct LowMipFixtureMip {
    uint32_t rowPitch;
    std::vector<uint8_t> data;
};

// One low-mip cache entry appended to `file`, each mip placed at the next 512-byte boundary.
void appendLowMipEntry(std::vector<uint8_t>& file, const std::string& path, uint32_t width, uint32_t height,
                       uint32_t dxgiFormat, const std::vector<LowMipFixtureMip>& mips, const char* magic = "LOMC");

void putU32(std::vector<uint8_t>& bytes, uint32_t value);

} // namespace Lumira::test
