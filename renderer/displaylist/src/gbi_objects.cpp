// The S2DEX pair's object commands: render mode, object texture loads, and the texture
// rectangle that runs only when its continuation record carries the microcode's marker.
#include "gbi_rdp_parts.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

using DL = DisplayList;

void objectRenderMode(State *state, DL **cursor) {
    state->rsp.setObjectRenderMode((*cursor)->w1);
}

void objectLoadTexture(State *state, DL **cursor) {
    state->rsp.objectLoadTexture((*cursor)->w0, (*cursor)->w1);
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
        gbi.handlers[0x0B] = objectRenderMode;
        for (uint32_t command = 0x05; command <= 0x08; command++) {
            gbi.handlers[command] = objectLoadTexture;
        }
        gbi.handlers[0xE4] = guardedTexRect<0xE1>;
        gbi.resetFromTask = resetS2DEX2;
        gbi.resetFromLoad = resetS2DEX2;
        return;
    }
    gbi.handlers[0xB1] = objectRenderMode;
    for (uint32_t command = 0xC1; command <= 0xC4; command++) {
        gbi.handlers[command] = objectLoadTexture;
    }
    gbi.handlers[0xE4] = guardedTexRect<0xB4>;
    gbi.resetFromTask = resetS2DEX;
}

} // namespace GBI_RDP

} // namespace Lumira
