// Rasteriser commands 0xE4-0xFF, the same under every microcode and in raw rasteriser
// lists. Each handler names the command's fields and calls one RDP operation.
#include "gbi_rdp_parts.h"
#include "lumira/displaylist/gbi.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

using DL = DisplayList;

// Rectangle corners and tile as decoded by rectFields, shared by both texture rectangle forms.
struct RectFields {
    int32_t ulx, uly, lrx, lry;
    uint8_t tile;
};

// The first two fields are passed on as the upper-left corner and the next two as the lower-right;
// fillRect decodes the same corner fields but takes no tile.
RectFields rectFields(const DL &c) {
    return {int32_t(c.p1(12, 12)), int32_t(c.p1(0, 12)), int32_t(c.p0(12, 12)), int32_t(c.p0(0, 12)),
            uint8_t(c.p1(24, 3))};
}

// In display lists s and t follow in the next record's w1, the steps in the w1 after it.
template <bool Flip>
void texRect(State *state, DL **cursor) {
    // The command and both continuation records must lie in emulated memory before either is read.
    // Clearing the cursor makes processDisplayLists stop without stepping past it.
    if (!state->holdsCommands(*cursor, 3)) {
        state->failFrame("texture rectangle runs outside emulated memory");
        *cursor = nullptr;
        return;
    }
    const DL &c = **cursor;
    const DL &first = (*cursor)[1];
    const DL &second = (*cursor)[2];
    const RectFields r = rectFields(c);
    // The cursor is left on the last continuation record; the walker's own increment then moves
    // past it.
    state->rdp.texRect(r.ulx, r.uly, r.lrx, r.lry, r.tile, int16_t(first.p1(16, 16)), int16_t(first.p1(0, 16)),
                       int16_t(second.p1(16, 16)), int16_t(second.p1(0, 16)), Flip);
    *cursor += 2;
}

// In raw lists the command is 16 bytes long; the walker steps over it.
template <bool Flip>
void texRectRaw(State *state, DL **cursor) {
    // There is no bounds check here because processRDPLists only calls a handler once all 16 bytes
    // (two records, from commandLengths) lie before the end or in the partial buffer.
    const DL &c = **cursor;
    // The second 8-byte record carries the texture coordinates and both steps.
    const DL &next = (*cursor)[1];
    const RectFields r = rectFields(c);
    state->rdp.texRect(r.ulx, r.uly, r.lrx, r.lry, r.tile, int16_t(next.p0(16, 16)), int16_t(next.p0(0, 16)),
                       int16_t(next.p1(16, 16)), int16_t(next.p1(0, 16)), Flip);
}

void fullSync(State *state, DL **) {
    // A full sync also raises the DP interrupt, the same pair the interpreter uses when it has no
    // command table.
    state->fullSync();
    state->raiseDPInterrupt();
}

void setKeyGB(State *state, DL **cursor) {
    const DL &c = **cursor;
    // RDP::setKeyGB ignores its third argument, the width field.
    state->rdp.setKeyGB(c.p1(24, 8), c.p1(16, 8), c.p0(12, 12), c.p1(8, 8), c.p1(0, 8));
}

void setKeyR(State *state, DL **cursor) {
    const DL &c = **cursor;
    // The third argument, the width field, is ignored by RDP::setKeyR.
    state->rdp.setKeyR(c.p1(8, 8), c.p1(0, 8), c.p1(16, 12));
}

void setConvert(State *state, DL **cursor) {
    const DL &c = **cursor;
    // The third coefficient spans both words: the first field is shifted five places up and joined
    // with the five bits of the second.
    state->rdp.setConvert(int32_t(c.p0(13, 9)), int32_t(c.p0(4, 9)), int32_t((c.p0(0, 4) << 5) | c.p1(27, 5)),
                          int32_t(c.p1(18, 9)), int32_t(c.p1(9, 9)), int32_t(c.p1(0, 9)));
}

void setScissor(State *state, DL **cursor) {
    const DL &c = **cursor;
    // Only the raw fields are passed; RDP::setScissor applies the alignment and clamping.
    state->rdp.setScissor(uint8_t(c.p1(24, 2)), int32_t(c.p0(12, 12)), int32_t(c.p0(0, 12)), int32_t(c.p1(12, 12)),
                          int32_t(c.p1(0, 12)));
}

void setPrimDepth(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rdp.setPrimDepth(uint16_t(c.p1(16, 16)), uint16_t(c.p1(0, 16)));
}

void setOtherMode(State *state, DL **cursor) {
    const DL &c = **cursor;
    // The whole second word is the low half; RDP::setOtherMode masks the high half to 24 bits
    // itself.
    state->rdp.setOtherMode(c.p0(0, 24), c.w1);
}

void setTileSize(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rdp.setTileSize(uint8_t(c.p1(24, 3)), uint16_t(c.p0(12, 12)), uint16_t(c.p0(0, 12)),
                           uint16_t(c.p1(12, 12)), uint16_t(c.p1(0, 12)));
}

void setTile(State *state, DL **cursor) {
    const DL &c = **cursor;
    // The argument order follows RDP::setTile's parameters, not the order of the bits in the
    // words.
    state->rdp.setTile(uint8_t(c.p1(24, 3)), uint8_t(c.p0(21, 3)), uint8_t(c.p0(19, 2)), uint16_t(c.p0(9, 9)),
                       uint16_t(c.p0(0, 9)), uint8_t(c.p1(20, 4)), uint8_t(c.p1(18, 2)), uint8_t(c.p1(8, 2)),
                       uint8_t(c.p1(14, 4)), uint8_t(c.p1(4, 4)), uint8_t(c.p1(10, 4)), uint8_t(c.p1(0, 4)));
}

void fillRect(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rdp.fillRect(int32_t(c.p1(12, 12)), int32_t(c.p1(0, 12)), int32_t(c.p0(12, 12)), int32_t(c.p0(0, 12)));
}

void setFillColor(State *state, DL **cursor) {
    state->rdp.setFillColor((*cursor)->w1);
}

void setFogColor(State *state, DL **cursor) {
    state->rdp.setFogColor((*cursor)->w1);
}

void setBlendColor(State *state, DL **cursor) {
    state->rdp.setBlendColor((*cursor)->w1);
}

void setPrimColor(State *state, DL **cursor) {
    const DL &c = **cursor;
    // The LOD fraction and minimum level are passed separately; the RDP keeps 5 bits of the level.
    state->rdp.setPrimColor(uint8_t(c.p0(0, 8)), uint8_t(c.p0(8, 5)), c.w1);
}

void setEnvColor(State *state, DL **cursor) {
    state->rdp.setEnvColor((*cursor)->w1);
}

void setCombine(State *state, DL **cursor) {
    const DL &c = **cursor;
    // The first word becomes the low 32 bits of the combine value and the second the high 32.
    state->rdp.setCombine(uint64_t(c.w0) | (uint64_t(c.w1) << 32));
}

void setTextureImage(State *state, DL **cursor) {
    const DL &c = **cursor;
    // The width field holds width minus one, so a field of 319 gives 320.
    state->rdp.setTextureImage(uint8_t(c.p0(21, 3)), uint8_t(c.p0(19, 2)), uint16_t(c.p0(0, 12) + 1), c.w1);
}

void setDepthImage(State *state, DL **cursor) {
    state->rdp.setDepthImage((*cursor)->w1);
}

void setColorImage(State *state, DL **cursor) {
    const DL &c = **cursor;
    // As for the texture image, width is the field plus one.
    state->rdp.setColorImage(uint8_t(c.p0(21, 3)), uint8_t(c.p0(19, 2)), uint16_t(c.p0(0, 12) + 1), c.w1);
}

} // namespace

namespace GBI_RDP {

// Gives other files the non-flipped display-list texture rectangle, which reads two continuation
// records.
void texRectDisplayList(State *state, DL **cursor) {
    texRect<false>(state, cursor);
}

void setup(GBI &gbi, bool displayListForm) {
    // The raw walker indexes by the low six bits of the command byte, so raw slots sit 0xC0 lower:
    // 0xE4 lands at 0x24. Display-list tables use the full byte.
    const uint32_t offset = displayListForm ? 0 : 0xC0;
    const auto place = [&](uint32_t command, GBIFunction handler) { gbi.handlers[command - offset] = handler; };
    // A null slot makes both walkers skip the command.
    gbi.handlers[0x00] = nullptr;
    // The form decides whether the rectangle's extra data sits in continuation records or inside
    // the 16-byte raw command.
    place(0xE4, displayListForm ? texRect<false> : texRectRaw<false>);
    place(0xE5, displayListForm ? texRect<true> : texRectRaw<true>);
    place(0xE9, fullSync);
    place(0xEA, setKeyGB);
    place(0xEB, setKeyR);
    place(0xEC, setConvert);
    place(0xED, setScissor);
    place(0xEE, setPrimDepth);
    place(0xEF, setOtherMode);
    place(0xF2, setTileSize);
    place(0xF5, setTile);
    place(0xF6, fillRect);
    place(0xF7, setFillColor);
    place(0xF8, setFogColor);
    place(0xF9, setBlendColor);
    place(0xFA, setPrimColor);
    place(0xFB, setEnvColor);
    place(0xFC, setCombine);
    place(0xFD, setTextureImage);
    place(0xFE, setDepthImage);
    place(0xFF, setColorImage);
    // The loads go in at the same offset as the commands above.
    setupLoads(gbi, offset);
    if (!displayListForm) {
        // Only the raw table gets the edge-coefficient triangle handlers, at slots 0x08-0x0F.
        setupRawTriangles(gbi);
    }
}

} // namespace GBI_RDP

} // namespace Lumira
