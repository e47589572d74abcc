// Steps of the matching pass shared between its files.
#pragma once

#include "lumira/interp/frame_match.h"

namespace Lumira {

struct MatchContext {
    const WorkloadSlots &queue;
    FrameMatch &current;
    const FrameMatch &previous;
    MatchResult &result;
};

// The matrix group of a world or view-projection transform; the default group when the
// record names none.
const MatrixGroup &worldGroupOf(const DrawData &data, uint32_t transform);
const MatrixGroup &viewGroupOf(const DrawData &data, uint32_t transform);

// The previous frame's record of a slot when it carries interpolator histories.
const WorkloadMatch *historyOf(const FrameMatch &previous, uint32_t slot);

// Pairs the groups of one kind by closest view and projection and matches each pair.
void matchProjectionGroups(MatchContext &context, const std::vector<ProjectionGroup> &current,
                           const std::vector<ProjectionGroup> &previous);

} // namespace Lumira
