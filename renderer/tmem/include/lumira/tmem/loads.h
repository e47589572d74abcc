// Texture-memory loads: the record a load command leaves in the workload, what it touches
// (RDRAM bytes and TMEM words, for tracking), and the copy into TMEM as the console's
// rasteriser lays it out (odd rows with the 32-bit halves of each word swapped, 32-bit RGBA
// split across the two halves, palette entries repeated four times).
#pragma once

#include <cstdint>

#include "lumira/tmem/tile.h"

namespace Lumira {

enum class LoadKind : uint32_t { Tile = 0, Block = 1, TLUT = 2 };

struct LoadOperation {
    LoadKind kind = LoadKind::Tile;
    // The tile descriptor after the command stored its coordinates.
    TileDescriptor tile;
    TextureImage textureImage;
    uint8_t tileIndex = 0;
    // As received; for a block load the fourth is the line step (dxt).
    uint16_t uls = 0;
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0;
};

// Emulated memory as the CPU side holds it: 32-bit words in host order, so the console byte
// at x lies at x XOR 3. Bytes past the committed size read as zero.
struct RDRAMView {
    const uint8_t *data = nullptr;
    uint32_t size = 0;

    uint8_t consoleByte(uint32_t address) const {
        return address < size ? data[address ^ 3] : 0;
    }
};

// What a load reads and writes, for tracking.
struct LoadFootprint {
    uint32_t rdramStart = 0;
    uint32_t rdramEnd = 0; // exclusive
    uint32_t tmemWord = 0;
    uint32_t tmemWords = 0;
    uint32_t tmemMask = 511; // 255 for 32-bit RGBA
    uint32_t lineTexels = 0; // 0 for block and palette loads
    uint32_t rows = 0;       // 0 for block and palette loads
    bool rgba32 = false;
};

// Whether a load command with these coordinates loads anything at all; the others only
// leave their coordinates in the tile.
bool isValidLoad(LoadKind kind, uint16_t uls, uint16_t lrs);

LoadFootprint loadFootprint(const LoadOperation &load);

// Copies the load's RDRAM bytes into TMEM. Addresses wrap inside TMEM; nothing is written
// outside its 4096 bytes and nothing is read outside the committed memory.
void applyLoad(const LoadOperation &load, const RDRAMView &rdram, TMEM &tmem);

} // namespace Lumira
