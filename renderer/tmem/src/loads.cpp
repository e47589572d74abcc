#include "lumira/tmem/loads.h"

#include <algorithm>

namespace Lumira {

namespace {

struct LoadShape {
    uint32_t rowBytes = 0; // bytes per RDRAM row of the texture image
    uint32_t start = 0;    // first RDRAM byte
    uint32_t units = 0;    // 8-byte words per row, or palette entries
    uint32_t rows = 0;
};

LoadShape loadShape(const LoadOperation &load) {
    const TileDescriptor &t = load.tile;
    const TextureImage &image = load.textureImage;
    LoadShape shape;
    shape.rowBytes = rowBytes(image.width, image.siz);
    const uint32_t shift = 4u - std::min<uint32_t>(t.siz, 3);
    if (load.kind == LoadKind::Block) {
        shape.start = image.address + ((uint32_t(t.uls) << image.siz) >> 1) + uint32_t(t.ult) * shape.rowBytes;
        shape.units = t.lrs >= t.uls ? ((uint32_t(t.lrs) - t.uls) >> shift) + 1 : 0;
        shape.rows = 1;
        return shape;
    }
    const uint32_t uls = t.uls >> 2, lrs = t.lrs >> 2, ult = t.ult >> 2, lrt = t.lrt >> 2;
    shape.start = image.address + ((uls << image.siz) >> 1) + ult * shape.rowBytes;
    if (lrs >= uls) {
        shape.units = load.kind == LoadKind::TLUT ? lrs - uls + 1 : ((lrs - uls) >> shift) + 1;
    }
    shape.rows = lrt >= ult ? lrt - ult + 1 : 0;
    return shape;
}

// TMEM addressing of one load: the running byte address, the odd-row swap and the wrap.
// A unit (word or palette entry) takes 8 bytes, or 4 in each half for 32-bit RGBA.
struct TMEMCursor {
    uint32_t t = 0;
    uint32_t x = 0;
    uint32_t wrap = 0xFFF;
    uint32_t unitBytes = 8;

    explicit TMEMCursor(bool rgba32) : wrap(rgba32 ? 0x7FF : 0xFFF), unitBytes(rgba32 ? 4 : 8) {}
    void next() { t = (t + unitBytes) & wrap; }
};

// Rows whose bytes later rows of the same load overwrite are not copied at all: with a
// stride of at least a row, only the rows TMEM holds survive; with a stride of 0 every row
// lands on the same words, so only the last does.
uint32_t rowsToSkip(uint32_t rows, uint32_t stride, uint32_t bytesPerRow, uint32_t area) {
    if (rows == 0) {
        return 0;
    }
    if (stride == 0) {
        return rows - 1;
    }
    if (stride < bytesPerRow) {
        return 0;
    }
    const uint32_t fit = (stride + area - 1) / stride;
    return fit < rows ? rows - fit : 0;
}

void copyWord(const RDRAMView &rdram, uint32_t address, TMEMCursor &c, TMEM &tmem, bool rgba32) {
    if (rgba32) {
        // R, G of each texel to the low half, B, A to the same place in the high half.
        static constexpr uint32_t Low[4] = {0, 1, 4, 5};
        static constexpr uint32_t High[4] = {2, 3, 6, 7};
        for (uint32_t i = 0; i < 4; i++) {
            const uint32_t at = (c.t + i) ^ c.x;
            tmem[at] = rdram.consoleByte(address + Low[i]);
            tmem[at | 0x800] = rdram.consoleByte(address + High[i]);
        }
        return;
    }
    for (uint32_t i = 0; i < 8; i++) {
        tmem[(c.t + i) ^ c.x] = rdram.consoleByte(address + i);
    }
}

void copyEntry(uint16_t entry, TMEMCursor &c, TMEM &tmem, bool rgba32) {
    const uint8_t high = uint8_t(entry >> 8), low = uint8_t(entry);
    const uint32_t count = rgba32 ? 4 : 8;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t at = (c.t + i) ^ c.x;
        tmem[at] = (i & 1) ? low : high;
        if (rgba32) {
            tmem[at | 0x800] = (i & 1) ? low : high;
        }
    }
}

void copyRows(const LoadOperation &load, const LoadShape &shape, const RDRAMView &rdram, TMEM &tmem) {
    const TileDescriptor &tile = load.tile;
    const bool rgba32 = tile.isRGBA32();
    const bool palette = load.kind == LoadKind::TLUT;
    const uint32_t stride = tile.line * (palette ? 32u : 8u);
    const uint32_t area = rgba32 ? TMEMHalf : TMEMSize;
    const uint32_t startMask = rgba32 ? 0x7F8 : 0xFF8;
    TMEMCursor c(rgba32);

    const uint32_t skipped = rowsToSkip(shape.rows, stride, shape.units * c.unitBytes, area);
    uint32_t start = shape.start + skipped * shape.rowBytes;
    c.t = (tile.tmem * 8u + skipped * stride) & startMask;
    c.x = (skipped & 1) ? 4 : 0;
    for (uint32_t row = skipped; row < shape.rows; row++) {
        const uint32_t rowStart = c.t;
        uint32_t address = start;
        for (uint32_t unit = 0; unit < shape.units; unit++) {
            if (palette) {
                copyEntry(uint16_t(rdram.consoleByte(address) << 8 | rdram.consoleByte(address + 1)), c, tmem, rgba32);
                address += 2;
            } else {
                copyWord(rdram, address, c, tmem, rgba32);
                address += 8;
            }
            c.next();
        }
        start += shape.rowBytes;
        c.t = (rowStart + stride) & c.wrap;
        c.x ^= 4;
    }
}

void copyBlock(const LoadOperation &load, const LoadShape &shape, const RDRAMView &rdram, TMEM &tmem) {
    const TileDescriptor &tile = load.tile;
    const bool rgba32 = tile.isRGBA32();
    TMEMCursor c(rgba32);
    c.t = (tile.tmem * 8u) & (rgba32 ? 0x7F8u : 0xFF8u);
    // The line step (dxt) is 1.11 fixed point: each whole line crossed swaps the halves of
    // the words that follow and moves them one TMEM line on.
    uint32_t accumulator = 0;
    uint32_t address = shape.start;
    for (uint32_t word = 0; word < shape.units; word++) {
        copyWord(rdram, address, c, tmem, rgba32);
        address += 8;
        accumulator += tile.lrt;
        while (accumulator >= 2048) {
            accumulator -= 2048;
            c.x ^= 4;
            c.t += tile.line * 8u;
        }
        c.next();
    }
}

} // namespace

bool isValidLoad(LoadKind kind, uint16_t uls, uint16_t lrs) {
    if (lrs < uls) {
        return false;
    }
    return kind != LoadKind::Block || lrs < 2048;
}

LoadFootprint loadFootprint(const LoadOperation &load) {
    const TileDescriptor &tile = load.tile;
    const LoadShape shape = loadShape(load);
    LoadFootprint f;
    f.rgba32 = tile.isRGBA32();
    f.tmemMask = f.rgba32 ? 255 : 511;
    f.tmemWord = tile.tmem;
    f.rdramStart = shape.start;
    const uint32_t unitBytes = f.rgba32 ? 4 : 8;
    if (shape.rows == 0 || shape.units == 0) {
        f.rdramEnd = shape.start;
        return f;
    }
    const uint32_t earlierRows = shape.rows - 1;
    switch (load.kind) {
    case LoadKind::Tile:
        f.rdramEnd = shape.start + earlierRows * shape.rowBytes + shape.units * 8;
        f.tmemWords = (earlierRows * tile.line * 8 + shape.units * unitBytes) / 8;
        f.lineTexels = uint32_t(tile.line) << (4 - std::min<uint32_t>(tile.siz, 3) + (f.rgba32 ? 1 : 0));
        f.rows = shape.rows;
        break;
    case LoadKind::Block:
        f.rdramEnd = shape.start + shape.units * 8;
        f.tmemWords = shape.units * unitBytes / 8;
        break;
    case LoadKind::TLUT:
        f.rdramEnd = shape.start + earlierRows * shape.rowBytes + shape.units * 2;
        f.tmemWords = (earlierRows * tile.line * 32 + shape.units * unitBytes) / 8;
        break;
    }
    return f;
}

void applyLoad(const LoadOperation &load, const RDRAMView &rdram, TMEM &tmem) {
    const LoadShape shape = loadShape(load);
    if (shape.units == 0 || shape.rows == 0) {
        return;
    }
    if (load.kind == LoadKind::Block) {
        copyBlock(load, shape, rdram, tmem);
    } else {
        copyRows(load, shape, rdram, tmem);
    }
}

} // namespace Lumira
