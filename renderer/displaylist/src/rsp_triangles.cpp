// Triangles into the draw data's face indices, the screen area they cover, and lines as
// screen-aligned quads of four new vertices.
#include <algorithm>
#include <cmath>

#include "lumira/displaylist/rsp.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

// With raw set, the indices are draw-data vertex indices. Otherwise they are vertex-table slots,
// mapped through vertexIndices.
void RSP::drawIndexedTri(uint32_t a, uint32_t b, uint32_t c, bool raw) {
    const uint32_t g = geometryMode();
    // With both cull bits set, every triangle is culled.
    if (cullBothMask != 0 && (g & cullBothMask) == cullBothMask) {
        return;
    }
    DrawData &data = state->workload().drawData;
    std::array<uint32_t, 3> indices{a, b, c};
    for (uint32_t &index : indices) {
        // Vertex numbers past the table and draw indices past the lists draw nothing.
        if (raw ? index >= data.vertexCount() : index >= VertexCount) {
            return;
        }
    }
    // Each slot must map to a vertex appended in this workload.
    if (!raw && std::any_of(indices.begin(), indices.end(),
                            [&](uint32_t v) { return vertexIndices[v] >= data.vertexCount(); })) {
        return;
    }
    state->rdp.checkImageChanges();
    const ProjectionType kind = projectionKind();
    // A new projection is committed only when the pair's last one differs in index or kind.
    if (!state->currentFramebufferPair().lastProjectionMatches(curViewProjIndex, kind)) {
        state->flushAttributes();
        commitProjection(kind);
    }
    // The texture state is copied only on a real change, so unchanged triangles do not open new
    // draw calls.
    if (texture.on != state->texture.on || texture.tile != state->texture.tile ||
        texture.levels != state->texture.levels) {
        state->texture = texture;
        state->markAttributeChanged(DrawAttribute::Texture);
    }
    // Two cycles sample the tile after the texture's tile too.
    const bool twoCycle = cycleTypeOf(state->rdp.otherMode.high) == CycleType::TwoCycle;
    // With texture off, the selection has zero tiles.
    state->rdp.selectTiles(texture.tile, texture.on != 0 ? (twoCycle ? 2 : 1) : 0);
    if (state->flushAttributesIfChanged()) {
        state->setupDrawCall();
    }
    // Front culling alone reverses the winding by swapping the first and last vertices.
    if ((g & cullBothMask) == cullFrontMask) {
        std::swap(indices[0], indices[2]);
    }
    if (!raw) {
        for (uint32_t &index : indices) {
            // Slots are marked used before being mapped, so a later modifyVertex copies the vertex
            // instead of changing drawn triangles.
            markUsed(index);
            index = vertexIndices[index];
        }
    }
    DrawCall &call = state->drawCall;
    for (const uint32_t index : indices) {
        state->rdp.growTexcoordBounds(data.tcVector[index][0], data.tcVector[index][1]);
        data.faceIndices.push_back(index);
        call.minWorldIndex = std::min(call.minWorldIndex, data.worldIndices[index]);
        call.maxWorldIndex = std::max(call.maxWorldIndex, data.worldIndices[index]);
    }
    growCoveredArea(indices);
    call.faceCount++;
}

// Grows the pair's scissor union and drawn rects by the screen area the triangle can touch: its
// bounds clipped by the scissor and the viewport's clip ratios.
void RSP::growCoveredArea(const std::array<uint32_t, 3> &indices) {
    const DrawData &data = state->workload().drawData;
    const float4 &p0 = data.posScreen[indices[0]];
    const float4 &p1 = data.posScreen[indices[1]];
    const float4 &p2 = data.posScreen[indices[2]];
    if ((geometryMode() & cullBothMask) != 0) {
        const float cross = (p1[1] - p0[1]) * (p2[0] - p0[0]) - (p2[1] - p0[1]) * (p1[0] - p0[0]);
        // With a cull bit set, triangles whose cross product is negative add no area. A NaN cross
        // product also fails this test.
        if (!(cross >= 0.0f)) {
            return;
        }
    }
    const FixedRect &scissor = state->rdp.scissor();
    if (scissor.isNull()) {
        return;
    }
    FramebufferPair &pair = state->currentFramebufferPair();
    pair.scissorUnionRect.merge(scissor);
    // Quarter pixels, saturated so that vertices at infinity (w = 0) stay representable.
    const auto quarter = [](float pixels) {
        return int32_t(std::clamp(4.0f * pixels, -float(1 << 30), float(1 << 30)));
    };
    FixedRect triangle;
    for (const float4 *p : {&p0, &p1, &p2}) {
        if (std::isnan((*p)[0]) || std::isnan((*p)[1])) {
            return;
        }
        triangle.ulx = std::min(triangle.ulx, quarter((*p)[0]));
        triangle.uly = std::min(triangle.uly, quarter((*p)[1]));
        // Lower-right corners round up to a whole pixel before scaling: x 10.2 gives 44.
        triangle.lrx = std::max(triangle.lrx, quarter(std::ceil((*p)[0])));
        triangle.lry = std::max(triangle.lry, quarter(std::ceil((*p)[1])));
    }
    const RSPViewport &v = viewport();
    const auto edge = [](float translate, int16_t ratio, float scale) {
        // Example: translate 160, scale 160 and ratio 1 give 0, while ratio -1 gives 1280.
        return int32_t(std::lround((translate - float(ratio) * scale) * 4.0f));
    };
    const int32_t x1 = edge(v.translate[0], clipRatios[0], v.scale[0]);
    const int32_t y1 = edge(v.translate[1], clipRatios[1], v.scale[1]);
    const int32_t x2 = edge(v.translate[0], clipRatios[2], v.scale[0]);
    const int32_t y2 = edge(v.translate[1], clipRatios[3], v.scale[1]);
    // Taking minimum and maximum keeps the rect ordered whatever the signs of the ratios and
    // scales.
    const FixedRect viewportRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    const FixedRect area = viewportRect.intersection(scissor.intersection(triangle));
    if (area.isNull()) {
        return;
    }
    pair.drawColorRect.merge(area);
    if ((otherMode().low >> 5) & 1) {
        pair.drawDepthRect.merge(area);
    }
}

// The mode is set before the draw, so the flush inside drawIndexedTri carries it, and it is reset
// afterwards. The stored draw index lets endVertexTestZ redraw the same vertex in mode 2.
void RSP::vertexTestZ(uint32_t vertex) {
    vertex &= 0xFF;
    vertexTestZMode = 1;
    vertexTestZIndex = vertexIndices[vertex];
    state->markAttributeChanged(DrawAttribute::Extended);
    drawIndexedTri(vertex, vertex, vertex, false);
    vertexTestZMode = 0;
    state->markAttributeChanged(DrawAttribute::Extended);
}

void RSP::endVertexTestZ() {
    vertexTestZMode = 2;
    state->markAttributeChanged(DrawAttribute::Extended);
    drawIndexedTri(vertexTestZIndex, vertexTestZIndex, vertexTestZIndex, true);
    vertexTestZMode = 0;
    state->markAttributeChanged(DrawAttribute::Extended);
}

// Draws a line as two triangles over four new vertices, offset perpendicular to the line on
// screen.
void RSP::drawLine(uint32_t a, uint32_t b, uint32_t width) {
    a &= 0xFF;
    b &= 0xFF;
    width &= 0xFF;
    DrawData &data = state->workload().drawData;
    const uint32_t i0 = vertexIndices[a];
    const uint32_t i1 = vertexIndices[b];
    if (i0 >= data.vertexCount() || i1 >= data.vertexCount()) {
        return;
    }
    const float4 c0 = data.posTransformed[i0];
    const float4 c1 = data.posTransformed[i1];
    // Lines with an endpoint at w <= 0, or with NaN w, are not drawn.
    if (!(c0[3] > 0.0f) || !(c1[3] > 0.0f)) {
        return;
    }
    float nx = -(data.posScreen[i1][1] - data.posScreen[i0][1]);
    float ny = data.posScreen[i1][0] - data.posScreen[i0][0];
    const float lengthSquared = nx * nx + ny * ny;
    // A near-zero length leaves the normal unnormalised and tiny, rather than dividing by about
    // zero.
    if (lengthSquared > 1e-4f) {
        const float length = std::sqrt(lengthSquared);
        nx /= length;
        ny /= length;
    }
    // Width 2 gives (1 + 1.5) * 0.5 = 1.25 pixels to each side.
    const float h = (float(width) * 0.5f + 1.5f) * 0.5f;
    const RSPViewport &v = viewport();
    const float ox = h * nx / v.scale[0];
    // Dividing by the viewport scale turns pixels into normalised units. y is negated because
    // screen y is negative clip y times scale.
    const float oy = -h * ny / v.scale[1];

    commitVertexState();
    // The state is committed first, so modelViewProj is current. Its inverse brings the offset
    // clip positions back to model space, and transformVertex then reproduces them.
    const float4x4 toModel = inverse(modelViewProj);
    std::array<uint32_t, 4> quad{};
    for (uint32_t k = 0; k < 4; k++) {
        const uint32_t source = k < 2 ? i1 : i0;
        const float4 &c = k < 2 ? c1 : c0;
        const float sign = (k % 2 == 0) ? 1.0f : -1.0f;
        // Scaling the offset by w keeps it a constant pixel width after the perspective divide.
        const float4 offset{c[0] + sign * ox * c[3], c[1] + sign * oy * c[3], c[2], c[3]};
        const float4 p = offset * toModel;
        const uint32_t drawIndex = data.vertexCount();
        data.posVector.push_back({p[0] / p[3], p[1] / p[3], p[2] / p[3]});
        data.velVector.push_back({});
        data.tcVector.push_back(data.tcVector[source]);
        data.tcVelVector.push_back({});
        data.normColVector.push_back(data.normColVector[source]);
        data.viewProjIndices.push_back(curViewProjIndex);
        data.worldIndices.push_back(curWorldIndex);
        data.fogIndices.push_back(data.fogIndices[source]);
        data.lightIndices.push_back(data.lightIndices[source]);
        data.lightCounts.push_back(data.lightCounts[source]);
        data.lookAtIndices.push_back(data.lookAtIndices[source]);
        transformVertex(drawIndex);
        quad[k] = drawIndex;
    }
    // Lines are never culled.
    const uint32_t culled = geometryMode() & cullBothMask;
    // The cull bits are cleared around the two triangles and then restored.
    if (culled != 0) {
        clearGeometryMode(cullBothMask);
    }
    drawIndexedTri(quad[0], quad[2], quad[1], true);
    drawIndexedTri(quad[1], quad[2], quad[3], true);
    if (culled != 0) {
        setGeometryMode(culled);
    }
}

} // namespace Lumira
