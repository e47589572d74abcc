// Start-up state of each part of input, restored by reset_input_state.
#pragma once

namespace tivrainput::detail {

void reset_binding_scan();
void reset_default_mappings();
void reset_event_pump();
void reset_game_inputs();
void reset_input_state();
void reset_player_assignment();
void reset_profiles();

} // namespace tivrainput::detail
