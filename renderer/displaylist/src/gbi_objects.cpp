// The S2DEX pair's object commands: render mode, object texture loads, the unscaled
// background in strips (the scaled one is in gbi_background.cpp), and the texture rectangle that runs only when its continuation
// record carries the microcode's marker.
#include "gbi_rdp_parts.h"
#include "lumira/displaylist/console_memory.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

using DL = DisplayList;
using GBI_RDP::BackgroundRecord;

void objectRenderMode(State *state, DL **cursor) {
    state->rsp.setObjectRenderMode((*cursor)->w1);
}

void objectLoadTexture(State *state, DL **cursor) {
    state->rsp.objectLoadTexture((*cursor)->w0, (*cursor)->w1);
}

// The copy form draws the image unscaled, a strip at a time: each strip is loaded into TMEM
// through tile 7 and drawn from tile 0, as the microcode does; a remainder below a whole
// strip is not drawn.
void backgroundCopy(State *state, DL **cursor) {
    const uint8_t *record = state->rdramPointer(state->rsp.fromSegmentedMasked((*cursor)->w1), BackgroundRecord::Size);
    if (record == nullptr) {
        return;
    }
    const BackgroundRecord bg(record);
    RDP &rdp = state->rdp;
    const uint32_t address = state->rsp.fromSegmented(bg.imageAddress);
    rdp.setTextureImage(bg.fmt, bg.siz, uint16_t(bg.imageWidth >> 2), state->rsp.fromSegmented(address));
    const uint16_t line = uint16_t(bg.siz < 3 ? bg.imageWidth >> (bg.siz + 2) : bg.imageWidth >> 4);
    for (const uint8_t tile : {7, 0}) {
        rdp.setTile(tile, bg.fmt, bg.siz, line, 0, bg.palette, 0, 0, 0, 0, 0, 0);
    }
    const uint16_t lrs = uint16_t(bg.imageWidth - 4);
    const uint16_t height = bg.fmt == 2 ? uint16_t(bg.scaleY >> 1) : bg.scaleY;
    if (height == 0) {
        return;
    }
    rdp.setTileSize(0, 0, 0, lrs, uint16_t(height - 4));
    const uint32_t strips = bg.imageHeight / height;
    for (uint32_t i = 0; i < strips; i++) {
        const uint16_t t0 = uint16_t(height * i);
        rdp.loadTile(7, 0, t0, lrs, uint16_t(t0 + height - 4));
        rdp.texRect(bg.frameX, bg.frameY + t0, bg.frameX + bg.frameWidth - 4, bg.frameY + t0 + height - 4, 0, 0, 0,
                    0x1000, 0x400, false);
    }
}

template <uint8_t Marker>
void guardedTexRect(State *state, DL **cursor) {
    if (state->holdsCommands(*cursor, 2) && (*cursor)[1].command() == Marker) {
        GBI_RDP::texRectDisplayList(state, cursor);
    }
}

void resetS2DEX(State *state) {
    state->rsp.objectRenderMode = 0;
}

void resetS2DEX2(State *state) {
    state->rsp.resetObjects();
}

} // namespace

namespace GBI_RDP {

void placeObjects(GBI &gbi, bool version2) {
    if (version2) {
        gbi.handlers[0x09] = background1Cycle;
        gbi.handlers[0x0A] = backgroundCopy;
        gbi.handlers[0x0B] = objectRenderMode;
        for (uint32_t command = 0x05; command <= 0x08; command++) {
            gbi.handlers[command] = objectLoadTexture;
        }
        gbi.handlers[0xE4] = guardedTexRect<0xE1>;
        gbi.resetFromTask = resetS2DEX2;
        gbi.resetFromLoad = resetS2DEX2;
        return;
    }
    gbi.handlers[0x01] = background1Cycle;
    gbi.handlers[0x02] = backgroundCopy;
    gbi.handlers[0xB1] = objectRenderMode;
    for (uint32_t command = 0xC1; command <= 0xC4; command++) {
        gbi.handlers[command] = objectLoadTexture;
    }
    gbi.handlers[0xE4] = guardedTexRect<0xB4>;
    gbi.resetFromTask = resetS2DEX;
}

} // namespace GBI_RDP

} // namespace Lumira
