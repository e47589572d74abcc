/*
 * Decodes a replacement texture file, DDS or PNG, into a ReplacementImage holding a format code,
 * its size, a list of mip levels and one contiguous byte buffer. decodeReplacementImage picks the
 * decoder from the file's signature. The DDS path reads the little-endian header, maps older
 * pixel-format descriptions to DXGI format codes, and lays out the mips with mipByteSize. The PNG
 * path uses libpng's simplified API to expand the image to 8-bit RGBA. On failure each decoder
 * returns no image and, when an error string is given, stores a message in it.
 */
#include "lumira/textures/replacement_image.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace Lumira {

namespace {

// Reads a little-endian 32-bit value; the caller keeps offset + 3 inside the span, and reads from
// the 124-byte header go no further than offset 108.
uint32_t readU32(std::span<const uint8_t> bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

// Packs four characters in the same byte order as readU32, so fourCC("DXT1") equals readU32 over
// those four bytes in a file.
constexpr uint32_t fourCC(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

std::optional<ReplacementImage> fail(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
    return std::nullopt;
}

// Offsets in the file: the magic, then the 124-byte header, then the optional DX10 header.
constexpr size_t HeaderOffset = 4;
constexpr size_t HeaderSize = 124;
constexpr size_t Dx10Size = 20;
// Header flag saying that the mip count at header offset 24 is valid.
constexpr uint32_t FlagMipCount = 0x20000;
constexpr uint32_t PixelFourCC = 0x4;
constexpr uint32_t PixelRgb = 0x40;
constexpr uint32_t Caps2CubeMap = 0x200;
constexpr uint32_t Caps2Volume = 0x200000;
constexpr uint32_t Dimension2D = 3;

// The DXGI format a header without a DX10 extension describes, or 0.
uint32_t legacyFormat(std::span<const uint8_t> header) {
    // Pixel-format flags sit at header offset 76, the four-character code at 80, the bit count at
    // 84 and the red, green, blue and alpha masks at 88 to 100.
    const uint32_t flags = readU32(header, 76);
    if ((flags & PixelFourCC) != 0) {
        switch (readU32(header, 80)) {
        case fourCC("DXT1"): return uint32_t(DxgiFormat::BC1Unorm);
        case fourCC("DXT2"):
        case fourCC("DXT3"): return uint32_t(DxgiFormat::BC2Unorm);
        case fourCC("DXT4"):
        case fourCC("DXT5"): return uint32_t(DxgiFormat::BC3Unorm);
        case fourCC("ATI1"):
        case fourCC("BC4U"): return uint32_t(DxgiFormat::BC4Unorm);
        case fourCC("BC4S"): return uint32_t(DxgiFormat::BC4Snorm);
        case fourCC("ATI2"):
        case fourCC("BC5U"): return uint32_t(DxgiFormat::BC5Unorm);
        case fourCC("BC5S"): return uint32_t(DxgiFormat::BC5Snorm);
        default: return 0;
        }
    }
    // Only 32-bit RGB layouts are recognised. The masks tell RGBA from BGRA order, and BGRA
    // without the full alpha mask maps to the X variant. For example, masks 0xFF0000, 0xFF00, 0xFF
    // and alpha 0 give B8G8R8X8Unorm.
    if ((flags & PixelRgb) != 0 && readU32(header, 84) == 32) {
        const uint32_t red = readU32(header, 88), green = readU32(header, 92), blue = readU32(header, 96),
                       alpha = readU32(header, 100);
        if (red == 0xFF && green == 0xFF00 && blue == 0xFF0000 && alpha == 0xFF000000) {
            return uint32_t(DxgiFormat::R8G8B8A8Unorm);
        }
        if (red == 0xFF0000 && green == 0xFF00 && blue == 0xFF) {
            return uint32_t(alpha == 0xFF000000 ? DxgiFormat::B8G8R8A8Unorm : DxgiFormat::B8G8R8X8Unorm);
        }
    }
    return 0;
}

} // namespace

// Returns bytes per block and the block edge in texels: uncompressed formats use 1-texel blocks,
// BC formats use 4x4 blocks of 8 or 16 bytes. Callers treat the zero blockSize of unlisted formats
// as unsupported.
DxgiFormatInfo dxgiFormatInfo(uint32_t format) {
    switch (DxgiFormat(format)) {
    case DxgiFormat::R16G16B16A16Float: return {8, 1};
    case DxgiFormat::R8G8B8A8Unorm:
    case DxgiFormat::R8G8B8A8UnormSrgb:
    case DxgiFormat::B8G8R8A8Unorm:
    case DxgiFormat::B8G8R8X8Unorm:
    case DxgiFormat::B8G8R8A8UnormSrgb: return {4, 1};
    case DxgiFormat::R8G8Unorm: return {2, 1};
    case DxgiFormat::R8Unorm: return {1, 1};
    case DxgiFormat::BC1Unorm:
    case DxgiFormat::BC1UnormSrgb:
    case DxgiFormat::BC4Unorm:
    case DxgiFormat::BC4Snorm: return {8, 4};
    case DxgiFormat::BC2Unorm:
    case DxgiFormat::BC2UnormSrgb:
    case DxgiFormat::BC3Unorm:
    case DxgiFormat::BC3UnormSrgb:
    case DxgiFormat::BC5Unorm:
    case DxgiFormat::BC5Snorm:
    case DxgiFormat::BC6HUf16:
    case DxgiFormat::BC6HSf16:
    case DxgiFormat::BC7Unorm:
    case DxgiFormat::BC7UnormSrgb: return {16, 4};
    }
    return {};
}

// Rounds both sides up to whole blocks; e.g. BC1 at 10x6 gives a pitch of (10+3)/4*8 = 24 bytes
// and 24 * (6+3)/4 = 48 bytes. An unsupported format returns 0 and leaves rowPitch unwritten.
uint64_t mipByteSize(uint32_t format, uint32_t width, uint32_t height, uint32_t* rowPitch) {
    const DxgiFormatInfo info = dxgiFormatInfo(format);
    if (info.blockSize == 0) {
        return 0;
    }
    const uint64_t pitch = uint64_t(width + info.blockSize - 1) / info.blockSize * info.bytesPerBlock;
    if (rowPitch != nullptr) {
        *rowPitch = uint32_t(pitch);
    }
    return pitch * ((uint64_t(height) + info.blockSize - 1) / info.blockSize);
}

uint32_t fullMipCount(uint32_t width, uint32_t height) {
    // The bit width of the longer side is the number of halvings down to 1x1: 256x64 gives 9
    // levels and 300x1 also gives 9; the max with 1 makes 0x0 count as one level.
    return uint32_t(std::bit_width(std::max({width, height, 1u})));
}

std::optional<ReplacementImage> decodeDds(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.size() < HeaderOffset + HeaderSize || std::memcmp(bytes.data(), "DDS ", 4) != 0) {
        return fail(error, "DDS file is too short or has no DDS signature.");
    }
    const std::span<const uint8_t> header = bytes.subspan(HeaderOffset, HeaderSize);
    // The header's own size field at offset 0 must be 124 and the pixel-format size at 72 must be
    // 32.
    if (readU32(header, 0) != HeaderSize || readU32(header, 72) != 32) {
        return fail(error, "DDS header has the wrong size.");
    }
    if ((readU32(header, 108) & (Caps2CubeMap | Caps2Volume)) != 0) {
        return fail(error, "DDS cube maps and volume textures cannot replace textures.");
    }

    ReplacementImage image;
    // Height comes at offset 8, before width at 12.
    image.height = readU32(header, 8);
    image.width = readU32(header, 12);
    size_t dataOffset = HeaderOffset + HeaderSize;
    const bool dx10 = (readU32(header, 76) & PixelFourCC) != 0 && readU32(header, 80) == fourCC("DX10");
    if (dx10) {
        if (bytes.size() < dataOffset + Dx10Size) {
            return fail(error, "DDS file ends inside its DX10 header.");
        }
        const std::span<const uint8_t> extension = bytes.subspan(dataOffset, Dx10Size);
        // The DX10 extension must name a 2D resource, an array size of 0 or 1, and leave bit 0x4
        // of its field at offset 8 clear.
        if (readU32(extension, 4) != Dimension2D || readU32(extension, 12) > 1 || (readU32(extension, 8) & 0x4) != 0) {
            return fail(error, "DDS file is not a single 2D texture.");
        }
        image.format = readU32(extension, 0);
        dataOffset += Dx10Size;
    } else {
        image.format = legacyFormat(header);
    }
    if (dxgiFormatInfo(image.format).blockSize == 0) {
        return fail(error, "DDS pixel format " + std::to_string(image.format) + " is not supported.");
    }
    if (image.width == 0 || image.height == 0 || image.width > MaxReplacementDimension ||
        image.height > MaxReplacementDimension) {
        return fail(error, "DDS dimensions " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                               " are out of range.");
    }
    // Without FlagMipCount the count field is ignored and one level is assumed; a stored count of
    // 0 also becomes 1.
    uint32_t mipCount = (readU32(header, 4) & FlagMipCount) != 0 ? readU32(header, 24) : 1;
    mipCount = std::max(mipCount, 1u);
    // Capping the count at the halving chain bounds the loop below; a 16x16 texture allows at most
    // 5 levels.
    if (mipCount > fullMipCount(image.width, image.height)) {
        return fail(error, "DDS mip count " + std::to_string(mipCount) + " exceeds what its size allows.");
    }

    uint64_t offset = 0;
    const uint64_t available = bytes.size() - dataOffset;
    // Each level halves with a floor of 1 and starts where the previous one ended, checked against
    // the bytes left after each step. BC1 8x8 with 4 levels takes 32, 8, 8 and 8 bytes, 56 in all.
    for (uint32_t i = 0; i < mipCount; i++) {
        ReplacementMip mip;
        mip.width = std::max(1u, image.width >> i);
        mip.height = std::max(1u, image.height >> i);
        mip.size = mipByteSize(image.format, mip.width, mip.height, &mip.rowPitch);
        mip.offset = offset;
        offset += mip.size;
        if (offset > available) {
            return fail(error, "DDS file ends inside mip " + std::to_string(i) + ".");
        }
        image.mips.push_back(mip);
    }
    // Only the bytes the mips cover are copied; anything after the last level is dropped.
    image.data.assign(bytes.begin() + ptrdiff_t(dataOffset), bytes.begin() + ptrdiff_t(dataOffset + offset));
    return image;
}

std::optional<ReplacementImage> decodePng(std::span<const uint8_t> bytes, std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // Only the header is read here, so the size checks below run before any pixels are decoded.
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        return fail(error, std::string("PNG header cannot be read: ") + png.message);
    }
    if (png.width == 0 || png.height == 0 || png.width > MaxReplacementDimension ||
        png.height > MaxReplacementDimension) {
        png_image_free(&png);
        return fail(error, "PNG dimensions " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                               " are out of range.");
    }
    // Deflate expands at most about 1032 times and every row holds at least a filter byte and
    // one bit per texel, so a header claiming more than the file can carry is forged.
    const uint64_t leastRawBytes = uint64_t(png.height) * (1 + (uint64_t(png.width) + 7) / 8);
    // For a 1000x1000 header, leastRawBytes is 1000 * (1 + 125) = 126,000, so a file shorter than
    // 122 bytes fails here.
    if (leastRawBytes > uint64_t(bytes.size()) * 1032 + 1024) {
        png_image_free(&png);
        return fail(error, "PNG dimensions exceed what its data can hold.");
    }
    // Asking for RGBA makes libpng convert any source layout, so the image is always
    // R8G8B8A8Unorm.
    png.format = PNG_FORMAT_RGBA;
    ReplacementImage image;
    image.width = png.width;
    image.height = png.height;
    image.format = uint32_t(DxgiFormat::R8G8B8A8Unorm);
    image.data.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 asks libpng for tightly packed rows, matching the buffer sized by
    // PNG_IMAGE_SIZE.
    if (!png_image_finish_read(&png, nullptr, image.data.data(), 0, nullptr)) {
        return fail(error, std::string("PNG image cannot be decoded: ") + png.message);
    }
    // One level covers the whole buffer, with rows of width * 4 bytes.
    image.mips.push_back({image.width, image.height, image.width * 4, 0, image.data.size()});
    return image;
}

std::optional<ReplacementImage> decodeReplacementImage(std::span<const uint8_t> bytes, std::string* error) {
    static constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The DDS magic is tested here and again in decodeDds, which can also be called on its own.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "DDS ", 4) == 0) {
        return decodeDds(bytes, error);
    }
    if (bytes.size() >= sizeof(PngSignature) && std::memcmp(bytes.data(), PngSignature, sizeof(PngSignature)) == 0) {
        return decodePng(bytes, error);
    }
    return fail(error, "Replacement image is neither DDS nor PNG.");
}

} // namespace Lumira
