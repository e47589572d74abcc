/*
 * Decodes the texels a tile descriptor covers in TMEM into RGBA8 pixels, one row at a time.
 * decodeTMEMTile first builds a 256-entry lookup table when texels are palette indices or 4- or
 * 8-bit values. For each row, gatherRow copies the row's bytes into logical order, undoing the
 * odd-row word swap and wrapping at the address mask. One of the per-size decoders then turns
 * those bytes into pixels. For 32-bit RGBA a second row is gathered at the same offsets in the
 * high half, supplying blue and alpha.
 */
#include "lumira/tmem/decode.h"

#include <array>
#include <algorithm>
#include <cstring>
#include <memory>

namespace Lumira {

namespace {

constexpr uint32_t grey(uint32_t i, uint32_t a) {
    return packRGBA(i, i, i, a);
}

// Without a palette, 17 * v stretches 0-15 onto 0-255 (15 * 17 = 255) and CI shows the
// bank-prefixed index as grey. IA has 3 bits of intensity, where v = 15 gives 7 * 36 | 3 = 255,
// and a 1-bit alpha. YUV and unknown formats give opaque black.
uint32_t decodeTexel4(uint32_t v, uint8_t fmt, uint8_t palette) {
    switch (TexelFormat(fmt)) {
    case TexelFormat::RGBA:
    case TexelFormat::I:
        return grey(17 * v, 17 * v);
    case TexelFormat::CI: {
        const uint32_t c = ((uint32_t(palette) << 4) | v) & 0xFF;
        return grey(c, c);
    }
    case TexelFormat::IA:
        return grey(((v >> 1) * 36) | (v >> 2), (v & 1) ? 255 : 0);
    default:
        return OpaqueBlack;
    }
}

// IA splits the byte into intensity (high nibble) and alpha (low nibble), each repeated into both
// nibbles: 0xA5 gives intensity 0xAA and alpha 0x55.
uint32_t decodeTexel8(uint32_t v, uint8_t fmt) {
    switch (TexelFormat(fmt)) {
    case TexelFormat::RGBA:
    case TexelFormat::CI:
    case TexelFormat::I:
        return grey(v, v);
    case TexelFormat::IA:
        return grey((v & 0xF0) | (v >> 4), ((v & 0xF) << 4) | (v & 0xF));
    default:
        return OpaqueBlack;
    }
}

// An entry is the big-endian 16-bit value in the first two bytes at address; any tlut other than
// the two palette modes gives opaque black.
uint32_t decodePaletteEntry(const TMEM &tmem, uint32_t address, uint32_t tlut) {
    const uint16_t e = uint16_t(tmem[address] << 8 | tmem[address + 1]);
    switch (tlut) {
    case TLUTIA16:
        return decodeIA16(e);
    case TLUTRGBA16:
        return decodeRGBA16(e);
    default:
        return OpaqueBlack;
    }
}

// One row's bytes in logical order: odd rows are stored with the two 32-bit halves of every
// 8-byte word exchanged, and addresses wrap at the mask. Row starts are whole words.
void gatherRow(const TMEM &tmem, uint32_t base, uint32_t count, uint32_t mask, uint32_t orBits, bool odd,
               uint8_t *row) {
    // Rounds up to whole words, so up to 7 bytes past count are written: row must hold a multiple
    // of 8 bytes.
    const uint32_t words = (count + 7) / 8;
    const uint32_t swap = odd ? 4 : 0;
    for (uint32_t w = 0; w < words; w++) {
        // Wraps within mask, then adds orBits (0x800 selects the high half) and clears the low 3
        // bits, so at is a word start inside the 4096 bytes.
        const uint32_t at = (((base + w * 8) & mask) | orBits) & 0xFF8;
        // On odd rows the first logical 4 bytes are stored at +4 and the next 4 at +0.
        std::memcpy(row + w * 8, &tmem[at + swap], 4);
        std::memcpy(row + w * 8 + 4, &tmem[at + (swap ^ 4)], 4);
    }
}

// Texel sizes and formats whose texels come from a table indexed by one byte or nibble.
void decodeIndexed4(const uint8_t *row, uint32_t width, const uint32_t *table, uint32_t *out) {
    // The high nibble is the left texel; an odd width takes only the high nibble of the last byte.
    for (uint32_t x = 0; x + 1 < width; x += 2) {
        out[x] = table[row[x >> 1] >> 4];
        out[x + 1] = table[row[x >> 1] & 0xF];
    }
    if (width & 1) {
        out[width - 1] = table[row[(width - 1) >> 1] >> 4];
    }
}

// step is the byte distance between texels; only the first byte of a wider texel indexes the
// table.
void decodeIndexed(const uint8_t *row, uint32_t width, uint32_t step, const uint32_t *table, uint32_t *out) {
    for (uint32_t x = 0; x < width; x++) {
        out[x] = table[row[x * step]];
    }
}

// Every 16-bit colour decoded once, indexed in the host's byte order of the two bytes.
const std::array<uint32_t, 65536> &rgba16Table() {
    // Built once on first use, since a function-local static initialises once even with several
    // threads, and on the heap because 65536 entries are 256 KiB. The index swaps the two bytes of
    // v, so the value a little-endian memcpy makes of a big-endian pair finds its colour directly.
    static const auto table = [] {
        auto t = std::make_unique<std::array<uint32_t, 65536>>();
        for (uint32_t v = 0; v < 65536; v++) {
            (*t)[((v & 0xFF) << 8) | (v >> 8)] = decodeRGBA16(uint16_t(v));
        }
        return t;
    }();
    return *table;
}

void decode16(const uint8_t *row, uint32_t width, uint8_t fmt, uint32_t *out) {
    switch (TexelFormat(fmt)) {
    case TexelFormat::RGBA: {
        const std::array<uint32_t, 65536> &table = rgba16Table();
        for (uint32_t x = 0; x < width; x++) {
            uint16_t raw;
            std::memcpy(&raw, row + 2 * x, 2);
            out[x] = table[raw];
        }
        break;
    }
    case TexelFormat::IA:
        for (uint32_t x = 0; x < width; x++) {
            // 16-bit IA: the first byte is intensity, the second alpha.
            out[x] = grey(row[2 * x], row[2 * x + 1]);
        }
        break;
    case TexelFormat::CI:
    case TexelFormat::I:
        for (uint32_t x = 0; x < width; x++) {
            const uint32_t b0 = row[2 * x], b1 = row[2 * x + 1];
            out[x] = packRGBA(b0, b1, b0, b1);
        }
        break;
    default:
        std::fill(out, out + width, OpaqueBlack);
        break;
    }
}

// 32-bit texels other than RGBA: odd texels repeat their first two bytes, even texels
// their last two.
void decode32Other(const uint8_t *row, uint32_t width, uint8_t fmt, uint32_t *out) {
    if (fmt != uint8_t(TexelFormat::CI) && fmt != uint8_t(TexelFormat::IA) && fmt != uint8_t(TexelFormat::I)) {
        std::fill(out, out + width, OpaqueBlack);
        return;
    }
    for (uint32_t x = 0; x < width; x++) {
        const uint8_t *t = row + 4 * x + ((x & 1) ? 0 : 2);
        out[x] = packRGBA(t[0], t[1], t[0], t[1]);
    }
}

void decodeRGBA32(const uint8_t *low, const uint8_t *high, uint32_t width, uint32_t *out) {
    for (uint32_t x = 0; x < width; x++) {
        // The low half supplies red and green and the high half blue and alpha, two bytes per
        // texel each.
        out[x] = packRGBA(low[2 * x], low[2 * x + 1], high[2 * x], high[2 * x + 1]);
    }
}

} // namespace

void decodeTMEMTile(const TMEM &tmem, const TileDescriptor &tile, uint32_t width, uint32_t height, uint32_t tlut,
                    std::vector<uint32_t> &out) {
    // Resized before the early return, so out always ends with width * height entries.
    out.resize(size_t(width) * height);
    if (width == 0 || height == 0) {
        return;
    }
    const bool rgba32 = tile.isRGBA32();
    const uint32_t siz = tile.siz & 3;
    // Palette modes and 32-bit RGBA read texels from the low half only, so addresses wrap at 2048
    // bytes; otherwise they wrap at 4096.
    const uint32_t mask = (rgba32 || tlut != TLUTNone) ? 0x7FF : 0xFFF;
    const uint32_t shift = rgba32 ? 2 : siz;
    const uint32_t texelBytes = siz == 0 ? 1 : (siz == 3 && !rgba32 ? 4 : 2);
    // Bytes from the first texel's start to the last texel's end: 16-bit width 4 gives (3 << 2 >>
    // 1) + 2 = 8, and 4-bit width 5 gives (4 >> 1) + 1 = 3. 32-bit RGBA uses shift 2, since each
    // half holds 2 bytes per texel.
    const uint32_t count = uint32_t(((uint64_t(width) - 1) << shift >> 1) + texelBytes);
    const uint32_t address = tile.tmem * 8u;
    const uint32_t stride = tile.line * 8u;

    // Palettes and the byte-indexed formats decode through one table.
    std::array<uint32_t, 256> table;
    // Without a palette, 16- and 32-bit texels are decoded directly and table is left unfilled.
    const bool indexed = tlut != TLUTNone || siz < 2;
    if (tlut != TLUTNone) {
        if (siz == 0) {
            for (uint32_t n = 0; n < 16; n++) {
                // A 4-bit palette is a 128-byte bank chosen by tile.palette in the high half, with
                // entries 8 bytes apart; only the first two bytes of each are read. E.g. palette
                // 2, entry 3: (24 + 256) ^ 0x800 = 0x918.
                table[n] = decodePaletteEntry(tmem, ((n * 8 + tile.palette * 128u) ^ 0x800) & 0xFF8, tlut);
            }
        } else {
            for (uint32_t b = 0; b < 256; b++) {
                // 8-bit indices use all 256 entries from the start of the high half; entry 255
                // sits at 0xFF8.
                table[b] = decodePaletteEntry(tmem, (b * 8 + 0x800) & 0xFF8, tlut);
            }
        }
    } else if (siz == 0) {
        for (uint32_t n = 0; n < 16; n++) {
            table[n] = decodeTexel4(n, tile.fmt, tile.palette);
        }
    } else if (siz == 1) {
        for (uint32_t b = 0; b < 256; b++) {
            table[b] = decodeTexel8(b, tile.fmt);
        }
    }

    // Whole words, so the gather never stops inside one.
    std::vector<uint8_t> row((count + 7) & ~7u);
    // The high-half buffer is only needed, and only sized, for 32-bit RGBA.
    std::vector<uint8_t> high(rgba32 ? row.size() : 0);
    for (uint32_t y = 0; y < height; y++) {
        // Rows start stride bytes apart from the tile's start; base may pass the mask, and
        // gatherRow wraps it.
        const uint32_t base = address + y * stride;
        const bool odd = (y & 1) != 0;
        uint32_t *pixels = out.data() + size_t(y) * width;
        gatherRow(tmem, base, count, mask, 0, odd, row.data());
        if (indexed) {
            if (siz == 0) {
                decodeIndexed4(row.data(), width, table.data(), pixels);
            } else {
                // (1 << shift) >> 1 gives 1 byte for 8-bit texels, 2 for 16-bit and 32-bit RGBA,
                // and 4 for other 32-bit texels.
                decodeIndexed(row.data(), width, (1u << shift) >> 1, table.data(), pixels);
            }
        } else if (rgba32) {
            // Same offsets and same odd-row swap, but in the high half.
            gatherRow(tmem, base, count, mask, 0x800, odd, high.data());
            decodeRGBA32(row.data(), high.data(), width, pixels);
        } else if (siz == 2) {
            decode16(row.data(), width, tile.fmt, pixels);
        } else {
            decode32Other(row.data(), width, tile.fmt, pixels);
        }
    }
}

} // namespace Lumira
