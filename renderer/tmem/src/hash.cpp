/*
 * Computes texture names with XXH3. hashTMEM streams, in a fixed order, the TMEM bytes a tile
 * covers, then the palette bytes for palette modes, then the tile's shape fields. TMEMHasher clips
 * the stream to TMEM and wraps rows inside the texel area. From version 5 it also records which
 * palette entries the texel bytes index, so texels must all be fed before feedPalette. Lower
 * versions turn each rule back so older names come out unchanged. hashTextureLoad instead hashes
 * the span of emulated memory a tile load would read.
 */
#include "lumira/tmem/hash.h"

#include <algorithm>
#include <array>
#include <bit>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace Lumira {

namespace {

class TMEMHasher {
public:
    TMEMHasher(const TMEM &tmem, const TileDescriptor &tile, uint32_t tlut, uint32_t version)
        : tmem(tmem), siz(tile.siz), version(version), trackPalette(version >= 5 && tlut != TLUTNone) {
        XXH3_64bits_reset(&state);
        const bool hasTLUT = tlut != TLUTNone;
        // From version 3 a palette mode, and 32-bit RGBA at any version, confine texels to the low
        // 2048 bytes, where rows wrap; otherwise rows wrap at 4096.
        texelArea = ((version >= 3 && hasTLUT) || tile.isRGBA32()) ? TMEMHalf : TMEMSize;
    }

    uint32_t area() const { return texelArea; }

    void feed(const void *data, size_t size) { XXH3_64bits_update(&state, data, size); }

    // Feeds TMEM bytes at base + address, gathering the palette entries they index.
    void feedTMEM(uint32_t base, uint32_t address, uint32_t length) {
        const uint32_t at = base + address;
        // Nothing past TMEM's end is fed; a span reaching past it is cut at 4096.
        if (length == 0 || at >= TMEMSize) {
            return;
        }
        length = std::min(length, TMEMSize - at);
        feed(&tmem[at], length);
        if (!trackPalette) {
            return;
        }
        // Every byte fed counts as palette indices: both nibbles for 4-bit texels and the whole
        // byte otherwise, so a 16-bit texel marks both of its bytes.
        for (uint32_t i = 0; i < length; i++) {
            const uint8_t byte = tmem[at + i];
            if (siz == 0) {
                markUsed(byte & 15);
                markUsed(byte >> 4);
            } else {
                markUsed(byte);
            }
        }
    }

    void feedSpan(uint32_t address, uint32_t base, uint32_t length, bool odd) {
        // A span crossing the end of the texel area is fed up to the end and continues from 0,
        // capped at address bytes so it never reaches back to where it began. E.g. area 2048,
        // address 2040, length 16: 8 bytes at 2040, then 8 at 0.
        if (address + length > texelArea) {
            const uint32_t first = texelArea - address;
            feedTMEM(base, address, first);
            length = std::min(length - first, address);
            address = 0;
        }
        if (odd && version >= 4) {
            // Odd rows are stored with the halves of every word swapped; only the last,
            // partial word is taken in its logical order.
            const uint32_t full = length & ~7u;
            feedTMEM(base, address, full);
            address += full;
            length -= full;
            // For a last word of L bytes, L = 6 feeds stored bytes 0-1, then 4-7; L = 3 feeds
            // stored bytes 4-6, which hold the row's first three bytes.
            if (length >= 5) {
                feedTMEM(base, address, length - 4);
                feedTMEM(base, address + 4, 4);
            } else if (length >= 1) {
                feedTMEM(base, address + 4, length);
            }
            return;
        }
        feedTMEM(base, address, length);
    }

    void feedPalette(uint8_t palette) {
        // A 4-bit palette is a 128-byte bank of 16 eight-byte entries chosen by palette; an 8-bit
        // palette is the whole high half.
        const uint32_t paletteBase = siz == 0 ? TMEMHalf + palette * 128u : TMEMHalf;
        if (version < 5) {
            // Before version 5 the whole palette region is hashed, used or not.
            feedTMEM(0, paletteBase, siz == 0 ? 128 : 2048);
            return;
        }
        if (siz == 0) {
            // With all 16 entries used, one 128-byte feed gives the same byte stream, and so the
            // same digest, as feeding each entry in turn.
            if (used[0] == 0xFFFF) {
                feedTMEM(0, paletteBase, 128);
            } else {
                feedEntries(paletteBase, used[0]);
            }
            return;
        }
        // Each 64-bit mask covers 64 entries of 8 bytes, 512 bytes of the high half.
        for (uint32_t w = 0; w < 4; w++) {
            if (used[w] == ~uint64_t(0)) {
                feedTMEM(0, TMEMHalf + 512 * w, 512);
            } else {
                feedEntries(TMEMHalf + 512 * w, used[w]);
            }
        }
    }

    uint64_t digest() { return XXH3_64bits_digest(&state); }

private:
    // Sets bit entry & 63 of word entry >> 6; 4-bit indices stay below 16 and touch only used[0].
    void markUsed(uint32_t entry) { used[entry >> 6] |= uint64_t(1) << (entry & 63); }

    // Feeds the 8-byte entries whose bits are set, lowest first, clearing the lowest set bit each
    // pass.
    void feedEntries(uint32_t base, uint64_t bits) {
        while (bits != 0) {
            feedTMEM(0, base + 8 * uint32_t(std::countr_zero(bits)), 8);
            bits &= bits - 1;
        }
    }

    const TMEM &tmem;
    uint8_t siz;
    uint32_t version;
    bool trackPalette;
    uint32_t texelArea = TMEMSize;
    std::array<uint64_t, 4> used{};
    XXH3_state_t state;
};

template <typename T>
void feedLittleEndian(TMEMHasher &hasher, T value) {
    // Fixed little-endian bytes, so the name does not depend on the host's byte order.
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); i++) {
        bytes[i] = uint8_t(value >> (8 * i));
    }
    hasher.feed(bytes, sizeof(T));
}

} // namespace

uint64_t hashTMEM(const TMEM &tmem, const TileDescriptor &tile, uint16_t width, uint16_t height, uint32_t tlut,
                  uint32_t version) {
    TMEMHasher hasher(tmem, tile, tlut, version);
    const bool rgba32 = tile.isRGBA32();
    const uint32_t mask = hasher.area() - 1;
    const uint32_t shift = rgba32 ? 2 : tile.siz;
    // Bytes in one row, at least 1: a 1-texel 4-bit row computes 0 and is raised to 1, while
    // 16-bit width 4 gives 8.
    const uint32_t rowSize = std::max<uint32_t>((uint32_t(width) << shift) / 2, 1);
    const uint32_t stride = tile.line * 8u;
    const uint32_t start = (tile.tmem * 8u) & mask;
    // 32-bit RGBA hashes the same offsets in both halves, the low half first.
    const uint32_t halves = rgba32 ? 2 : 1;

    if (version < 2 || stride <= rowSize) {
        // A height of 0 hashes the first row alone.
        const uint32_t length = stride * (std::max<uint32_t>(height, 1) - 1) + rowSize;
        for (uint32_t half = 0; half < halves; half++) {
            hasher.feedSpan(start, half * TMEMHalf, length, false);
        }
    } else {
        // Otherwise each row is fed alone, skipping the bytes between rows, and odd rows take the
        // swapped-halves rule.
        for (uint32_t half = 0; half < halves; half++) {
            for (uint32_t r = 0; r < height; r++) {
                hasher.feedSpan((start + r * stride) & mask, half * TMEMHalf, rowSize, (r & 1) != 0);
            }
        }
    }
    // Comes after the texels, so the used-entry marks are complete.
    if (tlut != TLUTNone) {
        hasher.feedPalette(tile.palette);
    }
    // The shape fields come last, in this order and at these widths; changing either changes every
    // name.
    feedLittleEndian(hasher, width);
    feedLittleEndian(hasher, height);
    feedLittleEndian(hasher, tlut);
    feedLittleEndian(hasher, tile.line);
    feedLittleEndian(hasher, tile.siz);
    feedLittleEndian(hasher, tile.fmt);
    return hasher.digest();
}

std::optional<uint64_t> hashTextureLoad(const RDRAMView &rdram, const TileDescriptor &tile, const TextureImage &image,
                                        uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t siz,
                                        uint8_t fmt, uint16_t first, uint16_t second) {
    if (lrs < uls) {
        return std::nullopt;
    }
    const uint64_t row = rowBytes(image.width, image.siz);
    // The start is the image address plus the bytes of uls whole texels plus ult whole rows; rows
    // counts the rows after the first.
    const uint64_t start = uint64_t(image.address) + ((uint64_t(uls >> 2) << image.siz) >> 1) + (ult >> 2) * row;
    const int64_t rows = int64_t(lrt >> 2) - int64_t(ult >> 2);
    // The whole 8-byte words the span from uls to lrs adds beyond the first, at the tile's texel
    // size; e.g. 16-bit texels 4 to 7: 3 >> 2 = 0.
    const uint64_t words = uint64_t((lrs >> 2) - (uls >> 2)) >> (4 - std::min<uint32_t>(tile.siz, 3));
    if (rows < 0) {
        return std::nullopt;
    }
    // E.g. a 16-bit image 16 texels wide at 0x400, texels 4-7 of rows 3-4: start 0x468 and length
    // 1 * 32 + 0 + 8 = 40.
    const uint64_t length = uint64_t(rows) * row + words * 8 + 8;
    // A span past the committed size gives no name at all rather than a hash of part of it.
    if (start + length > rdram.size) {
        return std::nullopt;
    }
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    // Hashes the bytes as stored in the host-order view, not reordered as consoleByte would.
    XXH3_64bits_update(&state, rdram.data + start, length);
    // siz, fmt and the two caller values, little-endian, make 6 bytes after the texels.
    const uint8_t tail[6] = {siz, fmt, uint8_t(first), uint8_t(first >> 8), uint8_t(second), uint8_t(second >> 8)};
    XXH3_64bits_update(&state, tail, sizeof(tail));
    return XXH3_64bits_digest(&state);
}

} // namespace Lumira
