// Fill and texture rectangles: each becomes one draw call of two triangles, a unit quad
// placed by the rectangle in its draw attributes, with texture coordinates computed here.
#include <algorithm>
#include <cmath>

#include "lumira/displaylist/rdp.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

// Top-left, top-right, bottom-left, bottom-right, top-right, bottom-left.
constexpr float QuadPositions[24] = {-1, 1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1};

bool copyOrFill(uint32_t otherModeHigh) {
    // True when bit 21 of the high other-mode word is set. Both the fill and the rectangle paths
    // here test it.
    return (otherModeHigh & (1u << 21)) != 0;
}

// A texture coordinate from an s10.5 start and s5.10 steps over n pixels, in whole texels.
int32_t texcoordAfter(int32_t start, int32_t pixels, int32_t step) {
    // Example: start 64 (2.0 texels), 10 pixels and step 1024 (1.0) give 8192 + 40960 = 49152.
    // Shifting right by 7 gives 384, and dividing by 32 gives 12 texels.
    return ((start * 128 + pixels * step * 4) >> 7) / 32;
}

// The same in texels with the fraction kept, as the texture unit samples it.
float exactTexcoordAfter(int32_t start, int32_t pixels, int32_t step) {
    // Multiplying by 128 and 4 brings both values to 1/4096 units. The same example gives 49152 /
    // 4096 = 12.0.
    return float(start * 128 + pixels * step * 4) / 4096.0f;
}

} // namespace

void RDP::selectTiles(uint8_t first, uint8_t count) {
    const TileSelection selection{true, first, count};
    // Only a real change marks the texture attribute, so repeating the selection does not force a
    // new draw call.
    if (state->drawCall.tiles != selection) {
        state->drawCall.tiles = selection;
        state->markAttributeChanged(DrawAttribute::Texture);
    }
}

void RDP::fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    fillRectAligned(ulx, uly, lrx, lry, rectAlignment);
}

void RDP::fillRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const RectAlignment &alignment) {
    // Inverted rectangles are dropped before any rounding or alignment.
    if (lrx < ulx || lry < uly) {
        return;
    }
    if (copyOrFill(otherMode.high)) {
        // Coordinates are in quarter pixels. Setting the two fraction bits extends the lower-right
        // corner to the end of its pixel: 40 becomes 43.
        lrx |= 3;
        lry |= 3;
    }
    drawRect(ulx, uly, lrx, lry, 0, 0, 0, 0, false, alignment);
}

void RDP::texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                  int16_t dsdx, int16_t dtdy, bool flip) {
    texRectAligned(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip, rectAlignment);
}

void RDP::texRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                         int16_t dsdx, int16_t dtdy, bool flip, const RectAlignment &alignment) {
    selectTiles(tile, 1);
    if (cycleTypeOf(otherMode.high) == CycleType::Copy) {
        lrx |= 3;
        lry |= 3;
        // In copy mode the s step is divided by four: 4096 (4.0) becomes 1024 (1.0).
        dsdx = int16_t(dsdx >> 2);
    }
    drawRect(ulx, uly, lrx, lry, s, t, dsdx, dtdy, flip, alignment);
}

void RDP::drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx,
                   int16_t dtdy, bool flip, const RectAlignment &alignment) {
    const bool snapToPixels = copyOrFill(otherMode.high);
    const FixedRect &S = scissor();
    // Snapping clears the fraction of the upper-left corner: 41 becomes 40.
    int32_t x0 = alignment.ulxOffset + (snapToPixels ? (ulx & ~3) : ulx);
    const int32_t y0 = alignment.ulyOffset + (snapToPixels ? (uly & ~3) : uly);
    int32_t x1 = lrx + alignment.lrxOffset;
    int32_t y1 = lry + alignment.lryOffset;
    if (!S.isNull() && state->options.rectFixRectLR) {
        // A lower-right edge less than 5 quarter pixels from the scissor edge is moved onto it,
        // provided the rectangle starts inside: x1 1277 against 1280 becomes 1280.
        if (std::abs(x1 - S.lrx) < 5 && x0 < S.lrx) {
            x1 = S.lrx;
        }
        if (std::abs(y1 - S.lry) < 5 && y0 < S.lry) {
            y1 = S.lry;
        }
    }
    x1 = applyOrigin(x1, alignment.rightOrigin);
    x0 = applyOrigin(x0, alignment.leftOrigin);
    const FixedRect R(x0, y0, x1, y1);
    if (R.isEmpty()) {
        return;
    }

    checkImageChanges();
    // This flush happens before the pair can gain a rectangle projection entry. The later
    // flushAttributesIfChanged only reports whether anything changed after it.
    state->flushAttributes();
    FramebufferPair &pair = state->currentFramebufferPair();
    if (!pair.lastProjectionMatches(0, ProjectionType::Rectangle)) {
        pair.addProjection(0, ProjectionType::Rectangle);
    }
    // Coverage is tracked only under a scissor. The colour rect grows by the covered part, and the
    // depth rect does too when bit 5 of the low other-mode word is set.
    if (!S.isNull()) {
        pair.scissorUnionRect.merge(S);
        const FixedRect covered = S.intersection(R);
        if (!covered.isNull()) {
            pair.drawColorRect.merge(covered);
            if ((otherMode.low & (1u << 5)) != 0) {
                pair.drawDepthRect.merge(covered);
            }
        }
    }

    const bool changed = state->flushAttributesIfChanged();
    DrawCall &call = state->drawCall;
    call.rect = R;
    call.rectDsdx = dsdx;
    call.rectDtdy = dtdy;
    call.rectLeftOrigin = alignment.leftOrigin;
    call.rectRightOrigin = alignment.rightOrigin;
    call.rectExtendMode = rectExtendMode;
    call.scissorExtendMode = scissorExtendMode;
    call.rectFlags = 0;
    // Without a change, the quad is appended to the draw call already open.
    if (changed) {
        state->setupDrawCall();
    }

    // Texture coordinates.
    const int32_t W = R.width(true, true);
    const int32_t H = R.height(true, true);
    // With flip, s runs down the rectangle and t runs across it, so the pixel counts swap.
    const int32_t nS = flip ? H : W;
    const int32_t nT = flip ? W : H;
    // When the top edge is not on a whole pixel, t gains (dtdy >> 5) / 32 texels: dtdy 1024 adds
    // 1.
    const int32_t g = (y0 & 3) != 0 ? (dtdy >> 5) / 32 : 0;
    const float s0 = float(s) / 32.0f;
    const float s1 = exactTexcoordAfter(s, nS, dsdx);
    const float t0 = float(t) / 32.0f + float(g);
    const float t1 = exactTexcoordAfter(t, nT, dtdy) + float(g);
    // With flip, the top-right corner takes the start s and the end t, which transposes the
    // texture.
    const float topRight[2] = {flip ? s0 : s1, flip ? t1 : t0};
    const float bottomLeft[2] = {flip ? s1 : s0, flip ? t0 : t1};
    // The order matches the six corners of QuadPositions.
    const float texcoords[12] = {s0,          t0,           topRight[0], topRight[1], bottomLeft[0], bottomLeft[1],
                                 s1,          t1,           topRight[0], topRight[1], bottomLeft[0], bottomLeft[1]};

    DrawData &data = state->workload().drawData;
    data.positions.insert(data.positions.end(), std::begin(QuadPositions), std::end(QuadPositions));
    // Rectangles carry no vertex colour: 6 vertices times 4 floats of zero.
    data.colors.resize(data.colors.size() + 24, 0.0f);
    data.texcoords.insert(data.texcoords.end(), std::begin(texcoords), std::end(texcoords));
    call.triangleCount += 2;

    // Texel bounds of what the scissor lets through.
    if (!S.isNull() && !S.fullyContains(R)) {
        const FixedRect C = S.intersection(R);
        if (C.isNull()) {
            return;
        }
        const int32_t dl = C.left(true) - R.left(true);
        const int32_t dt = C.top(true) - R.top(true);
        const int32_t dr = C.right(true) - R.left(true);
        const int32_t db = C.bottom(true) - R.top(true);
        growTexcoordBounds(float(texcoordAfter(s, flip ? dt : dl, dsdx)), float(texcoordAfter(t, flip ? dl : dt, dtdy) + g));
        growTexcoordBounds(float(texcoordAfter(s, flip ? db : dr, dsdx)), float(texcoordAfter(t, flip ? dr : db, dtdy) + g));
    } else {
        // Integer division truncates toward zero, so s -40 gives -1, not -2.
        growTexcoordBounds(float(s / 32), float(t / 32 + g));
        growTexcoordBounds(float(texcoordAfter(s, nS, dsdx)), float(texcoordAfter(t, nT, dtdy) + g));
    }
}

// Widens the min and max texel bounds of every selected tile. Lows are truncated and highs rounded
// up: 3.5 gives 3 and 4, while -2.5 gives a low of -2.
void RDP::growTexcoordBounds(float s, float t) {
    DrawCall &call = state->drawCall;
    if (!call.tiles.active) {
        return;
    }
    for (uint32_t i = 0; i < call.tiles.count; i++) {
        const uint32_t tile = (call.tiles.first + i) & 7;
        std::array<int32_t, 2> &low = call.texcoordMin[tile];
        std::array<int32_t, 2> &high = call.texcoordMax[tile];
        low[0] = std::min(low[0], int32_t(std::trunc(s)));
        low[1] = std::min(low[1], int32_t(std::trunc(t)));
        high[0] = std::max(high[0], int32_t(std::ceil(s)));
        high[1] = std::max(high[1], int32_t(std::ceil(t)));
    }
}

} // namespace Lumira
