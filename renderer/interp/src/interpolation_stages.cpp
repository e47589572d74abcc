/*
 * Each drawn frame turns the matching records into the matrices drawn at the current weight and at
 * the previous draw's weight. interpolateViewProjections first copies each workload's view,
 * projection and view-projection arrays into the interpolated and previous arrays. It then
 * rewrites each grouped projection's entries, applying free-camera overrides and aspect widening.
 * interpolateWorldTransforms rebuilds the world arrays with their inverse transposes, and
 * interpolateTiles and interpolateLookAts move tile coordinates and look-at vectors between
 * frames. Every stage reads the FrameMatch records from the matching pass and blends only
 * workloads that interpolatesWorkload accepts.
 */
#include "lumira/interp/interpolation_stages.h"

#include <algorithm>
#include <cmath>

#include "matching.h"

namespace Lumira {

namespace {

// Viewport origin of a viewport without one.
constexpr uint16_t NoViewportOrigin = 2048;

float4x4 transposed(const float4x4 &m) {
    float4x4 r;
    for (size_t i = 0; i < 4; i++) {
        for (size_t j = 0; j < 4; j++) {
            r[i][j] = m[j][i];
        }
    }
    return r;
}

// std::lround rounds halfway cases away from zero.
int32_t nearest(float x) {
    return int32_t(std::lround(x));
}

// Whether an automatic-aspect projection covers the screen's width with a landscape viewport
// and no origin, so widening the output may show more of the scene.
bool coversWideScreen(const DrawData &data, const FramebufferPair &pair, const Projection &projection,
                      uint32_t i) {
    // Index i needs entries in the viewport, clip-ratio and viewport-origin vectors; if any is
    // missing the answer is false.
    if (i >= data.rspViewportVector.size() || i >= data.viewportClipRatios.size() ||
        i >= data.viewportOriginVector.size()) {
        return false;
    }
    FixedRect rect = projection.scissorUnionRect;
    if (projection.type == ProjectionType::Perspective || projection.type == ProjectionType::Orthographic) {
        const RSPViewport &v = data.rspViewportVector[i];
        const std::array<int16_t, 4> &ratio = data.viewportClipRatios[i];
        // Each edge is translate minus ratio times scale, taken four times: translate 160, scale
        // 160 and ratios -1 and 1 give 1280 and 0, and min and max put them in order.
        const int32_t l = nearest((v.translate[0] - ratio[0] * v.scale[0]) * 4);
        const int32_t t = nearest((v.translate[1] - ratio[1] * v.scale[1]) * 4);
        const int32_t r = nearest((v.translate[0] - ratio[2] * v.scale[0]) * 4);
        const int32_t b = nearest((v.translate[1] - ratio[3] * v.scale[1]) * 4);
        rect = rect.intersection({std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)});
    }
    // Besides being non-empty and wider than tall, the rect must reach both the left and right
    // edges of the pair's scissor union.
    return !rect.isEmpty() && rect.ulx <= pair.scissorUnionRect.ulx && rect.lrx >= pair.scissorUnionRect.lrx &&
           rect.height(true, true) < rect.width(true, true) && data.viewportOriginVector[i] == NoViewportOrigin;
}

// Writes both the drawn-frame and previous-draw entries for the projection's transform index.
void interpolateProjection(const StageContext &context, const ProjectionRef &ref, uint32_t groupIndex) {
    Workload &w = context.queue[ref.workload];
    DrawData &data = w.drawData;
    const FramebufferPair &pair = w.fbPairs[ref.framebufferPair];
    const Projection &projection = pair.projections[ref.projection];
    const uint32_t i = projection.transformIndex;
    // A null scissor union or an out-of-range index leaves the plain copies made by
    // interpolateViewProjections.
    if (projection.scissorUnionRect.isNull() || i >= data.viewProjTransforms.size()) {
        return;
    }
    const TransformMatch *m = nullptr;
    const Workload *p = nullptr;
    // Any nonzero free-camera mode turns off blending for every projection of the workload.
    if (interpolatesWorkload(context, ref.workload) && w.freeCameraEnabled == 0) {
        const WorkloadMatch &match = context.current.workloadMatches[ref.workload];
        if (i < match.viewMatches.size() && match.viewMatches[i].matched) {
            m = &match.viewMatches[i];
            p = &context.queue[match.previousWorkload];
        }
    }
    const uint8_t aspect = viewGroupOf(data, i).aspect;
    float h = 1.0f;
    // Aspect mode 2 always widens, and mode 0 widens only when coversWideScreen holds; with
    // aspectRatioScale 4/3, h is 0.75 and column 0 of the projection shrinks by that factor.
    if (aspect == 2 || (aspect == 0 && coversWideScreen(data, pair, projection, i))) {
        h = 1.0f / context.aspectRatioScale;
    }
    float4x4 v = data.viewTransforms[i];
    float4x4 j = data.projTransforms[i];
    // Free-camera mode 1 replaces view and projection only for a perspective projection whose
    // group index equals freeCameraGroup.
    if (w.freeCameraEnabled == 1 && projection.type == ProjectionType::Perspective && groupIndex == w.freeCameraGroup) {
        v = w.freeCameraView;
        j = w.freeCameraProjection;
    }
    const auto widen = [h](float4x4 &x) {
        for (float4 &row : x.rows) {
            row[0] *= h;
        }
    };
    // The current projection is always widened; the previous one is widened only when it gets
    // blended, so both inputs to lerpMatrix carry the same factor.
    widen(j);
    if (m != nullptr && m->previousIndex < p->drawData.viewTransforms.size()) {
        const float4x4 v0 = p->drawData.viewTransforms[m->previousIndex];
        float4x4 j0 = p->drawData.projTransforms[m->previousIndex];
        // v is both an output of interpolate and the current input, so its value is copied first.
        const float4x4 current = v;
        m->interpolator.interpolate(v, context.curFrameWeight, v0, current, true);
        m->interpolator.interpolate(data.prevViewTransforms[i], context.prevFrameWeight, v0, current, true);
        // Projections are blended only when translation or rotation blending is on; otherwise the
        // previous draw reuses the current projection while the view may still be blended.
        if (m->interpolator.interpolateTranslation || m->interpolator.interpolateRotation) {
            widen(j0);
            data.prevProjTransforms[i] = lerpMatrix(j0, j, context.prevFrameWeight);
            j = lerpMatrix(j0, j, context.curFrameWeight);
        } else {
            data.prevProjTransforms[i] = j;
        }
    } else {
        data.prevViewTransforms[i] = v;
        data.prevProjTransforms[i] = j;
    }
    data.interpolatedViewTransforms[i] = v;
    data.interpolatedProjTransforms[i] = j;
    data.interpolatedViewProjTransforms[i] = v * j;
    data.prevViewProjTransforms[i] = data.prevViewTransforms[i] * data.prevProjTransforms[i];
}

} // namespace

// True only when the context holds a previous frame and match marked this slot's record valid.
bool interpolatesWorkload(const StageContext &context, uint32_t slot) {
    return context.previous != nullptr && slot < context.current.workloadMatches.size() &&
           context.current.workloadMatches[slot].valid;
}

// The copies are made for every slot first, so projections outside any group, and entries that
// interpolateProjection returns early on, keep their current matrices.
void interpolateViewProjections(const StageContext &context) {
    for (const uint32_t s : context.current.workloadSlots) {
        DrawData &data = context.queue[s].drawData;
        data.interpolatedViewTransforms = data.viewTransforms;
        data.prevViewTransforms = data.viewTransforms;
        data.interpolatedProjTransforms = data.projTransforms;
        data.prevProjTransforms = data.projTransforms;
        data.interpolatedViewProjTransforms = data.viewProjTransforms;
        data.prevViewProjTransforms = data.viewProjTransforms;
    }
    for (const std::vector<ProjectionGroup> *groups : {&context.current.perspectiveGroups,
                                                       &context.current.orthographicGroups}) {
        for (uint32_t g = 0; g < groups->size(); g++) {
            for (const ProjectionRef &ref : (*groups)[g]) {
                interpolateProjection(context, ref, g);
            }
        }
    }
}

// For a workload that is not interpolated, the interpolated and previous world arrays stay empty
// and only the inverse transposes are filled.
void interpolateWorldTransforms(const StageContext &context) {
    for (const uint32_t s : context.current.workloadSlots) {
        DrawData &data = context.queue[s].drawData;
        data.interpolatedWorldTransforms.clear();
        data.prevWorldTransforms.clear();
        data.invTWorldTransforms.clear();
        if (!interpolatesWorkload(context, s)) {
            for (const float4x4 &c : data.worldTransforms) {
                data.invTWorldTransforms.push_back(transposed(inverse(c)));
            }
            continue;
        }
        const WorkloadMatch &match = context.current.workloadMatches[s];
        const DrawData &previous = context.queue[match.previousWorkload].drawData;
        for (size_t i = 0; i < data.worldTransforms.size(); i++) {
            const float4x4 &c = data.worldTransforms[i];
            const TransformMatch *m = i < match.worldMatches.size() ? &match.worldMatches[i] : nullptr;
            if (m != nullptr && m->matched && m->previousIndex < previous.worldTransforms.size()) {
                const float4x4 &q = previous.worldTransforms[m->previousIndex];
                float4x4 before;
                float4x4 now;
                // Both weights blend the same pair, the previous matrix q and the current c;
                // before uses prevFrameWeight and now uses curFrameWeight.
                m->interpolator.interpolate(before, context.prevFrameWeight, q, c, true);
                m->interpolator.interpolate(now, context.curFrameWeight, q, c, true);
                data.interpolatedWorldTransforms.push_back(now);
                data.invTWorldTransforms.push_back(transposed(inverse(now)));
                data.prevWorldTransforms.push_back(before);
            } else {
                data.interpolatedWorldTransforms.push_back(c);
                data.invTWorldTransforms.push_back(transposed(inverse(c)));
                data.prevWorldTransforms.push_back(c);
            }
        }
    }
}

// Each matched tile blends from delta toward the current coordinate. delta holds the current value
// minus the tracked step, so delta uls 10, current 14 and weight 0.25 give 11.
void interpolateTiles(const StageContext &context) {
    const float t = context.curFrameWeight;
    for (const uint32_t s : context.current.workloadSlots) {
        if (!interpolatesWorkload(context, s)) {
            continue;
        }
        DrawData &data = context.queue[s].drawData;
        const std::vector<TileMatch> &matches = context.current.workloadMatches[s].tileMatches;
        // Unmatched tiles keep the current coordinates from this copy; workloads that are skipped
        // above leave interpolatedRdpTiles as it was.
        data.interpolatedRdpTiles = data.rdpTiles;
        for (size_t i = 0; i < data.rdpTiles.size() && i < matches.size(); i++) {
            const TileMatch &m = matches[i];
            if (!m.matched) {
                continue;
            }
            RDPTile &out = data.interpolatedRdpTiles[i];
            const RDPTile &c = data.rdpTiles[i];
            out.uls = m.delta[0] + (c.uls - m.delta[0]) * t;
            out.ult = m.delta[1] + (c.ult - m.delta[1]) * t;
            out.lrs = m.delta[2] + (c.lrs - m.delta[2]) * t;
            out.lrt = m.delta[3] + (c.lrt - m.delta[3]) * t;
        }
    }
}

// Each matched look-at moves back from its current value by the remaining weight times the frame
// delta: weight 0.25 and deltaX 0.4 subtract 0.3.
void interpolateLookAts(const StageContext &context) {
    const float remaining = 1.0f - context.curFrameWeight;
    for (const uint32_t s : context.current.workloadSlots) {
        if (!interpolatesWorkload(context, s)) {
            continue;
        }
        DrawData &data = context.queue[s].drawData;
        const std::vector<LookAtMatch> &matches = context.current.workloadMatches[s].lookAtMatches;
        data.interpolatedLookAtVector = data.rspLookAtVector;
        for (size_t i = 0; i < data.rspLookAtVector.size() && i < matches.size(); i++) {
            if (!matches[i].matched) {
                continue;
            }
            RSPLookAt &out = data.interpolatedLookAtVector[i];
            for (size_t k = 0; k < 3; k++) {
                out.x[k] -= remaining * matches[i].deltaX[k];
                out.y[k] -= remaining * matches[i].deltaY[k];
            }
        }
    }
}

} // namespace Lumira
