/*
 * Appends triangles whose positions arrive already transformed, as one batch in the current draw
 * call. It selects the first tile plus one per level, and makes the last projection of the
 * framebuffer pair a triangle projection. When the attributes changed, it opens a new draw call.
 * Each triangle reads 12 position floats, 12 colour floats and 6 texture coordinate floats. With a
 * scissor set, the vertices' screen bounds, clipped by it, grow the pair's colour rect, and also
 * its depth rect when bit 5 of the low other-mode word is set.
 */
#include <algorithm>
#include <cmath>

#include "lumira/displaylist/rdp.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

void RDP::drawTriangles(uint32_t count, const float *positions, const float *texcoords, const float *colors,
                        uint8_t firstTile, uint8_t levels) {
    if (count == 0) {
        return;
    }
    selectTiles(firstTile, uint8_t(levels + 1));
    checkImageChanges();
    FramebufferPair &pair = state->currentFramebufferPair();
    if (!pair.lastProjectionMatches(0, ProjectionType::Triangle)) {
        state->flushAttributes();
        state->currentFramebufferPair().addProjection(0, ProjectionType::Triangle);
    }
    const bool changed = state->flushAttributesIfChanged();
    state->drawCall.rectFlags = 0;
    if (changed) {
        state->setupDrawCall();
    }

    DrawData &data = state->workload().drawData;
    data.positions.insert(data.positions.end(), positions, positions + 12 * count);
    data.texcoords.insert(data.texcoords.end(), texcoords, texcoords + 6 * count);
    data.colors.insert(data.colors.end(), colors, colors + 12 * count);
    state->drawCall.triangleCount += count;

    const FixedRect &S = scissor();
    if (S.isNull()) {
        return;
    }
    FramebufferPair &current = state->currentFramebufferPair();
    current.scissorUnionRect.merge(S);
    // Positions have four floats per vertex, so x and y of vertex v sit at 4v and 4v + 1.
    float minX = positions[0], minY = positions[1], maxX = positions[0], maxY = positions[1];
    for (uint32_t v = 1; v < 3 * count; v++) {
        minX = std::min(minX, positions[4 * v]);
        maxX = std::max(maxX, positions[4 * v]);
        minY = std::min(minY, positions[4 * v + 1]);
        maxY = std::max(maxY, positions[4 * v + 1]);
    }
    // The minimum is truncated and the maximum is rounded up to a whole pixel, both in quarter
    // pixels: minX 3.7 gives 14 and maxX 10.2 gives 44.
    const FixedRect bounds(int32_t(std::trunc(minX * 4)), int32_t(std::trunc(minY * 4)),
                           int32_t(std::ceil(maxX)) * 4, int32_t(std::ceil(maxY)) * 4);
    const FixedRect covered = S.intersection(bounds);
    if (!covered.isNull()) {
        current.drawColorRect.merge(covered);
        if ((otherMode.low & (1u << 5)) != 0) {
            current.drawDepthRect.merge(covered);
        }
    }
}

} // namespace Lumira
