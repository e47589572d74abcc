// Every format, size and palette mode over tile shapes that stress the addressing: odd
// widths, strides shorter and longer than a row, starts that wrap past the end of TMEM.
#pragma once

#include <cstdint>
#include <string>

#include "lumira/tmem/tile.h"

namespace Lumira::Testing {

struct TileCase {
    TileDescriptor tile;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;

    std::string describe() const {
        return "fmt " + std::to_string(tile.fmt) + " siz " + std::to_string(tile.siz) + " tlut " +
               std::to_string(tlut) + " tmem " + std::to_string(tile.tmem);
    }
};

// Calls visit(TileCase) for each case; stops early when visit returns false.
template <typename Visit>
void forEachTileCase(Visit visit) {
    struct Shape {
        uint16_t tmem, line;
        uint32_t width, height;
    };
    const Shape shapes[] = {{0, 4, 16, 8}, {3, 1, 7, 5}, {500, 8, 33, 9}, {250, 0, 5, 3}, {17, 16, 64, 3}};
    for (uint8_t fmt = 0; fmt <= 5; fmt++) {
        for (uint8_t siz = 0; siz <= 3; siz++) {
            for (uint32_t tlut : {0u, 0x8000u, 0xC000u, 0x4000u}) {
                for (const Shape &shape : shapes) {
                    TileCase c;
                    c.tile.fmt = fmt;
                    c.tile.siz = siz;
                    c.tile.tmem = shape.tmem;
                    c.tile.line = shape.line;
                    c.tile.palette = uint8_t(shape.tmem % 16);
                    c.width = shape.width;
                    c.height = shape.height;
                    c.tlut = tlut;
                    if (!visit(c)) {
                        return;
                    }
                }
            }
        }
    }
}

} // namespace Lumira::Testing
