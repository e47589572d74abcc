// The renderer-control command and the extended command set: commands the port's patch
// code writes into display lists to probe for this renderer, switch the extended set on
// with an opcode of its choosing, and use operations the console's microcodes lack
// (aligned rectangles and viewports, matrix groups for interpolation, state stacks,
// float matrices, renderer options). Lists without them run as on the console.
#include <cstring>

#include "lumira/displaylist/gbi.h"
#include "lumira/displaylist/interpreter.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

using DL = DisplayList;

// The top four bits of w1 choose the operation and the low 28 bits carry its argument; the values
// 5 to 15 reach the default case and do nothing.
enum class ControlOperation : uint32_t { Probe = 0, Enable = 1, Disable = 2, Call = 3, Branch = 4 };

// The command and the records that follow it, or null (the frame failed) when they leave
// the committed memory. The cursor ends on the last record consumed.
const DL *consume(State *state, DL **cursor, uint32_t records) {
    // The whole span of records is checked before any is read, so a multi-record command cut off
    // at the end of memory fails the frame instead of reading past it; the null cursor then ends
    // the walk.
    if (!state->holdsCommands(*cursor, records)) {
        state->failFrame("extended command runs outside emulated memory");
        *cursor = nullptr;
        return nullptr;
    }
    // With three records, for example, the cursor moves by two and lands on c[2], so c[0] to c[2]
    // stay reachable through the returned pointer.
    const DL *command = *cursor;
    *cursor += records - 1;
    return command;
}

// A signed 16-bit field.
int32_t signed16(uint32_t value) {
    // Sign-extends the low half: 0xFFFC becomes -4 and 0x7FFF stays 32767.
    return int16_t(uint16_t(value));
}

struct Rect {
    int32_t ulx, uly, lrx, lry;
};

// w0 holds ulx in its upper half and uly in its lower half, w1 holds lrx and lry the same way,
// each read as a signed 16-bit value.
Rect rectOf(const DL &record) {
    return {signed16(record.p0(16, 16)), signed16(record.p0(0, 16)), signed16(record.p1(16, 16)),
            signed16(record.p1(0, 16))};
}

// Only the two origins are set; the offsets and bounds keep RectAlignment's defaults unless a
// caller fills them.
RectAlignment alignmentOf(uint32_t leftOrigin, uint32_t rightOrigin) {
    RectAlignment a;
    a.leftOrigin = uint16_t(leftOrigin);
    a.rightOrigin = uint16_t(rightOrigin);
    return a;
}

// The origins come from bits 0–11 and 12–23 of the command's w1, and the four offsets from the
// next record, which is laid out like a rectangle.
RectAlignment alignmentWithOffsets(const DL &c, const DL &offsets) {
    RectAlignment a = alignmentOf(c.p1(0, 12), c.p1(12, 12));
    const Rect r = rectOf(offsets);
    a.ulxOffset = r.ulx;
    a.ulyOffset = r.uly;
    a.lrxOffset = r.lrx;
    a.lryOffset = r.lry;
    return a;
}

// Bits 0 and 1 of the word are passed to the RSP separately by matrixGroup; the fields here start
// at bit 2 and are two bits wide except decompose and edit, which take one.
MatrixGroup matrixGroupSettings(uint32_t word) {
    const auto bits = [word](uint32_t shift, uint32_t width) { return uint8_t(DL::field(word, shift, width)); };
    MatrixGroup g;
    g.decompose = bits(2, 1);
    g.pos = bits(3, 2);
    g.rot = bits(5, 2);
    g.sca = bits(7, 2);
    g.skew = bits(9, 2);
    g.persp = bits(11, 2);
    g.vert = bits(13, 2);
    g.tile = bits(15, 2);
    g.order = bits(17, 2);
    g.edit = bits(19, 1);
    g.aspect = bits(20, 2);
    g.tc = bits(22, 2);
    g.lookAt = bits(24, 2);
    return g;
}

// Fills indices 0 and 1 of the table, so those command numbers are consumed without effect.
void noOp(State *, DL **) {}

// The flip flag lies above both origins (bit 27), where the patch code writes it.
void texRectAligned(State *state, DL **cursor) {
    // Three records: the command (tile in bits 0–2, origins in bits 3–14 and 15–26), the
    // rectangle, and four signed 16-bit texture values in the third.
    const DL *c = consume(state, cursor, 3);
    if (c != nullptr) {
        const Rect r = rectOf(c[1]);
        state->rdp.texRectAligned(r.ulx, r.uly, r.lrx, r.lry, uint8_t(c->p1(0, 3)), int16_t(c[2].p0(16, 16)),
                                  int16_t(c[2].p0(0, 16)), int16_t(c[2].p1(16, 16)), int16_t(c[2].p1(0, 16)),
                                  c->p1(27, 1) != 0, alignmentOf(c->p1(3, 12), c->p1(15, 12)));
    }
}

// The origins here sit at bits 0–11 and 12–23, lower than in the textured form because no tile
// field comes first.
void fillRectAligned(State *state, DL **cursor) {
    const DL *c = consume(state, cursor, 2);
    if (c != nullptr) {
        const Rect r = rectOf(c[1]);
        state->rdp.fillRectAligned(r.ulx, r.uly, r.lrx, r.lry, alignmentOf(c->p1(0, 12), c->p1(12, 12)));
    }
}

void viewportWithOrigin(State *state, DL **cursor) {
    const DL *c = consume(state, cursor, 2);
    if (c != nullptr) {
        state->rsp.setViewportOrigin(c[1].w1, uint16_t(c->p1(0, 12)), 0, 0);
    }
}

// The scissor mode takes bits 0–1, which pushes the two origins up to bits 2–13 and 14–25.
void scissorAligned(State *state, DL **cursor) {
    const DL *c = consume(state, cursor, 2);
    if (c != nullptr) {
        const Rect r = rectOf(c[1]);
        state->rdp.setScissorAligned(uint8_t(c->p1(0, 2)), r.ulx, r.uly, r.lrx, r.lry,
                                     alignmentOf(c->p1(2, 12), c->p1(14, 12)));
    }
}

void rectAlignment(State *state, DL **cursor) {
    const DL *c = consume(state, cursor, 2);
    if (c != nullptr) {
        state->rdp.setRectAlignment(alignmentWithOffsets(*c, c[1]));
    }
}

void viewportAlignment(State *state, DL **cursor) {
    const DL *c = consume(state, cursor, 2);
    if (c != nullptr) {
        state->rsp.setViewportAlignment(uint16_t(c->p1(0, 12)), int16_t(c[1].p0(16, 16)), int16_t(c[1].p0(0, 16)));
    }
}

// The min and max bounds in the third record are taken unsigned, unlike the offsets, so 0xFFFF
// becomes 65535 rather than -1.
void scissorAlignment(State *state, DL **cursor) {
    const DL *c = consume(state, cursor, 3);
    if (c != nullptr) {
        RectAlignment a = alignmentWithOffsets(*c, c[1]);
        a.minX = int32_t(c[2].p0(16, 16));
        a.minY = int32_t(c[2].p0(0, 16));
        a.maxX = int32_t(c[2].p1(16, 16));
        a.maxY = int32_t(c[2].p1(0, 16));
        state->rdp.setScissorAlignment(a);
    }
}

// 0xFFFF equals Extended::MeasuredFrameRate, so a list can ask for the measured rate again.
void frameRate(State *state, DL **cursor) {
    state->extended.frameRate = uint16_t((*cursor)->p1(0, 16));
}

void vertexTestZ(State *state, DL **cursor) {
    state->rsp.vertexTestZ((*cursor)->p1(0, 8));
}

void endVertexTestZ(State *state, DL **) {
    state->rsp.endVertexTestZ();
}

// Edit is passed for both of the last two arguments; instance 0 sits at index 12 and instance 1 at
// index 19 of the table.
template <uint8_t Edit>
void matrixGroup(State *state, DL **cursor) {
    const DL *c = consume(state, cursor, 2);
    if (c != nullptr) {
        const uint32_t settings = c[1].w0;
        state->rsp.matrixGroup(c->w1, DL::field(settings, 0, 1) != 0, DL::field(settings, 1, 1) != 0,
                               matrixGroupSettings(settings), Edit, Edit);
    }
}

// The stack (bit 8 of w1: projection) lies beside the count, where the patch code writes
// it; the index field of w0 would never let it through.
void popMatrixGroup(State *state, DL **cursor) {
    state->rsp.popMatrixGroup((*cursor)->p1(0, 8), (*cursor)->p1(8, 1) != 0);
}

// Replaces only the field's bits: with Shift 1 and Width 2, a w1 ending in 3 gives mask 0b110 and
// sets bits 1 and 2 while the other flags stay; marking the attribute makes the next draw call
// take the new flags.
template <uint32_t Shift, uint32_t Width>
void extendedFlag(State *state, DL **cursor) {
    uint32_t &flags = state->rdp.extendedFlags;
    const uint32_t mask = ((1u << Width) - 1) << Shift;
    flags = (flags & ~mask) | (((*cursor)->p1(0, Width) << Shift) & mask);
    state->markAttributeChanged(DrawAttribute::ExtendedFlags);
}

// Sets the RSP's own flag from bit 0, separately from Options::forceBranch.
void forceBranch(State *state, DL **cursor) {
    state->rsp.forceBranch = (*cursor)->p1(0, 1) != 0;
}

// Only bit 0 is read, so a list can set 0 or 1 but never the RenderToRAMOption value.
void renderToRAM(State *state, DL **cursor) {
    state->extended.renderToRAM = uint8_t((*cursor)->p1(0, 1));
}

void vertexPrevPos(State *state, DL **cursor) {
    const DL *c = consume(state, cursor, 2);
    if (c != nullptr) {
        state->rsp.setVertexPrevPos(c[1].w1, c->p1(8, 8), c->p1(0, 8));
    }
}

template <auto Method>
void rsp(State *state, DL **) {
    (state->rsp.*Method)();
}

template <auto Method>
void rdp(State *state, DL **) {
    (state->rdp.*Method)();
}

// The value is in 1/1024 units: 1024 gives a scale of 1.0 and 2048 gives 2.0.
void drawValueScale(State *state, DL **cursor) {
    state->extended.scale = float((*cursor)->p1(0, 16)) / 1024.0f;
}

void extendedAddressing(State *state, DL **cursor) {
    state->extendedAddressing = (*cursor)->p1(0, 1) != 0;
}

void extendedProjection(State *state, DL **cursor) {
    state->rsp.setExtendedProjectionMatrix((*cursor)->w1);
}

void extendedView(State *state, DL **cursor) {
    state->rsp.setExtendedViewMatrix((*cursor)->w1);
}

// A set bit asks for near clipping, so setNoN receives false.
void nearClipping(State *state, DL **cursor) {
    state->rsp.setNoN((*cursor)->p1(0, 1) == 0);
}

void floatMatrix(State *state, DL **cursor) {
    const DL *c = consume(state, cursor, 2);
    if (c == nullptr) {
        return;
    }
    const uint32_t address = c[1].w1;
    // 64 bytes are checked at the resolved address, while applyMatrix is given the address as the
    // list wrote it.
    const uint8_t *data = state->rdramPointer(state->rsp.fromSegmentedMasked(address), sizeof(float4x4));
    if (data != nullptr) {
        // Sixteen host floats, one per word.
        float4x4 m;
        std::memcpy(&m, data, sizeof(m));
        // The flags byte is XORed with the RSP's pushMask, so the bits set in that mask are
        // inverted before the RSP reads them.
        state->rsp.applyMatrix(m, address, uint8_t(c->p1(0, 8) ^ state->rsp.pushMask));
    }
}

// The RSP keeps two override slots; it ignores the others the 4-bit field can name.
void vertexOverride(State *state, DL **cursor) {
    // Bit 0 is the flag and bits 1–4 the slot; both words of the second record are passed through
    // unchanged.
    const DL *c = consume(state, cursor, 2);
    if (c != nullptr) {
        state->rsp.setVertexOverride(c->p1(0, 1) != 0, c->p1(1, 4), c[1].w0, c[1].w1);
    }
}

// Each half is a signed count of quarter units: 0x0040 gives 16.0 and 0xFFFC gives -1.0.
void drawValuePair(State *state, DL **cursor) {
    state->extended.pair = {float(signed16((*cursor)->p1(16, 16))) * 0.25f,
                            float(signed16((*cursor)->p1(0, 16))) * 0.25f};
}

void rectExtendMode(State *state, DL **cursor) {
    state->rdp.rectExtendMode = uint8_t((*cursor)->p1(0, 2));
}

void scissorExtendMode(State *state, DL **cursor) {
    state->rdp.scissorExtendMode = uint8_t((*cursor)->p1(0, 2));
}

// The position of each entry is its command number (the low 24 bits of w0), so inserting or
// reordering an entry renumbers every command after it.
constexpr std::array<GBIFunction, GBI_EXTENDED::CommandCount> Handlers = {
    noOp,
    noOp,
    texRectAligned,
    fillRectAligned,
    viewportWithOrigin,
    scissorAligned,
    rectAlignment,
    viewportAlignment,
    scissorAlignment,
    frameRate,
    vertexTestZ,
    endVertexTestZ,
    matrixGroup<0>,
    popMatrixGroup,
    extendedFlag<0, 1>,
    extendedFlag<1, 2>,
    extendedFlag<3, 1>,
    forceBranch,
    renderToRAM,
    matrixGroup<1>,
    vertexPrevPos,
    rsp<&RSP::pushViewport>,
    rsp<&RSP::popViewport>,
    rdp<&RDP::pushScissor>,
    rdp<&RDP::popScissor>,
    rsp<&RSP::pushOtherMode>,
    rsp<&RSP::popOtherMode>,
    rdp<&RDP::pushCombine>,
    rdp<&RDP::popCombine>,
    rsp<&RSP::pushProjectionMatrix>,
    rsp<&RSP::popProjectionMatrix>,
    rdp<&RDP::pushEnvColor>,
    rdp<&RDP::popEnvColor>,
    rdp<&RDP::pushBlendColor>,
    rdp<&RDP::popBlendColor>,
    rdp<&RDP::pushFogColor>,
    rdp<&RDP::popFogColor>,
    rdp<&RDP::pushFillColor>,
    rdp<&RDP::popFillColor>,
    rdp<&RDP::pushPrimColor>,
    rdp<&RDP::popPrimColor>,
    rsp<&RSP::pushGeometryMode>,
    rsp<&RSP::popGeometryMode>,
    drawValueScale,
    extendedAddressing,
    extendedProjection,
    extendedView,
    nearClipping,
    floatMatrix,
    vertexOverride,
    drawValuePair,
    rectExtendMode,
    scissorExtendMode,
};

} // namespace

namespace GBI_EXTENDED {

// A command whose low 24 bits of w0 differ from RendererControlTag is left alone, so the byte acts
// as a no-op for lists that do not use it.
void rendererControl(State *state, DisplayList **cursor) {
    const DL &c = **cursor;
    if (c.p0(0, 24) != RendererControlTag) {
        return;
    }
    const uint32_t argument = c.p1(0, 28);
    switch (ControlOperation(c.p1(28, 4))) {
    case ControlOperation::Probe: {
        // Answers in emulated memory, only at an aligned word the game owns.
        const uint32_t address = state->rsp.fromSegmentedMasked(argument);
        // An address outside the committed memory gets no answer, and the probe word keeps
        // whatever the game put there.
        if (uint8_t *word = state->rdramPointer(address, 4)) {
            const uint32_t one = 1;
            std::memcpy(word, &one, sizeof(one));
        }
        break;
    }
    case ControlOperation::Enable: state->enableExtendedGBI(uint8_t(argument)); break;
    case ControlOperation::Disable: state->disableExtendedGBI(); break;
    // The current cursor is pushed so a later return resumes the caller; when the push fails the
    // frame, the jump is skipped and the walk stops.
    case ControlOperation::Call:
        state->pushDisplayList(*cursor);
        if (state->failed()) {
            *cursor = nullptr;
            return;
        }
        state->jumpTo(cursor, state->rsp.fromSegmentedMasked(argument));
        break;
    // Unlike Call, nothing is pushed, so the branched-to list replaces the rest of the current
    // one.
    case ControlOperation::Branch: state->jumpTo(cursor, state->rsp.fromSegmentedMasked(argument)); break;
    default: break;
    }
}

void dispatch(State *state, DisplayList **cursor) {
    const uint32_t index = (*cursor)->p0(0, 24);
    // Indices past the table are ignored rather than read out of bounds.
    if (index < Handlers.size()) {
        Handlers[index](state, cursor);
    }
}

// Only the renderer-control handler is installed at the chosen byte.
void place(GBI &gbi, uint8_t command) {
    gbi.handlers[command] = rendererControl;
}

} // namespace GBI_EXTENDED

} // namespace Lumira
