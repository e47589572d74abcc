// The SDL event pump of the main thread: quitting, full-screen hot keys, mouse motion,
// controller hot-plug and identity, motion sensors, dropped files, the events that
// complete a binding scan, and which events the UI sees.
#pragma once

#include "tivrainput/profiles.h"

#include <SDL2/SDL_events.h>

namespace tivrainput {

// The runtime's events callback: drains SDL's queue.
void handle_events();
// Handles one event; true when event handling must stop (a quit before the game started).
bool handle_event(const SDL_Event& event);
void forward_event_to_ui(const SDL_Event& event);
// Gives every controller connected during single-player mode its profile.
void resolve_pending_controllers();
int32_t get_or_create_controller_profile(const ControllerGuid& guid);

} // namespace tivrainput
