/*
 * Builds one game frame's groups of projections that share a camera and color target, then pairs
 * that frame's world transforms, views, tiles and look-ats with the previous frame's. setup keeps
 * the in-range workload slots and sorts every perspective and orthographic projection into groups.
 * It also adds preset lights to the perspective ones and resets one WorkloadMatch per slot, so it
 * must run before match. match pairs workloads by their position in the two slot lists and matches
 * world transforms through order-0 matrix group ids, carrying interpolator state forward from the
 * previous FrameMatch. It then hands the projection groups to matchProjectionGroups. Vertex and
 * texcoord velocities are written into the current workload's vectors, and the returned
 * MatchResult flags which workloads need new uploads.
 */
#include <cmath>

#include <xxhash.h>

#include "matching.h"

namespace Lumira {

namespace {

const Projection &projectionOf(const WorkloadSlots &queue, const ProjectionRef &r) {
    return queue[r.workload].fbPairs[r.framebufferPair].projections[r.projection];
}

bool usesDepth(const FramebufferPair &pair) {
    return pair.depthRead || pair.depthWrite;
}

// Two projections are compatible when their view and projection matrices each differ by at most
// 1e-6 under matrixDifference. Projections from different framebuffer pairs must also share color
// address, format, pixel size and width, and must share the depth address when both pairs read or
// write depth.
bool compatible(const WorkloadSlots &queue, const ProjectionRef &f, const ProjectionRef &r) {
    const FramebufferPair &p = queue[f.workload].fbPairs[f.framebufferPair];
    const FramebufferPair &q = queue[r.workload].fbPairs[r.framebufferPair];
    if (f.workload != r.workload || f.framebufferPair != r.framebufferPair) {
        if (usesDepth(p) && usesDepth(q) && p.depthAddress != q.depthAddress) {
            return false;
        }
        if (p.colorAddress != q.colorAddress || p.colorFormat != q.colorFormat ||
            p.colorPixelSize != q.colorPixelSize || p.colorWidth != q.colorWidth) {
            return false;
        }
    }
    const DrawData &a = queue[f.workload].drawData;
    const DrawData &b = queue[r.workload].drawData;
    const uint32_t i = projectionOf(queue, f).transformIndex;
    const uint32_t j = projectionOf(queue, r).transformIndex;
    return matrixDifference(a.viewTransforms[i], b.viewTransforms[j]) <= 1e-6f &&
           matrixDifference(a.projTransforms[i], b.projTransforms[j]) <= 1e-6f;
}

// A projection is tested only against each group's first member and joins the earliest group that
// accepts it, otherwise it starts a new group, so grouping depends on the order projections are
// visited in setup.
void addToGroups(const WorkloadSlots &queue, std::vector<ProjectionGroup> &groups, const ProjectionRef &r) {
    for (ProjectionGroup &group : groups) {
        if (compatible(queue, group.front(), r)) {
            group.push_back(r);
            return;
        }
    }
    groups.push_back({r});
}

// Hashes count elements from start as raw bytes; callers pass ranges from vertexRangeOf, which
// keeps them inside the position and texcoord vectors.
template <size_t N>
uint64_t hashRange(const std::vector<std::array<float, N>> &items, uint32_t start, uint32_t count) {
    return XXH3_64bits(items.data() + start, size_t(count) * sizeof(items[0]));
}

// The vertices [start, start + count) of a world transform, or count 0 when the record
// claims more than the workload holds.
struct VertexRange {
    uint32_t start = 0;
    uint32_t count = 0;
};

// A range ends at the next transform's start, or at vertexCount for the last transform: starts {0,
// 12, 30} with 40 vertices give transform 1 the range {12, 18} and transform 2 the range {30, 10}.
VertexRange vertexRangeOf(const DrawData &data, uint32_t transform) {
    const std::vector<uint32_t> &starts = data.worldVertexStarts;
    const uint32_t vertexCount = data.vertexCount();
    if (transform >= starts.size() || starts[transform] > vertexCount) {
        return {};
    }
    const uint32_t end = transform + 1 < starts.size() ? starts[transform + 1] : vertexCount;
    // Rejects a start past the next start, and any end past vertexCount or past either vector, so
    // the hashing and velocity loops never index out of range.
    if (end < starts[transform] || end > vertexCount || end > data.posVector.size() || end > data.tcVector.size()) {
        return {};
    }
    return {starts[transform], end - starts[transform]};
}

} // namespace

// Null when the previous frame was never matched or its record for that slot is not valid; callers
// then keep the interpolators they already have instead of copying history.
const WorkloadMatch *historyOf(const FrameMatch &previous, uint32_t slot) {
    if (!previous.matched || slot >= previous.workloadMatches.size() || !previous.workloadMatches[slot].valid) {
        return nullptr;
    }
    return &previous.workloadMatches[slot];
}

// Clears the matched flag so that this frame counts as unmatched until match runs.
void FrameMatch::setup(const WorkloadSlots &queue, const uint32_t *slots, uint32_t count) {
    matched = false;
    perspectiveGroups.clear();
    orthographicGroups.clear();
    workloadSlots.clear();
    // Out-of-range slots are dropped while the order of the rest is kept, because match pairs
    // current and previous slots by position.
    for (uint32_t i = 0; i < count; i++) {
        if (slots[i] < WorkloadSlotCount) {
            workloadSlots.push_back(slots[i]);
        }
    }
    for (const uint32_t w : workloadSlots) {
        const Workload &workload = queue[w];
        for (uint32_t p = 0; p < workload.fbPairCount; p++) {
            const FramebufferPair &pair = workload.fbPairs[p];
            for (uint32_t j = 0; j < pair.projectionCount; j++) {
                const ProjectionType type = pair.projections[j].type;
                // Projections of any other type join no group, so the group passes never visit
                // them.
                if (type == ProjectionType::Perspective) {
                    addToGroups(queue, perspectiveGroups, {w, p, j});
                } else if (type == ProjectionType::Orthographic) {
                    addToGroups(queue, orthographicGroups, {w, p, j});
                }
            }
        }
    }
    // Every preset light of a workload is added to each of that workload's perspective
    // projections; orthographic projections receive none.
    for (const ProjectionGroup &group : perspectiveGroups) {
        for (const ProjectionRef &r : group) {
            Projection &projection = queue[r.workload].fbPairs[r.framebufferPair].projections[r.projection];
            for (const LightDescription &light : queue[r.workload].drawData.presetLights) {
                projection.addLight(light);
            }
        }
    }
    // One record per possible slot, indexed by slot number rather than by position in
    // workloadSlots.
    workloadMatches.clear();
    workloadMatches.resize(WorkloadSlotCount);
}

// The first workload in slot order with a nonzero freeCameraEnabled decides the value returned; 0
// when none has it set.
uint8_t FrameMatch::usesFreeCamera(const WorkloadSlots &queue) const {
    for (const uint32_t w : workloadSlots) {
        if (queue[w].freeCameraEnabled != 0) {
            return queue[w].freeCameraEnabled;
        }
    }
    return 0;
}

// Rebuilds the id-to-transform map from scratch. Default-group transforms are skipped and id 0
// goes to ungroupedTransforms. Only groups with order 0 enter the map, because groups with order 1
// are paired by draw-call position in the group pass.
void collectMatrixGroups(Workload &workload) {
    DrawData &data = workload.drawData;
    data.matrixGroupMap.clear();
    data.ungroupedTransforms.clear();
    for (uint32_t t = 0; t < data.worldGroupIndices.size(); t++) {
        const MatrixGroup &g = worldGroupOf(data, t);
        if (g.id == DefaultGroupId) {
            continue;
        }
        if (g.id == 0) {
            data.ungroupedTransforms.push_back(t);
        } else if (g.order == 0) {
            data.matrixGroupMap.emplace_hint(data.matrixGroupMap.upper_bound(g.id), g.id, t);
        }
    }
}

// The interpolator is copied from the previous frame's record of transform p so its decomposed
// slots and deltas carry over. Then the three checks compare p's matrix with c's, and c's matrix
// is pushed last, in the order the interpolator expects.
void matchTransformPair(Workload &current, const Workload &previous, WorkloadMatch &match,
                        const WorkloadMatch *history, uint32_t c, uint32_t p, std::array<bool, 2> &flags) {
    DrawData &cd = current.drawData;
    const DrawData &pd = previous.drawData;
    const MatrixGroup &g = worldGroupOf(cd, c);
    TransformMatch &t = match.worldMatches[c];
    if (history != nullptr && p < history->worldMatches.size()) {
        t.interpolator = history->worldMatches[p].interpolator;
    }
    const float4x4 &pm = pd.worldTransforms[p];
    const float4x4 &cm = cd.worldTransforms[c];
    t.interpolator.checkTranslation(pm, cm, g.pos);
    t.interpolator.checkRotation(pm, cm, g.rot, g.sca, g.skew);
    t.interpolator.checkPerspective(pm, cm, g.persp);
    t.interpolator.pushMatrix(cm, g.decompose != 0);
    t.previousIndex = p;
    t.matched = true;
    // Marking p taken makes resolveWorldCandidates skip any later candidate that uses it.
    match.previousWorldUsed[p] = true;

    const VertexRange cr = vertexRangeOf(cd, c);
    const VertexRange pr = vertexRangeOf(pd, p);
    // Vertex data is compared only for ranges of equal length; two ranges rejected by
    // vertexRangeOf both have count 0 and continue with n = 0.
    if (cr.count != pr.count) {
        return;
    }
    const uint32_t n = cr.count;
    bool positionsChanged = false;
    // Positions are hashed when the group wants vertex velocities, or when texcoord mode 2 needs
    // to know whether positions moved.
    if (g.vert != 0 || g.tc == 2) {
        positionsChanged = hashRange(cd.posVector, cr.start, n) != hashRange(pd.posVector, pr.start, n);
        // Velocity is the per-vertex xyz difference from the previous frame, written only when
        // velVector covers the range; flags[0] then marks the workload's positions for upload.
        if (g.vert != 0 && positionsChanged && cd.velVector.size() >= cr.start + n) {
            for (uint32_t k = 0; k < n; k++) {
                for (size_t e = 0; e < 3; e++) {
                    cd.velVector[cr.start + k][e] = cd.posVector[cr.start + k][e] - pd.posVector[pr.start + k][e];
                }
            }
            flags[0] = true;
        }
    }
    // flags[1] is raised for every group with a nonzero texcoord mode, even when the checks below
    // write no velocity.
    if (g.tc == 0) {
        return;
    }
    flags[1] = true;
    // Mode 2 leaves texcoord velocities untouched once positions changed; empty ranges, a short
    // tcVelVector, or equal texcoord hashes also skip the loop.
    if ((g.tc == 2 && positionsChanged) || n == 0 || cd.tcVelVector.size() < cr.start + n) {
        return;
    }
    if (hashRange(cd.tcVector, cr.start, n) == hashRange(pd.tcVector, pr.start, n)) {
        return;
    }
    for (uint32_t k = 0; k < n; k++) {
        for (size_t e = 0; e < 2; e++) {
            float d = cd.tcVector[cr.start + k][e] - pd.tcVector[pr.start + k][e];
            // A scrolling texture that wrapped around its period moves the short way.
            const float wrap = cd.texcoordWrap[e];
            // With wrap 1.0, a move from 0.95 to 0.05 gives d = -0.9; because |d| > 0.5,
            // lroundf(-0.9) = -1 and d becomes 0.1.
            if (wrap > 0.0f && std::fabs(d) > 0.5f * wrap) {
                d -= float(std::lroundf(d / wrap)) * wrap;
            }
            cd.tcVelVector[cr.start + k][e] = d;
        }
    }
}

// The i-th current slot is paired with the i-th previous slot; slots past the shorter list get no
// valid record.
MatchResult FrameMatch::match(const WorkloadSlots &queue, const FrameMatch &previous) {
    MatchResult result;
    matched = true;
    for (size_t i = 0; i < workloadSlots.size() && i < previous.workloadSlots.size(); i++) {
        const uint32_t cw = workloadSlots[i];
        const uint32_t pw = previous.workloadSlots[i];
        Workload &c = queue[cw];
        Workload &p = queue[pw];
        WorkloadMatch &m = workloadMatches[cw];
        m.previousWorkload = pw;
        m.valid = true;
        // Match records are sized to the current workload and used-masks to the previous one,
        // because later passes index them by current and previous transform index.
        m.viewMatches.assign(c.drawData.viewProjTransforms.size(), TransformMatch());
        m.worldMatches.assign(c.drawData.worldTransforms.size(), TransformMatch());
        m.tileMatches.assign(c.drawData.rdpTiles.size(), TileMatch());
        m.lookAtMatches.assign(c.drawData.rspLookAtVector.size(), LookAtMatch());
        m.previousWorldUsed.assign(p.drawData.worldTransforms.size(), false);
        m.previousTileUsed.assign(p.drawData.rdpTiles.size(), false);
        m.previousLookAtUsed.assign(p.drawData.rspLookAtVector.size(), false);
        collectMatrixGroups(c);
        // The previous workload's map was built when it was current, unless that frame
        // was not matched; building it again costs little and never reads a stale map.
        if (cw != pw) {
            collectMatrixGroups(p);
        }
        const WorkloadMatch *history = historyOf(previous, pw);

        std::array<bool, 2> flags{};
        auto a = c.drawData.matrixGroupMap.begin();
        auto b = p.drawData.matrixGroupMap.begin();
        // Merge walk over two maps ordered by id: the side with the smaller id advances, and equal
        // ids pair one current transform with one previous transform.
        while (a != c.drawData.matrixGroupMap.end() && b != p.drawData.matrixGroupMap.end()) {
            if (a->first < b->first) {
                ++a;
            } else if (a->first > b->first) {
                ++b;
            } else {
                matchTransformPair(c, p, m, history, a->second, b->second, flags);
                ++a;
                ++b;
            }
        }
        result.changed[cw].positions |= flags[0];
        result.changed[cw].texcoords |= flags[1];
    }
    // Projection groups are matched after the id pass, so transforms already paired above are
    // skipped through their matched flag and previousWorldUsed.
    MatchContext context{queue, *this, previous, result};
    matchProjectionGroups(context, perspectiveGroups, previous.perspectiveGroups);
    matchProjectionGroups(context, orthographicGroups, previous.orthographicGroups);
    // uploaded becomes true when any workload changed positions or texcoords.
    for (const MatchResult::Changed &changed : result.changed) {
        result.uploaded |= changed.positions || changed.texcoords;
    }
    return result;
}

} // namespace Lumira
