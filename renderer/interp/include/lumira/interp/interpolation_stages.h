// The CPU side of drawing a frame between two game frames: for every workload of the frame
// being drawn, copies of its world, view and projection matrices, draw tiles and look-ats
// blended to the frame's weight, written into the workload's interpolated* and prev* lists
// for the GPU passes to upload. Runs on the workload thread, once per drawn frame, after
// the matching of the game frame; the order is view and projection, world, tiles, look-ats.
#pragma once

#include <cstdint>

#include "lumira/interp/frame_match.h"

namespace Lumira {

struct StageContext {
    const WorkloadSlots &queue;
    const FrameMatch &current;
    const FrameMatch *previous = nullptr; // null before the second game frame
    float curFrameWeight = 1.0f;          // 0: previous game frame, 1: current
    float prevFrameWeight = 1.0f;         // the frame drawn before this one
    float aspectRatioScale = 1.0f;        // output aspect over the console's 4:3
};

// Whether the slot's records are blended: a previous frame exists and the slot was paired.
bool interpolatesWorkload(const StageContext &context, uint32_t slot);

// Views, projections and their products; also widens projections for wide outputs and puts
// the free camera in its group.
void interpolateViewProjections(const StageContext &context);
// World matrices at both weights and the inverse-transposes for normals. A workload that is
// not blended gets only the inverse-transposes; its other two lists stay empty.
void interpolateWorldTransforms(const StageContext &context);
// Tile coordinate windows: from the match's start towards the current values.
void interpolateTiles(const StageContext &context);
// Look-at directions: the current ones less the remaining share of the change.
void interpolateLookAts(const StageContext &context);

} // namespace Lumira
