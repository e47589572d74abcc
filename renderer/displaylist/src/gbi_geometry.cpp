/*
 * Turns geometry commands into calls on state->rsp. Each handler reads bit fields of the current
 * record's two words through p0 and p1, where p0(start, length) takes bits start onward of the
 * first word. The place functions write these handlers into gbi.handlers by opcode, pick the
 * variant forms from gbi.id, and register resets as resetFromTask or resetFromLoad. The depth
 * branches share state with the stored-word commands: they take their target from storedWord1.
 */
#include "gbi_geometry.h"

#include "lumira/displaylist/interpreter.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

using DL = DisplayList;

// Vertex loads.
void vertexF3D(State *state, DL **cursor) {
    const DL &c = **cursor;
    // Arguments are address, count, first slot. The count is stored minus one in bits 20-23, so a
    // field of 0xF loads 16 vertices starting at the slot in bits 16-19.
    state->rsp.setVertex(c.w1, c.p0(20, 4) + 1, c.p0(16, 4));
}

void vertexColorIndexed(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rsp.setVertexColorIndexed(c.w1, c.p0(20, 4) + 1, c.p0(16, 4));
}

void vertexColorBase(State *state, DL **cursor) {
    state->rsp.setVertexColorBase((*cursor)->w1);
}

void vertexVariantC(State *state, DL **cursor) {
    const DL &c = **cursor;
    // Count comes from bits 9-15, and the first slot is a byte offset over 5-byte records: a field
    // of 20 gives slot 4.
    state->rsp.setVertex(c.w1, c.p0(9, 7), c.p0(16, 8) / 5);
}

void vertexF3DEX(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rsp.setVertex(c.w1, c.p0(10, 6), c.p0(17, 7));
}

void vertexF3DEX2(State *state, DL **cursor) {
    const DL &c = **cursor;
    // The command names the slot after the last vertex; a count past it wraps and is refused.
    const uint32_t count = c.p0(12, 8);
    // Bits 1-7 give the end slot, so an end of 32 with 8 vertices starts at slot 24.
    state->rsp.setVertex(c.w1, count, c.p0(1, 7) - count);
}

// Triangles, quads and lines. The older forms scale vertex numbers by the record size.
template <uint32_t Scale>
void triangleScaled(State *state, DL **cursor) {
    const DL &c = **cursor;
    // The F3D forms store each vertex as number times record size: with Scale 10, bytes 30, 10 and
    // 0 give vertices 3, 1 and 0.
    state->rsp.drawTri(c.p1(16, 8) / Scale, c.p1(8, 8) / Scale, c.p1(0, 8) / Scale);
}

void triangleF3DEX(State *state, DL **cursor) {
    const DL &c = **cursor;
    // Each 7-bit field skips the low bit, which halves the stored byte: a byte of 6 gives vertex
    // 3.
    state->rsp.drawTri(c.p1(17, 7), c.p1(9, 7), c.p1(1, 7));
}

void triangleF3DEX2(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rsp.drawTri(c.p0(17, 7), c.p0(9, 7), c.p0(1, 7));
}

void twoTriangles(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rsp.drawTri(c.p0(17, 7), c.p0(9, 7), c.p0(1, 7));
    // Both words carry one triangle in the same layout, so w0's fields stand beside the opcode in
    // its top byte.
    state->rsp.drawTri(c.p1(17, 7), c.p1(9, 7), c.p1(1, 7));
}

void twoTrianglesVariantC(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rsp.drawTri(c.p0(16, 8) / 5, c.p0(8, 8) / 5, c.p0(0, 8) / 5);
    state->rsp.drawTri(c.p1(16, 8) / 5, c.p1(8, 8) / 5, c.p1(0, 8) / 5);
}

// Splits along the d0 to d2 diagonal, so both triangles share d0 and d2.
void quad(RSP &rsp, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3) {
    rsp.drawTri(d0, d1, d2);
    rsp.drawTri(d0, d2, d3);
}

template <uint32_t Scale>
void quadScaled(State *state, DL **cursor) {
    const DL &c = **cursor;
    quad(state->rsp, c.p1(24, 8) / Scale, c.p1(16, 8) / Scale, c.p1(8, 8) / Scale, c.p1(0, 8) / Scale);
}

void quadF3DEX(State *state, DL **cursor) {
    const DL &c = **cursor;
    quad(state->rsp, c.p1(25, 7), c.p1(17, 7), c.p1(9, 7), c.p1(1, 7));
}

// One triangle per byte of w1 up to its highest non-zero byte, the third vertex from the
// matching nibble of w0.
void fourTriangles(State *state, DL **cursor) {
    uint32_t a = (*cursor)->w1;
    uint32_t b = (*cursor)->w0;
    if (a == 0) {
        return;
    }
    while (true) {
        // For w1 = 0x321, the first triangle is vertices 1, 2 and w0's low nibble; the 3 left
        // after the shift gives the second as 3, 0 and the next nibble. The loop stops once a is
        // below 256.
        state->rsp.drawTri(a & 0xF, (a >> 4) & 0xF, b & 0xF);
        if (a < 256) {
            break;
        }
        a >>= 8;
        b >>= 4;
    }
}

void line(State *state, DL **cursor) {
    const DL &c = **cursor;
    // Only the first two bytes are scaled by 10; the third goes through unscaled.
    state->rsp.drawLine(c.p1(16, 8) / 10, c.p1(8, 8) / 10, c.p1(0, 8));
}

// Matrices.
void matrixF3D(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rsp.matrix(c.w1, uint8_t(c.p0(16, 8)));
}

void matrixF3DEX2(State *state, DL **cursor) {
    const DL &c = **cursor;
    // This family's push bit means "do not push".
    state->rsp.matrix(c.w1, uint8_t(c.p0(0, 8) ^ state->rsp.pushMask));
}

void popMatrixF3D(State *state, DL **cursor) {
    // Only a w1 of zero pops, and it pops one matrix; any other value does nothing.
    if ((*cursor)->w1 == 0) {
        state->rsp.popMatrix(1);
    }
}

void popMatrixF3DEX2(State *state, DL **cursor) {
    // w1 is a byte count, and each matrix is 64 bytes: 128 pops 2.
    state->rsp.popMatrix((*cursor)->w1 >> 6);
}

void rebuildModelViewProj(State *state, DL **cursor) {
    const GBI *gbi = state->interpreter->currentGBI;
    // Requires a low byte of 1 and a current GBI whose hVariant flag is set. currentGBI may be
    // null, so it is checked first.
    if ((*cursor)->p0(0, 8) == 1 && gbi != nullptr && gbi->ucodeFlags.hVariant != 0) {
        state->rsp.computeModelViewProj();
    }
}

// Geometry mode and texture.
void setGeometryMode(State *state, DL **cursor) {
    state->rsp.setGeometryMode((*cursor)->w1);
}

void clearGeometryMode(State *state, DL **cursor) {
    state->rsp.clearGeometryMode((*cursor)->w1);
}

void modifyGeometryMode(State *state, DL **cursor) {
    const DL &c = **cursor;
    // Passes the low 24 bits of w0 and all of w1 on to the RSP unchanged.
    state->rsp.modifyGeometryMode(c.p0(0, 24), c.w1);
}

void textureF3D(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rsp.setTexture(uint8_t(c.p0(8, 3)), uint8_t(c.p0(11, 3)), uint8_t(c.p0(0, 8)), uint16_t(c.p1(16, 16)),
                          uint16_t(c.p1(0, 16)));
}

void textureF3DEX2(State *state, DL **cursor) {
    const DL &c = **cursor;
    // Same as the F3D form, except the third value is read from bits 1-7, not the whole low byte.
    state->rsp.setTexture(uint8_t(c.p0(8, 3)), uint8_t(c.p0(11, 3)), uint8_t(c.p0(1, 7)), uint16_t(c.p1(16, 16)),
                          uint16_t(c.p1(0, 16)));
}

// Move word: the indices shared by both forms.
enum MoveWordIndex : uint32_t {
    MoveWordMatrix = 0,
    MoveWordLightCount = 2,
    MoveWordClip = 4,
    MoveWordSegment = 6,
    MoveWordFog = 8,
    MoveWordLightColor = 10,
    MoveWordPoints = 12,
};

// Returns true once it has consumed the index, so the family switch sees only its own indices. The
// clip slot is (offset - 4) / 8, so 0x0C gives 1. The segment is offset / 4, so 0x18 gives 6. Fog
// splits w1 into two signed halves. When fog is off, the fog index is still consumed and ignored.
bool moveWordCommon(State *state, uint32_t index, uint32_t offset, uint32_t value, bool fog) {
    RSP &rsp = state->rsp;
    switch (index) {
    case MoveWordClip: rsp.setClipRatio(((offset - 4) >> 3) & 0xFF, int16_t(value)); return true;
    case MoveWordSegment: rsp.setSegment((offset >> 2) & 0xF, value); return true;
    case MoveWordFog:
        if (fog) {
            rsp.setFog(int16_t(value >> 16), int16_t(value));
        }
        return true;
    default: return false;
    }
}

template <bool Fog>
void moveWordF3D(State *state, DL **cursor) {
    const DL &c = **cursor;
    const uint32_t index = c.p0(0, 8);
    const uint32_t offset = c.p0(8, 16);
    if (moveWordCommon(state, index, offset, c.w1, Fog)) {
        return;
    }
    RSP &rsp = state->rsp;
    switch (index) {
    // The RSP's w1 carries 32 times (count + 1), so 0x60 gives 3 - 1 = 2 lights.
    case MoveWordLightCount: rsp.setLightCount(((c.w1 >> 5) - 1) & 0xFF); break;
    case MoveWordLightColor: rsp.setLightColor(offset >> 5, c.w1); break;
    // Vertex records are 40 bytes apart here, so offset 84 names byte 4 of vertex 2.
    case MoveWordPoints: rsp.modifyVertex(offset / 40, offset % 40, c.w1); break;
    default: break;
    }
}

template <bool Fog>
void moveWordF3DEX2(State *state, DL **cursor) {
    const DL &c = **cursor;
    const uint32_t index = c.p0(16, 8);
    const uint32_t offset = c.p0(0, 16);
    if (moveWordCommon(state, index, offset, c.w1, Fog)) {
        return;
    }
    RSP &rsp = state->rsp;
    switch (index) {
    case MoveWordMatrix: rsp.insertMatrix(uint16_t(offset), c.w1); break;
    // Lights are 24 bytes each: a w1 of 48 gives 2, and offset 0x18 below gives light 1.
    case MoveWordLightCount: rsp.setLightCount(c.w1 / 24); break;
    case MoveWordLightColor: rsp.setLightColor(offset / 24, c.w1); break;
    // In this form index 12 sets the changed flag when w1 is zero and clears it otherwise, so no
    // vertex is modified.
    case MoveWordPoints: rsp.setModelViewProjChanged(c.w1 == 0); break;
    default: break;
    }
}

void modifyVertex(State *state, DL **cursor) {
    const DL &c = **cursor;
    // The vertex number is in bits 1-15 and the field selector in bits 16-23.
    state->rsp.modifyVertex(c.p0(1, 15), c.p0(16, 8), c.w1);
}

// Move memory.
void moveMemoryF3D(State *state, DL **cursor) {
    const DL &c = **cursor;
    const uint32_t index = c.p0(16, 8);
    RSP &rsp = state->rsp;
    // Odd indices, and any index outside 0x80-0x94 other than 0x9E, are ignored. Lights map 0x86
    // to 0 and 0x94 to 7, with 0x82 and 0x84 picking look-at 1 and 0.
    if (index == 0x80) {
        rsp.setViewport(c.w1);
    } else if (index == 0x82 || index == 0x84) {
        rsp.setLookAt(index == 0x82 ? 1 : 0, c.w1);
    } else if (index >= 0x86 && index <= 0x94 && index % 2 == 0) {
        rsp.setLight((index - 0x86) / 2, c.w1);
    } else if (index == 0x9E) {
        rsp.forceMatrix(c.w1);
        // The rest of the 64-byte transfer follows in three records.
        if (!state->holdsCommands(*cursor + 1, 3)) {
            state->failFrame("forced matrix runs past the end of emulated memory");
            *cursor = nullptr;
            return;
        }
        *cursor += 3;
    }
}

void moveMemoryF3DEX2(State *state, DL **cursor) {
    const DL &c = **cursor;
    const uint32_t index = c.p0(0, 8);
    // The offset is stored in 8-byte units, so a field of 9 gives 72.
    const uint32_t offset = c.p0(8, 8) * 8;
    RSP &rsp = state->rsp;
    if (index == 8) {
        rsp.setViewport(c.w1);
    } else if (index == 10) {
        const uint32_t n = (offset & 0xFF) / 24;
        // Offsets 0x00 and 0x18 are the two look-at slots. From 0x30, lights start at 0: 0x48
        // gives n = 3, which is light 1.
        if ((offset & 0xF0) < 0x30) {
            rsp.setLookAt(n, c.w1);
        } else {
            // Offsets past the eighth light are refused by the RSP.
            rsp.setLight(n - 2, c.w1);
        }
    } else if (index == 14) {
        rsp.forceMatrix(c.w1);
    }
}

void setOtherModeBoth(State *state, DL **cursor) {
    const DL &c = **cursor;
    // The low 24 bits of w0 go as the high half of other mode and w1 as the low half, both in one
    // call.
    state->rsp.setOtherMode(c.p0(0, 24), c.w1);
}

// Depth branches: the target is the word stored before the command.
void branchZ(State *state, DL **cursor) {
    const DL &c = **cursor;
    // The cursor is passed so the RSP can redirect the walk when the branch is taken.
    state->rsp.branchZ(state->storedWord1, c.p0(1, 11), c.w1, cursor);
}

void branchW(State *state, DL **cursor) {
    const DL &c = **cursor;
    state->rsp.branchW(state->storedWord1, c.p0(1, 7), c.w1, cursor);
}

void resetF3D(State *state) {
    state->rsp.setLookAtVectors({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    // Runs on a new task for F3D and F3DEX, and also on a microcode load for F3DEX.
    state->rsp.setFog(256, 0);
}

void resetF3DEX2(State *state) {
    state->rsp.setClipRatios(2);
}

void placeF3DCommon(GBI &gbi) {
    gbi.handlers[0x01] = matrixF3D;
    gbi.handlers[0x03] = moveMemoryF3D;
    gbi.handlers[0xB6] = clearGeometryMode;
    gbi.handlers[0xB7] = setGeometryMode;
    gbi.handlers[0xBB] = textureF3D;
    gbi.handlers[0xBC] = moveWordF3D<true>;
    gbi.handlers[0xBD] = popMatrixF3D;
    gbi.resetFromTask = resetF3D;
}

} // namespace

void placeF3DGeometry(GBI &gbi) {
    placeF3DCommon(gbi);
    const GBIId id = GBIId(gbi.id);
    // Variant B loads colour-indexed vertices and also gets 0x07 below to set their colour base.
    // Variant C uses the 5-byte form. The rest use the plain form.
    gbi.handlers[0x04] = id == GBIId::F3DVariantB ? vertexColorIndexed
                         : id == GBIId::F3DVariantC ? vertexVariantC
                                                    : vertexF3D;
    gbi.handlers[0xBF] = id == GBIId::F3DVariantC ? triangleScaled<5> : triangleScaled<10>;
    // Plain F3D and L3D leave 0xB1 as it stood before this placement.
    if (id == GBIId::F3DVariantA || id == GBIId::F3DVariantB) {
        gbi.handlers[0xB1] = fourTriangles;
    } else if (id == GBIId::F3DVariantC) {
        gbi.handlers[0xB1] = twoTrianglesVariantC;
    }
    // L3D puts lines where the others draw quads.
    gbi.handlers[0xB5] = id == GBIId::L3D ? line : id == GBIId::F3DVariantC ? quadScaled<5> : quadScaled<10>;
    if (id == GBIId::F3DVariantB) {
        gbi.handlers[0x07] = vertexColorBase;
    }
    // This variant keeps its move word where the others pop matrices.
    if (id == GBIId::F3DVariantA) {
        gbi.handlers[0xBD] = moveWordF3D<true>;
    }
}

void placeF3DEXGeometry(GBI &gbi) {
    placeF3DCommon(gbi);
    gbi.handlers[0x04] = vertexF3DEX;
    gbi.handlers[0xBF] = triangleF3DEX;
    gbi.handlers[0xB1] = twoTriangles;
    gbi.handlers[0xB5] = quadF3DEX;
    gbi.handlers[0xB2] = modifyVertex;
    gbi.handlers[0xB0] = branchZ;
    gbi.resetFromLoad = resetF3D;
}

void placeF3DEX2Geometry(GBI &gbi) {
    gbi.handlers[0x01] = vertexF3DEX2;
    gbi.handlers[0x02] = modifyVertex;
    // Only F3DZEX2 branches on W; every other member of the family branches on depth.
    gbi.handlers[0x04] = GBIId(gbi.id) == GBIId::F3DZEX2 ? branchW : branchZ;
    gbi.handlers[0x05] = triangleF3DEX2;
    gbi.handlers[0x06] = twoTriangles;
    gbi.handlers[0x07] = twoTriangles;
    gbi.handlers[0xD5] = rebuildModelViewProj;
    gbi.handlers[0xD7] = textureF3DEX2;
    gbi.handlers[0xD8] = popMatrixF3DEX2;
    gbi.handlers[0xD9] = modifyGeometryMode;
    gbi.handlers[0xDA] = matrixF3DEX2;
    gbi.handlers[0xDB] = moveWordF3DEX2<true>;
    gbi.handlers[0xDC] = moveMemoryF3DEX2;
    gbi.handlers[0xEF] = setOtherModeBoth;
    gbi.resetFromTask = resetF3DEX2;
    // Both resets are set, so the clip ratios return to 2 on a new task and on a microcode load
    // alike.
    gbi.resetFromLoad = resetF3DEX2;
}

void placeS2DEXGeometry(GBI &gbi) {
    // The S2DEX pair keeps the move word but with fog disabled, so the fog index is taken and
    // dropped.
    gbi.handlers[0xBC] = moveWordF3D<false>;
}

void placeS2DEX2Geometry(GBI &gbi) {
    gbi.handlers[0xDB] = moveWordF3DEX2<false>;
    gbi.handlers[0xEF] = setOtherModeBoth;
}

} // namespace Lumira
