/*
 * Builds image and cache files byte by byte for the tests. makePng writes the signature, IHDR,
 * optional PLTE and tRNS, one zlib-compressed IDAT of rows and IEND. makeDds writes a DDS header
 * with either RGBA masks or a four-character code, plus an extension header for "DX10".
 * appendLowMipEntry lays out one low-mip cache entry. PNG fields are big-endian through
 * putU32BigEndian, while DDS and cache fields are little-endian through putU32.
 */
#include "image_fixture.h"

#include <zlib.h>

namespace Lumira::test {

namespace {

void putU32BigEndian(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(uint8_t(value >> shift));
    }
}

// The CRC-32 covers the chunk type and data but not the length, as PNG requires.
void putChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    putU32BigEndian(png, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    putU32BigEndian(png, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

} // namespace

void putU32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(uint8_t(value >> shift));
    }
}

// The header is the magic, six values, each mip's size, each mip's row pitch and the path; every
// mip then starts at the next 512-byte boundary. With two mips and a 5-byte path, the header takes
// 4 + 24 + 16 + 5 = 49 bytes, so the first mip starts at 512.
void appendLowMipEntry(std::vector<uint8_t>& file, const std::string& path, uint32_t width, uint32_t height,
                       uint32_t dxgiFormat, const std::vector<LowMipFixtureMip>& mips, const char* magic) {
    file.insert(file.end(), magic, magic + 4);
    for (uint32_t value : {3u, width, height, dxgiFormat, uint32_t(mips.size()), uint32_t(path.size())}) {
        putU32(file, value);
    }
    for (const LowMipFixtureMip& mip : mips) {
        putU32(file, uint32_t(mip.data.size()));
    }
    for (const LowMipFixtureMip& mip : mips) {
        putU32(file, mip.rowPitch);
    }
    file.insert(file.end(), path.begin(), path.end());
    for (const LowMipFixtureMip& mip : mips) {
        file.resize((file.size() + 511) / 512 * 512, 0);
        file.insert(file.end(), mip.data.begin(), mip.data.end());
    }
}

std::vector<uint8_t> makePng(uint32_t width, uint32_t height, uint8_t colourType, const std::vector<uint8_t>& texels,
                             const std::vector<uint8_t>& palette, const std::vector<uint8_t>& transparency) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putU32BigEndian(header, width);
    putU32BigEndian(header, height);
    // Bit depth 8, then compression, filter and interlace, all zero.
    header.insert(header.end(), {8, colourType, 0, 0, 0});
    putChunk(png, "IHDR", header);
    if (!palette.empty()) {
        putChunk(png, "PLTE", palette);
    }
    if (!transparency.empty()) {
        putChunk(png, "tRNS", transparency);
    }
    // Row length is inferred from the texel count: 16 bytes at height 2 give 8-byte rows.
    const size_t rowBytes = texels.size() / height;
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < height; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), texels.begin() + ptrdiff_t(y * rowBytes), texels.begin() + ptrdiff_t((y + 1) * rowBytes));
    }
    uLongf compressedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> compressed(compressedSize);
    compress(compressed.data(), &compressedSize, raw.data(), uLong(raw.size()));
    compressed.resize(compressedSize);
    putChunk(png, "IDAT", compressed);
    putChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> makeDds(uint32_t width, uint32_t height, uint32_t mipCount, const std::string& fourCC,
                             const std::vector<uint8_t>& data, uint32_t dxgiFormat) {
    std::vector<uint8_t> dds = {'D', 'D', 'S', ' '};
    putU32(dds, 124);
    // The last flag is set only when more than one mip is written.
    putU32(dds, 0x1 | 0x2 | 0x4 | 0x1000 | (mipCount > 1 ? 0x20000 : 0));
    putU32(dds, height);
    putU32(dds, width);
    putU32(dds, 0);
    putU32(dds, 0);
    putU32(dds, mipCount);
    dds.resize(dds.size() + 44, 0);
    putU32(dds, 32);
    if (fourCC.empty()) {
        putU32(dds, 0x40 | 0x1);
        putU32(dds, 0);
        putU32(dds, 32);
        for (uint32_t mask : {0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u}) {
            putU32(dds, mask);
        }
    } else {
        putU32(dds, 0x4);
        // Exactly the first four characters of fourCC are copied, so it must hold at least four.
        dds.insert(dds.end(), fourCC.begin(), fourCC.begin() + 4);
        dds.resize(dds.size() + 20, 0);
    }
    putU32(dds, 0x1000);
    dds.resize(dds.size() + 16, 0);
    // Only "DX10" gets the extra header carrying dxgiFormat.
    if (fourCC == "DX10") {
        putU32(dds, dxgiFormat);
        putU32(dds, 3);
        putU32(dds, 0);
        putU32(dds, 1);
        putU32(dds, 0);
    }
    dds.insert(dds.end(), data.begin(), data.end());
    return dds;
}

} // namespace Lumira::test
