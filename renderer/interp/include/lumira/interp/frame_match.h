// Which transform, vertex range, draw tile and look-at of the newest game frame continues
// which of the previous game frame. The workload queue keeps two FrameMatch records and
// swaps their roles every game frame: it sets up the current one, matches it against the
// other, and the interpolation stages read both for every frame drawn until the next game
// frame. Only the workload thread touches them; the scratch of the matching is thread-local
// and kept between frames, so steady frames allocate little.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lumira/interp/transform_interpolator.h"
#include "lumira/workload/workload.h"

namespace Lumira {

constexpr uint32_t WorkloadSlotCount = 4;
// The matrix group of transforms the game declared nothing for.
constexpr uint32_t DefaultGroupId = 0xFFFFFFFFu;

// The queue's workloads by slot.
struct WorkloadSlots {
    std::array<Workload *, WorkloadSlotCount> workloads{};
    Workload &operator[](uint32_t slot) const { return *workloads[slot]; }
};

struct TransformMatch {
    TransformInterpolator interpolator;
    uint32_t previousIndex = 0;
    bool matched = false;
};

// Coordinates in the order upper-left s, t, lower-right s, t (quarter texels): offset is the
// change per game frame (the scroll rate), delta where the blend starts.
struct TileMatch {
    float4 offset{};
    float4 delta{};
    bool matched = false;
};

struct LookAtMatch {
    float4 deltaX{};
    float4 deltaY{};
    bool matched = false;
};

// One per workload slot: the pairing of its records with the previous frame's workload.
struct WorkloadMatch {
    std::vector<TransformMatch> viewMatches;
    std::vector<TransformMatch> worldMatches;
    std::vector<TileMatch> tileMatches;
    std::vector<LookAtMatch> lookAtMatches;
    std::vector<bool> previousWorldUsed;
    std::vector<bool> previousTileUsed;
    std::vector<bool> previousLookAtUsed;
    uint32_t previousWorkload = 0;
    bool valid = false;
};

struct ProjectionRef {
    uint32_t workload = 0;
    uint32_t framebufferPair = 0;
    uint32_t projection = 0;
};

// Projections drawing into the same framebuffer with the same view and projection; the
// first entry represents the group.
using ProjectionGroup = std::vector<ProjectionRef>;

// What a matching pass found. The GPU side uploads velVector of the workloads whose
// positions changed and tcVelVector of those whose texture coordinates changed.
struct MatchResult {
    struct Changed {
        bool positions = false;
        bool texcoords = false;
    };
    std::array<Changed, WorkloadSlotCount> changed{};
    bool uploaded = false; // some delta array must be uploaded
    bool tilesMoved = false;
    bool lookAtsMatched = false;
};

class FrameMatch {
public:
    // Groups the projections of the given workloads, hands the perspective ones the preset
    // lights and resets the workload matches. Slots past the queue's four are ignored.
    void setup(const WorkloadSlots &queue, const uint32_t *slots, uint32_t count);
    // Pairs this frame's records with those of previous, the frame set up before it.
    MatchResult match(const WorkloadSlots &queue, const FrameMatch &previous);
    // The free-camera byte of the first workload that has it set, else 0.
    uint8_t usesFreeCamera(const WorkloadSlots &queue) const;

    std::vector<WorkloadMatch> workloadMatches;
    std::vector<ProjectionGroup> perspectiveGroups;
    std::vector<ProjectionGroup> orthographicGroups;
    std::vector<uint32_t> workloadSlots;
    bool matched = false;
};

// Rebuilds the workload's matrixGroupMap and ungroupedTransforms.
void collectMatrixGroups(Workload &workload);

// Pairs world transform c of current with p of previous: primes the interpolator (carrying
// the history's over), marks the pair, and writes position and texture-coordinate deltas
// of the transform's vertices. flags (positions, texcoords) are only ever set.
void matchTransformPair(Workload &current, const Workload &previous, WorkloadMatch &match,
                        const WorkloadMatch *history, uint32_t c, uint32_t p, std::array<bool, 2> &flags);

// The draw call's identity across frames: its combine, other modes, geometry mode, triangle
// count and the hash of its transforms' group ids.
uint64_t drawCallSignature(const DrawCall &drawCall, uint32_t groupHash);

struct TransformScore {
    float d0, d1, d2; // distance, orientation difference, screen distance
    bool valid;       // false when the two transforms have opposite handedness
};

TransformScore scoreTransformPair(const float4x4 &currentWorld, const float4x4 &currentViewProj,
                                  const float4x4 &previousWorld, const float4x4 &previousViewProj,
                                  const TransformInterpolator *history);

} // namespace Lumira
