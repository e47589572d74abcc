// Handlers of RDP commands kept apart from the main table filler: the texture-memory
// loads (0xF0 palette, 0xF3 block, 0xF4 tile), placed at command - offset (0 in display-list
// form, 0xC0 raw), the raw form's edge-coefficient triangles (raw slots 0x08-0x0F), and
// the S2DEX pair's object commands.
#pragma once

#include <cstdint>

#include "lumira/displaylist/console_memory.h"
#include "lumira/displaylist/gbi.h"

namespace Lumira {
class State;
}

namespace Lumira::GBI_RDP {

void setupLoads(GBI &gbi, uint32_t offset);
void setupRawTriangles(GBI &gbi);
// The display-list form's texture rectangle (two continuation records).
void texRectDisplayList(State *state, DisplayList **cursor);
// The S2DEX (version2: S2DEX2) object commands and hooks.
void placeObjects(GBI &gbi, bool version2);

// A background record: image and frame in 10.2 sizes, image position in 10.5, scales in
// 5.10 (the copy form's strip height in the scale y field).
struct BackgroundRecord {
    static constexpr uint32_t Size = 36;
    uint16_t imageX, imageWidth, frameWidth, imageY, imageHeight, frameHeight;
    int16_t frameX, frameY;
    uint32_t imageAddress;
    uint8_t fmt, siz, palette;
    uint16_t flip, scaleX, scaleY;
    int32_t imageYOrigin;

    explicit BackgroundRecord(const uint8_t *r)
        : imageX(uint16_t(consoleHalf(r, 0))), imageWidth(uint16_t(consoleHalf(r, 2))),
          frameWidth(uint16_t(consoleHalf(r, 6))), imageY(uint16_t(consoleHalf(r, 8))),
          imageHeight(uint16_t(consoleHalf(r, 10))), frameHeight(uint16_t(consoleHalf(r, 14))),
          frameX(consoleHalf(r, 4)), frameY(consoleHalf(r, 12)), imageAddress(consoleWord(r, 16)),
          fmt(consoleByte(r, 22)), siz(consoleByte(r, 23) & 3), palette(consoleByte(r, 25)),
          flip(uint16_t(consoleHalf(r, 26))), scaleX(uint16_t(consoleHalf(r, 28))),
          scaleY(uint16_t(consoleHalf(r, 30))), imageYOrigin(int32_t(consoleWord(r, 32))) {}
};

// The S2DEX pair's scaled background (one-cycle form).
void background1Cycle(State *state, DisplayList **cursor);

} // namespace Lumira::GBI_RDP
