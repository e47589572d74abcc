// Command tables of the microcode families: the display-list flow commands, the stored
// words, the other-mode commands and the segmented image commands, with the geometry
// commands of each family placed from gbi_geometry.cpp.
#include "gbi_geometry.h"
#include "gbi_rdp_parts.h"
#include "lumira/displaylist/gbi.h"
#include "lumira/displaylist/interpreter.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

using DL = DisplayList;

void displayList(State *state, DL **cursor) {
    const DL &c = **cursor;
    const uint32_t target = state->rsp.fromSegmentedMasked(c.w1);
    if (c.p0(16, 1) == 0) {
        state->pushDisplayList(*cursor);
        if (state->failed()) {
            *cursor = nullptr;
            return;
        }
    }
    state->jumpTo(cursor, target);
}

void endDisplayList(State *state, DL **cursor) {
    *cursor = state->popDisplayList();
}

void storedWord1(State *state, DL **cursor) {
    state->storedWord1 = (*cursor)->w1;
}

void storedWord2(State *state, DL **cursor) {
    state->storedWord2 = (*cursor)->w1;
}

void loadMicrocode(State *state, DL **cursor) {
    state->interpreter->loadUCodeGBI((*cursor)->w1, state->storedWord1, false);
}

// F3D form: shift in bits 8-15, length in bits 0-7.
void setOtherModeLowF3D(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rsp.setOtherModeL(c.p0(0, 8), c.p0(8, 8), c.w1);
}

void setOtherModeHighF3D(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rsp.setOtherModeH(c.p0(0, 8), c.p0(8, 8), c.w1);
}

// F3DEX2 form: length - 1 in bits 0-7, 32 - shift - length in bits 8-15.
uint32_t shiftF3DEX2(const DL &c) {
    const int32_t shift = 31 - int32_t(c.p0(0, 8)) - int32_t(c.p0(8, 8));
    return shift > 0 ? uint32_t(shift) : 0;
}

void setOtherModeLowF3DEX2(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rsp.setOtherModeL(c.p0(0, 8) + 1, shiftF3DEX2(c), c.w1);
}

void setOtherModeHighF3DEX2(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rsp.setOtherModeH(c.p0(0, 8) + 1, shiftF3DEX2(c), c.w1);
}

void setTextureImageSegmented(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rdp.setTextureImage(uint8_t(c.p0(21, 3)), uint8_t(c.p0(19, 2)), uint16_t(c.p0(0, 12) + 1),
                               state->rsp.fromSegmented(c.w1));
}

void setDepthImageSegmented(State *state, DL **cursor) {
    state->rdp.setDepthImage(state->rsp.fromSegmented((*cursor)->w1));
}

void setColorImageSegmented(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rdp.setColorImage(uint8_t(c.p0(21, 3)), uint8_t(c.p0(19, 2)), uint16_t(c.p0(0, 12) + 1),
                             state->rsp.fromSegmented(c.w1));
}

void placeSegmentedImages(GBI &gbi) {
    gbi.handlers[0xFD] = setTextureImageSegmented;
    gbi.handlers[0xFE] = setDepthImageSegmented;
    gbi.handlers[0xFF] = setColorImageSegmented;
}

void setF3DConstants(GBI &gbi) {
    gbi.constants = {{uint32_t(GBIConstant::MatrixProjection), 0x1}, {uint32_t(GBIConstant::MatrixLoad), 0x2},
                     {uint32_t(GBIConstant::MatrixPush), 0x4},       {uint32_t(GBIConstant::ShadingSmooth), 0x200},
                     {uint32_t(GBIConstant::CullFront), 0x1000},     {uint32_t(GBIConstant::CullBoth), 0x3000}};
}

void setF3DEX2Constants(GBI &gbi) {
    gbi.constants = {{uint32_t(GBIConstant::MatrixProjection), 0x4}, {uint32_t(GBIConstant::MatrixLoad), 0x2},
                     {uint32_t(GBIConstant::MatrixPush), 0x1},       {uint32_t(GBIConstant::ShadingSmooth), 0x200000},
                     {uint32_t(GBIConstant::CullFront), 0x200},      {uint32_t(GBIConstant::CullBoth), 0x600}};
}

// The flow and state commands the F3D-style tables share.
void placeF3DStyle(GBI &gbi) {
    gbi.handlers[0x06] = displayList;
    gbi.handlers[0xB3] = storedWord2;
    gbi.handlers[0xB4] = storedWord1;
    gbi.handlers[0xB8] = endDisplayList;
    gbi.handlers[0xB9] = setOtherModeLowF3D;
    gbi.handlers[0xBA] = setOtherModeHighF3D;
    GBI_EXTENDED::place(gbi, 0x00);
    placeSegmentedImages(gbi);
}

// The same for the F3DEX2-style tables.
void placeF3DEX2Style(GBI &gbi) {
    gbi.handlers[0xDD] = loadMicrocode;
    gbi.handlers[0xDE] = displayList;
    gbi.handlers[0xDF] = endDisplayList;
    gbi.handlers[0xE1] = storedWord1;
    gbi.handlers[0xE2] = setOtherModeLowF3DEX2;
    gbi.handlers[0xE3] = setOtherModeHighF3DEX2;
    gbi.handlers[0xF1] = storedWord2;
    GBI_EXTENDED::place(gbi, 0xE0);
    placeSegmentedImages(gbi);
}

// F3D-style tables that can load other microcode.
void setupF3DStyleWithLoad(GBI &gbi) {
    placeF3DStyle(gbi);
    gbi.handlers[0xAF] = loadMicrocode;
    setF3DConstants(gbi);
}

} // namespace

namespace GBI_F3D {
void setup(GBI &gbi) {
    placeF3DStyle(gbi);
    placeF3DGeometry(gbi);
    setF3DConstants(gbi);
}
} // namespace GBI_F3D

namespace GBI_F3DEX {
void setup(GBI &gbi) {
    setupF3DStyleWithLoad(gbi);
    placeF3DEXGeometry(gbi);
}
} // namespace GBI_F3DEX

namespace GBI_F3DEX2 {
void setup(GBI &gbi) {
    placeF3DEX2Style(gbi);
    placeF3DEX2Geometry(gbi);
    setF3DEX2Constants(gbi);
}
} // namespace GBI_F3DEX2

namespace GBI_S2DEX {
void setup(GBI &gbi) {
    setupF3DStyleWithLoad(gbi);
    placeS2DEXGeometry(gbi);
    GBI_RDP::placeObjects(gbi, false);
}
} // namespace GBI_S2DEX

namespace GBI_S2DEX2 {
void setup(GBI &gbi) {
    placeF3DEX2Style(gbi);
    placeS2DEX2Geometry(gbi);
    setF3DEX2Constants(gbi);
    GBI_RDP::placeObjects(gbi, true);
}
} // namespace GBI_S2DEX2

} // namespace Lumira
