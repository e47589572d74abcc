// The binding scan: waiting for the next key, button or stick push to store as one binding.
// The UI asks for a scan from its own thread; the request is handed to the main thread,
// which owns the scan state and applies the request before its next batch of events.
#pragma once

#include "tivrainput/game_input.h"
#include "tivrainput/input_device.h"

#include <cstdint>

namespace tivrainput {

// Any thread: asks for a scan of (player's profile of device, input, slot).
void start_scanning_input(int32_t player, GameInput input, int32_t slot, InputDevice device);
// Main thread: starts the requested scan, if any.
void apply_scan_request();

// Main thread.
void stop_scanning_input();
void finish_scanning_input(InputField field);
bool scanning_accepts_controller(int32_t instance_id);
bool scan_just_ended();
void clear_scan_ended();

// Any thread. A scan that was asked for but not yet started counts as running.
bool is_scanning_input();
GameInput get_scanning_input();
InputDevice get_scanning_device();

} // namespace tivrainput
