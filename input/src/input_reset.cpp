/*
 * Returns every input subsystem to its startup state by calling each detail reset in a fixed
 * sequence, ending with the game input tables.
 */
#include "tivrainput/input_reset.h"

#include "state_reset.h"

namespace tivrainput {

void reset_input_state() {
    detail::reset_binding_scan();
    detail::reset_event_pump();
    detail::reset_player_assignment();
    detail::reset_input_state();
    detail::reset_profiles();
    detail::reset_default_mappings();
    detail::reset_game_inputs();
}

} // namespace tivrainput
