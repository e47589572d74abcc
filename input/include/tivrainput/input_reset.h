// Returning all input state to how it is at start-up.
#pragma once

namespace tivrainput {

// Forgets profiles, controllers, players, scans, pending events and replaced defaults, so
// that one process can run independent input scenarios one after another. Not for use
// while other threads are inside input.
void reset_input_state();

} // namespace tivrainput
