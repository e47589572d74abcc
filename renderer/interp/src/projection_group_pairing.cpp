/*
 * Pairs the current frame's projection groups with the previous frame's and, within each pair,
 * matches view transforms, world transforms, tiles and look-at records. Groups are paired greedily
 * by the summed matrixDifference of their first members' view and projection matrices. Inside a
 * pair, every draw call is given a signature built from render state, triangle count and the group
 * ids of its world transforms. Calls with equal signatures propose candidate pairs of world
 * transforms, tiles and look-ats. World candidates are scored and accepted from lowest score up,
 * while tiles and look-ats are accepted in index order. Thread-local scratch vectors are shared by
 * every call on a thread and refilled for each group pair.
 */
#include <algorithm>
#include <cmath>

#include <xxhash.h>

#include "matching.h"

namespace Lumira {

namespace {

// A scored pair of indices; candidates are sorted so the lowest score is accepted first.
struct MatchCandidate {
    uint32_t current;
    uint32_t previous;
    float score;
};

// A draw call of a group member. Member and draw-call indices are kept whole, so a large
// group or projection can never make a reference name another draw call.
struct DrawCallRef {
    uint32_t member;
    uint32_t drawCall;
    bool order;    // some transform is in the default group or a group paired by order
    bool tile;     // some transform's group pairs tiles
    bool tileHash; // ... only tiles with equal texture hashes
};

struct SignedDrawCall {
    uint64_t signature;
    DrawCallRef ref;
};

using IndexPair = std::pair<uint32_t, uint32_t>;

// Buffers refilled for each group pair; every candidate is a (current index, previous index) pair.
struct GroupPairScratch {
    std::vector<SignedDrawCall> currentCalls;
    std::vector<SignedDrawCall> previousCalls;
    std::vector<IndexPair> worldCandidates;
    std::vector<IndexPair> tileCandidates;
    std::vector<IndexPair> lookAtCandidates;
    std::vector<MatchCandidate> scored;
};

// Kept per thread, so repeated frames reuse their allocations instead of reallocating.
thread_local std::vector<MatchCandidate> groupCandidates;
thread_local std::vector<bool> currentGroupsUsed;
thread_local std::vector<bool> previousGroupsUsed;
thread_local GroupPairScratch scratch;

// Returned when a transform's group index is missing or out of range; it holds only MatrixGroup's
// default field values.
const MatrixGroup DefaultGroup;

const Projection &projectionOf(const WorkloadSlots &queue, const ProjectionRef &r) {
    return queue[r.workload].fbPairs[r.framebufferPair].projections[r.projection];
}

// Uses faceCount when it is nonzero, else triangleCount.
uint32_t trianglesOf(const DrawCall &d) {
    return d.faceCount != 0 ? d.faceCount : d.triangleCount;
}

// Group ids are folded in index order as h = id ^ (h * 33): ids 1 then 2 give 1, then 2 ^ 33 = 35,
// so order matters. A call whose minWorldIndex exceeds maxWorldIndex keeps h = 0 and all flags
// false.
void collectDrawCallSignatures(uint32_t member, const Workload &workload, const Projection &projection,
                               std::vector<SignedDrawCall> &calls) {
    const DrawData &data = workload.drawData;
    for (uint32_t d = 0; d < projection.drawCalls.size(); d++) {
        const DrawCall &call = projection.drawCalls[d];
        uint32_t h = 0;
        DrawCallRef ref{member, d, false, false, false};
        for (uint32_t t = call.minWorldIndex; t <= call.maxWorldIndex; t++) {
            const MatrixGroup &g = worldGroupOf(data, t);
            h = g.id ^ (h * 33u);
            ref.order |= g.id == DefaultGroupId || (g.id != 0 && g.order == 1);
            ref.tile |= g.tile != 0;
            ref.tileHash |= g.tile == 2;
        }
        calls.push_back({drawCallSignature(call, h), ref});
    }
}

// Several couples with equal signatures can propose the same pair, so duplicates are removed; the
// sort also leaves candidates in ascending (current, previous) order.
void sortAndUnique(std::vector<IndexPair> &pairs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

// The look-at record of a draw call's first vertex, or false when the draw has none.
bool lookAtOf(const DrawData &data, const DrawCall &call, uint32_t &index) {
    // Only calls with faces have a record; the first vertex of the first face chooses it, and an
    // index past rspLookAtVector gives false.
    const size_t face = size_t(call.firstFace) * 3;
    if (call.faceCount == 0 || face >= data.faceIndices.size()) {
        return false;
    }
    const uint32_t vertex = data.faceIndices[face];
    if (vertex >= data.lookAtIndices.size()) {
        return false;
    }
    index = data.lookAtIndices[vertex] >> 2;
    return index < data.rspLookAtVector.size();
}

// Candidate pairs of one joined couple of draw calls.
void proposeCandidates(const DrawData &cd, const DrawData &pd, const SignedDrawCall &a, const DrawCall &da,
                       const SignedDrawCall &b, const DrawCall &db) {
    // World transforms pair by position only when both calls are order-paired and both ranges are
    // well formed with equal length. Ranges 5..7 and 9..11 propose (5,9), (6,10) and (7,11), each
    // kept only if both sides share an id that is the default group or a nonzero group with order
    // 1.
    if (a.ref.order && b.ref.order && da.minWorldIndex <= da.maxWorldIndex && db.minWorldIndex <= db.maxWorldIndex &&
        da.maxWorldIndex - da.minWorldIndex == db.maxWorldIndex - db.minWorldIndex) {
        for (uint32_t k = 0; k <= uint32_t(da.maxWorldIndex - da.minWorldIndex); k++) {
            const uint32_t ci = da.minWorldIndex + k;
            const uint32_t pi = db.minWorldIndex + k;
            if (ci >= cd.worldTransforms.size() || pi >= pd.worldTransforms.size()) {
                break;
            }
            const MatrixGroup &gc = worldGroupOf(cd, ci);
            const uint32_t previousId = worldGroupOf(pd, pi).id;
            if (gc.id == previousId && (gc.id == DefaultGroupId || (gc.id != 0 && gc.order == 1))) {
                scratch.worldCandidates.emplace_back(ci, pi);
            }
        }
    }
    // Tiles pair by position when both calls have the same nonzero tile count and tile-pairing
    // groups; when both sides want hashes, a pair with different texture hashes or a missing
    // texture record is skipped.
    if (da.tileCount == db.tileCount && da.tileCount != 0 && a.ref.tile && b.ref.tile) {
        for (uint32_t k = 0; k < da.tileCount; k++) {
            const uint32_t ci = da.tileIndex + k;
            const uint32_t pi = db.tileIndex + k;
            if (ci >= cd.rdpTiles.size() || pi >= pd.rdpTiles.size()) {
                break;
            }
            if (a.ref.tileHash && b.ref.tileHash &&
                (ci >= cd.textureTiles.size() || pi >= pd.textureTiles.size() ||
                 cd.textureTiles[ci].hash != pd.textureTiles[pi].hash)) {
                continue;
            }
            scratch.tileCandidates.emplace_back(ci, pi);
        }
    }
    constexpr uint32_t LitTextureGen = 0x60000;
    uint32_t ci = 0;
    uint32_t pi = 0;
    // A look-at pair is proposed only when both calls have every LitTextureGen bit set in
    // geometryMode and both have a look-at record.
    if ((da.geometryMode & LitTextureGen) == LitTextureGen && (db.geometryMode & LitTextureGen) == LitTextureGen &&
        lookAtOf(cd, da, ci) && lookAtOf(pd, db, pi)) {
        scratch.lookAtCandidates.emplace_back(ci, pi);
    }
}

// Each side is scored with its group's first-member view-projection; components still at Largest
// are left out of the sum, and pairs that scoreTransformPair marks invalid are dropped.
void resolveWorldCandidates(MatchContext &context, Workload &c, const Workload &p, WorkloadMatch &m,
                            const WorkloadMatch *history, const ProjectionGroup &a, const ProjectionGroup &b) {
    const DrawData &cd = c.drawData;
    const DrawData &pd = p.drawData;
    const float4x4 &cvp = cd.viewProjTransforms[projectionOf(context.queue, a.front()).transformIndex];
    const float4x4 &pvp = pd.viewProjTransforms[projectionOf(context.queue, b.front()).transformIndex];
    std::vector<MatchCandidate> &scored = scratch.scored;
    scored.clear();
    constexpr float Largest = 3.4028235e38f;
    for (const IndexPair &pair : scratch.worldCandidates) {
        const TransformInterpolator *h = history != nullptr && pair.second < history->worldMatches.size()
                                             ? &history->worldMatches[pair.second].interpolator
                                             : nullptr;
        const TransformScore r =
            scoreTransformPair(cd.worldTransforms[pair.first], cvp, pd.worldTransforms[pair.second], pvp, h);
        if (!r.valid) {
            continue;
        }
        float s = 0.0f;
        for (const float d : {r.d0, r.d1, r.d2}) {
            if (d < Largest) {
                s += d;
            }
        }
        scored.push_back({pair.first, pair.second, s});
    }
    // Stable sort keeps ties in the ascending (current, previous) order from sortAndUnique. Each
    // transform then takes its cheapest free partner, and transforms already paired by id in match
    // are skipped.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const MatchCandidate &x, const MatchCandidate &y) { return x.score < y.score; });
    std::array<bool, 2> flags{};
    for (const MatchCandidate &candidate : scored) {
        if (m.worldMatches[candidate.current].matched || m.previousWorldUsed[candidate.previous]) {
            continue;
        }
        matchTransformPair(c, p, m, history, candidate.current, candidate.previous, flags);
    }
    // Changes are credited to the workload of the current group's first member.
    MatchResult::Changed &changed = context.result.changed[a.front().workload];
    changed.positions |= flags[0];
    changed.texcoords |= flags[1];
}

// Whether a coordinate continued at its known rate, modulo the tile's wrap period.
bool sameCoordinate(float c, float predicted, uint32_t wrap, uint32_t mode) {
    if (mode != 0) {
        return false;
    }
    const int64_t rc = std::lroundf(c);
    const int64_t rp = std::lroundf(predicted);
    if (wrap == 0) {
        return rc == rp;
    }
    const int64_t period = 4 * int64_t(wrap);
    const auto positive = [period](int64_t x) { return ((x % period) + period) % period; };
    return positive(rc) == positive(rp);
}

// Tiles pair only if format, size, stride, masks, shifts and both clamp modes all agree.
bool sameTileParameters(const RDPTile &a, const RDPTile &b) {
    return a.fmt == b.fmt && a.siz == b.siz && a.stride == b.stride && a.masks == b.masks && a.maskt == b.maskt &&
           a.shifts == b.shifts && a.shiftt == b.shiftt && a.cms == b.cms && a.cmt == b.cmt;
}

// Candidates are taken in ascending (current, previous) order; the first usable pair claims both
// tiles.
void resolveTileCandidates(MatchContext &context, const Workload &c, const Workload &p, WorkloadMatch &m,
                           const WorkloadMatch *history) {
    for (const auto &[ci, pi] : scratch.tileCandidates) {
        if (m.tileMatches[ci].matched || m.previousTileUsed[pi]) {
            continue;
        }
        const RDPTile &tc = c.drawData.rdpTiles[ci];
        const RDPTile &tp = p.drawData.rdpTiles[pi];
        if (!sameTileParameters(tc, tp)) {
            continue;
        }
        TileMatch &r = m.tileMatches[ci];
        // Copying the previous tile's record carries its offset forward, so a steady scroll keeps
        // its known rate.
        if (history != nullptr && pi < history->tileMatches.size()) {
            r = history->tileMatches[pi];
        }
        const float cc[4] = {tc.uls, tc.ult, tc.lrs, tc.lrt};
        const float pc[4] = {tp.uls, tp.ult, tp.lrs, tp.lrt};
        bool moved = false;
        for (size_t k = 0; k < 4; k++) {
            const bool s = k % 2 == 0;
            const uint32_t wrap = s ? tc.masks : tc.maskt;
            // If the current value equals previous plus offset, modulo the wrap period, the offset
            // is kept; otherwise a jump smaller than 2 * wrap becomes the new offset. delta uses
            // the offset from before this update: offset 4, previous 100 and current 104 keep
            // offset 4 and give delta 100. With wrap 0 the offset never changes, since |d| < 0
            // cannot hold.
            const bool same = sameCoordinate(cc[k], pc[k] + r.offset[k], wrap, s ? tc.cms : tc.cmt);
            const float d = cc[k] - pc[k];
            r.delta[k] = cc[k] - r.offset[k];
            if (!same && std::fabs(d) < float(2 * wrap)) {
                r.offset[k] = d;
            }
            // Any coordinate change other than zero sets tilesMoved.
            moved |= !(d == 0.0f);
        }
        r.matched = true;
        m.previousTileUsed[pi] = true;
        context.result.tilesMoved |= moved;
    }
}

// Deltas are current minus previous x and y vectors with w set to 0; interpolateLookAts subtracts
// the remaining weight of them.
void resolveLookAtCandidates(MatchContext &context, const Workload &c, const Workload &p, WorkloadMatch &m) {
    for (const auto &[ci, pi] : scratch.lookAtCandidates) {
        if (m.lookAtMatches[ci].matched || m.previousLookAtUsed[pi]) {
            continue;
        }
        LookAtMatch &r = m.lookAtMatches[ci];
        const RSPLookAt &a = c.drawData.rspLookAtVector[ci];
        const RSPLookAt &b = p.drawData.rspLookAtVector[pi];
        r.matched = true;
        r.deltaX = {a.x[0] - b.x[0], a.x[1] - b.x[1], a.x[2] - b.x[2], 0.0f};
        r.deltaY = {a.y[0] - b.y[0], a.y[1] - b.y[1], a.y[2] - b.y[2], 0.0f};
        m.previousLookAtUsed[pi] = true;
        context.result.lookAtsMatched = true;
    }
}

// Pairs the view transforms of the members of two groups: the first member that matches
// decides for all later members.
void matchViews(const Workload &c, const Workload &p, WorkloadMatch &m, const WorkloadMatch *history,
                const WorkloadSlots &queue, const ProjectionGroup &a, const ProjectionGroup &b) {
    bool decided = false;
    uint32_t g = 0;
    for (size_t f = 0; f < a.size(); f++) {
        const uint32_t v = projectionOf(queue, a[f]).transformIndex;
        // Once a member decides, every later member copies that member's match record,
        // interpolator included.
        if (decided) {
            m.viewMatches[v] = m.viewMatches[g];
            continue;
        }
        // Members beyond the previous group's size are skipped until one decides.
        if (f >= b.size()) {
            continue;
        }
        TransformMatch &t = m.viewMatches[v];
        // A view already matched, for example one shared with an earlier group, decides for the
        // rest without being checked again.
        if (t.matched) {
            decided = true;
            g = v;
            continue;
        }
        const uint32_t u = projectionOf(queue, b[f]).transformIndex;
        const float4x4 &cm = c.drawData.viewTransforms[v];
        const float4x4 &pm = p.drawData.viewTransforms[u];
        const MatrixGroup &group = viewGroupOf(c.drawData, v);
        MatrixGroup modes = group;
        // Default-group views always blend translation, rotation, scale and skew without
        // decomposition. Other views need a nonzero id that is equal in both frames; otherwise
        // their record is reset and the next member is tried.
        if (group.id == DefaultGroupId) {
            modes.decompose = 0;
            modes.pos = modes.rot = modes.sca = modes.skew = ModeBlend;
        } else if (group.id == 0 || group.id != viewGroupOf(p.drawData, u).id) {
            t.interpolator = TransformInterpolator();
            t.matched = false;
            continue;
        }
        t.matched = true;
        if (history != nullptr && u < history->viewMatches.size()) {
            t.interpolator = history->viewMatches[u].interpolator;
        }
        t.interpolator.checkTranslation(pm, cm, modes.pos);
        t.interpolator.checkRotation(pm, cm, modes.rot, modes.sca, modes.skew);
        t.interpolator.pushMatrix(cm, modes.decompose != 0);
        t.previousIndex = u;
        decided = true;
        g = v;
    }
}

// Views are matched first, then signatures are collected and joined, and finally the world, tile
// and look-at candidates are resolved in that order.
void matchProjectionGroupPair(MatchContext &context, const ProjectionGroup &a, const ProjectionGroup &b) {
    if (a.empty() || b.empty()) {
        return;
    }
    const WorkloadSlots &queue = context.queue;
    Workload &c = queue[a.front().workload];
    const Workload &p = queue[b.front().workload];
    // Only groups of paired workloads match: the records are sized for that pairing.
    WorkloadMatch &m = context.current.workloadMatches[a.front().workload];
    if (!m.valid || m.previousWorkload != b.front().workload) {
        return;
    }
    const WorkloadMatch *history = historyOf(context.previous, b.front().workload);
    scratch.currentCalls.clear();
    scratch.previousCalls.clear();
    scratch.worldCandidates.clear();
    scratch.tileCandidates.clear();
    scratch.lookAtCandidates.clear();

    matchViews(c, p, m, history, queue, a, b);
    for (uint32_t f = 0; f < a.size(); f++) {
        collectDrawCallSignatures(f, c, projectionOf(queue, a[f]), scratch.currentCalls);
    }
    for (uint32_t f = 0; f < b.size(); f++) {
        collectDrawCallSignatures(f, p, projectionOf(queue, b[f]), scratch.previousCalls);
    }
    const auto bySignature = [](const SignedDrawCall &x, const SignedDrawCall &y) { return x.signature < y.signature; };
    std::stable_sort(scratch.currentCalls.begin(), scratch.currentCalls.end(), bySignature);
    std::stable_sort(scratch.previousCalls.begin(), scratch.previousCalls.end(), bySignature);

    // Both lists are sorted by signature, so the lower_bound start only moves forward. Every
    // previous call with an equal signature joins each current one: two current and three previous
    // calls of one signature make six couples.
    auto range = scratch.previousCalls.begin();
    for (const SignedDrawCall &x : scratch.currentCalls) {
        range = std::lower_bound(range, scratch.previousCalls.end(), x, bySignature);
        const DrawCall &da = projectionOf(queue, a[x.ref.member]).drawCalls[x.ref.drawCall];
        for (auto y = range; y != scratch.previousCalls.end() && y->signature == x.signature; ++y) {
            const DrawCall &db = projectionOf(queue, b[y->ref.member]).drawCalls[y->ref.drawCall];
            proposeCandidates(c.drawData, p.drawData, x, da, *y, db);
        }
    }
    sortAndUnique(scratch.worldCandidates);
    sortAndUnique(scratch.tileCandidates);
    sortAndUnique(scratch.lookAtCandidates);

    resolveWorldCandidates(context, c, p, m, history, a, b);
    resolveTileCandidates(context, c, p, m, history);
    resolveLookAtCandidates(context, c, p, m);
}

} // namespace

const MatrixGroup &worldGroupOf(const DrawData &data, uint32_t transform) {
    if (transform >= data.worldGroupIndices.size() || data.worldGroupIndices[transform] >= data.matrixGroups.size()) {
        return DefaultGroup;
    }
    return data.matrixGroups[data.worldGroupIndices[transform]];
}

const MatrixGroup &viewGroupOf(const DrawData &data, uint32_t transform) {
    if (transform >= data.viewProjGroupIndices.size() ||
        data.viewProjGroupIndices[transform] >= data.matrixGroups.size()) {
        return DefaultGroup;
    }
    return data.matrixGroups[data.viewProjGroupIndices[transform]];
}

// The seven words are packed low byte first into 28 bytes by explicit shifts, so the hash input
// does not depend on host byte order; combine contributes its high and low halves.
uint64_t drawCallSignature(const DrawCall &drawCall, uint32_t groupHash) {
    const uint32_t words[7] = {uint32_t(drawCall.combine >> 32), uint32_t(drawCall.combine), drawCall.otherModeLow,
                               drawCall.otherModeHigh,          drawCall.geometryMode,     trianglesOf(drawCall),
                               groupHash};
    uint8_t bytes[28];
    for (size_t i = 0; i < 7; i++) {
        for (size_t k = 0; k < 4; k++) {
            bytes[i * 4 + k] = uint8_t(words[i] >> (8 * k));
        }
    }
    return XXH3_64bits(bytes, sizeof(bytes));
}

// d0 is the distance from the current translation to the previous one advanced by the history's
// lastTranslationDelta. d1 sums 1 minus the cosine between matching axis rows. d2 is the distance
// between the two translations projected through each frame's view-projection, divided by w when
// |w| is at least 1e-6.
TransformScore scoreTransformPair(const float4x4 &cw, const float4x4 &cvp, const float4x4 &pw, const float4x4 &pvp,
                                  const TransformInterpolator *history) {
    constexpr float Largest = 3.4028235e38f;
    TransformScore r{Largest, Largest, Largest, false};
    const auto det = [](const float4x4 &m) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    // Pairs whose upper 3x3 determinants have opposite signs are returned with valid false and
    // every distance at Largest.
    if (det(cw) * det(pw) < 0.0f) {
        return r;
    }
    const auto length3 = [](float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); };
    const float4 last = history != nullptr ? history->lastTranslationDelta : float4{};
    r.d0 = length3(cw[3][0] - (pw[3][0] + last[0]), cw[3][1] - (pw[3][1] + last[1]), cw[3][2] - (pw[3][2] + last[2]));
    r.d1 = 0.0f;
    for (int k = 2; k >= 0; k--) {
        const float lc = length3(cw[k][0], cw[k][1], cw[k][2]);
        const float lp = length3(pw[k][0], pw[k][1], pw[k][2]);
        const float dot = (cw[k][0] / lc) * (pw[k][0] / lp) + (cw[k][1] / lc) * (pw[k][1] / lp) +
                          (cw[k][2] / lc) * (pw[k][2] / lp);
        r.d1 += 1.0f - dot;
    }
    const auto screen = [](const float4 &t, const float4x4 &vp) {
        float4 s = t * vp;
        if (std::fabs(s[3]) >= 1e-6f) {
            for (float &e : s) {
                e /= s[3];
            }
        }
        return s;
    };
    const float4 sp = screen(pw[3], pvp);
    const float4 sc = screen(cw[3], cvp);
    r.d2 = length3(sc[0] - sp[0], sc[1] - sp[1], sc[2] - sp[2]);
    r.valid = true;
    return r;
}

// Every current group is scored against every previous group, and pairs are taken cheapest first
// with each group used at most once; a taken pair marks both groups used even when
// matchProjectionGroupPair returns early.
void matchProjectionGroups(MatchContext &context, const std::vector<ProjectionGroup> &current,
                           const std::vector<ProjectionGroup> &previous) {
    const WorkloadSlots &queue = context.queue;
    groupCandidates.clear();
    for (uint32_t i = 0; i < current.size(); i++) {
        const ProjectionRef &a = current[i].front();
        const DrawData &ad = queue[a.workload].drawData;
        const uint32_t at = projectionOf(queue, a).transformIndex;
        for (uint32_t j = 0; j < previous.size(); j++) {
            const ProjectionRef &b = previous[j].front();
            const DrawData &bd = queue[b.workload].drawData;
            const uint32_t bt = projectionOf(queue, b).transformIndex;
            groupCandidates.push_back({i, j,
                                       matrixDifference(ad.viewTransforms[at], bd.viewTransforms[bt]) +
                                           matrixDifference(ad.projTransforms[at], bd.projTransforms[bt])});
        }
    }
    currentGroupsUsed.assign(current.size(), false);
    previousGroupsUsed.assign(previous.size(), false);
    std::stable_sort(groupCandidates.begin(), groupCandidates.end(),
                     [](const MatchCandidate &x, const MatchCandidate &y) { return x.score < y.score; });
    for (const MatchCandidate &candidate : groupCandidates) {
        if (currentGroupsUsed[candidate.current] || previousGroupsUsed[candidate.previous]) {
            continue;
        }
        matchProjectionGroupPair(context, current[candidate.current], previous[candidate.previous]);
        currentGroupsUsed[candidate.current] = true;
        previousGroupsUsed[candidate.previous] = true;
    }
}

} // namespace Lumira
