// Emulated memory for load tests: console bytes written where the CPU side keeps them
// (32-bit words in host order, byte x at x XOR 3), and tile descriptors by their fields.
#pragma once

#include <cstdint>
#include <vector>

#include "lumira/tmem/loads.h"

namespace Lumira::Testing {

struct FakeRDRAM {
    std::vector<uint8_t> bytes;

    explicit FakeRDRAM(uint32_t size) : bytes(size) {}
    void put(uint32_t address, uint8_t value) { bytes[address ^ 3] = value; }
    void put16(uint32_t address, uint16_t value) {
        put(address, uint8_t(value >> 8));
        put(address + 1, uint8_t(value));
    }
    RDRAMView view() const { return {bytes.data(), uint32_t(bytes.size())}; }
};

inline TileDescriptor tileOf(uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette = 0) {
    TileDescriptor tile;
    tile.fmt = fmt;
    tile.siz = siz;
    tile.line = line;
    tile.tmem = tmem;
    tile.palette = palette;
    return tile;
}

} // namespace Lumira::Testing
