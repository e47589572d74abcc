// Replacement images read from pack bytes, ready for upload: DDS files keep their GPU format
// and mip chain, PNG files are decoded into RGBA8. Every size is checked against the bytes
// the file holds, so a forged header fails with a message instead of reading past the end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Lumira {

// DXGI format numbers, as DDS files and the low-mip cache store them.
enum class DxgiFormat : uint32_t {
    R16G16B16A16Float = 10,
    R8G8B8A8Unorm = 28,
    R8G8B8A8UnormSrgb = 29,
    R8G8Unorm = 49,
    R8Unorm = 61,
    BC1Unorm = 71,
    BC1UnormSrgb = 72,
    BC2Unorm = 74,
    BC2UnormSrgb = 75,
    BC3Unorm = 77,
    BC3UnormSrgb = 78,
    BC4Unorm = 80,
    BC4Snorm = 81,
    BC5Unorm = 83,
    BC5Snorm = 84,
    B8G8R8A8Unorm = 87,
    B8G8R8X8Unorm = 88,
    B8G8R8A8UnormSrgb = 91,
    BC6HUf16 = 95,
    BC6HSf16 = 96,
    BC7Unorm = 98,
    BC7UnormSrgb = 99,
};

struct DxgiFormatInfo {
    uint32_t bytesPerBlock = 0; // bytes of one texel, or of one 4x4 block
    uint32_t blockSize = 0;     // 1 for plain texels, 4 for block-compressed formats
};

// Zero sizes for formats a pack may not use.
DxgiFormatInfo dxgiFormatInfo(uint32_t format);

// Largest width or height a replacement may have.
constexpr uint32_t MaxReplacementDimension = 16384;

struct ReplacementMip {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowPitch = 0; // bytes from one row of texels or blocks to the next
    uint64_t offset = 0;   // into ReplacementImage::data
    uint64_t size = 0;
};

struct ReplacementImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0; // DxgiFormat
    std::vector<ReplacementMip> mips;
    std::vector<uint8_t> data;
};

// The byte size of one tightly packed mip, or 0 for an unknown format.
uint64_t mipByteSize(uint32_t format, uint32_t width, uint32_t height, uint32_t* rowPitch = nullptr);
// Mip levels a full chain of that size has.
uint32_t fullMipCount(uint32_t width, uint32_t height);

std::optional<ReplacementImage> decodeDds(std::span<const uint8_t> bytes, std::string* error = nullptr);
std::optional<ReplacementImage> decodePng(std::span<const uint8_t> bytes, std::string* error = nullptr);
// Chooses by the file's signature.
std::optional<ReplacementImage> decodeReplacementImage(std::span<const uint8_t> bytes, std::string* error = nullptr);

} // namespace Lumira
