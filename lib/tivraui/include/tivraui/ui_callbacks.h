// Mod callbacks of UI elements: queued where the event happens (the threads that run the
// UI) and run later on the game thread, the only one where mod code may run.
#pragma once

#include "tivraui/event.h"

#include "tivra.h"

#include <cstdint>

namespace tivraui {

// Makes the queue the elements' callback sink. Before the UI produces events.
void install_ui_callback_queue();

// Writes the 16-byte event record that mod callbacks receive at the guest address: the
// type, then by type x and y (Click, Drag, with Drag's phase), the active or enabled flag,
// or the menu action. False for the types mods do not receive, and for a record that does
// not lie in the writable console memory (nothing is written then).
bool event_to_guest(const Event& event, uint8_t* rdram, uint32_t address);

// The native that drains the queue on the game thread: each callback runs with a0 the
// element, a1 the event record in the 16 bytes at the caller's sp, a2 the user data, in the
// context it was registered in. The thread must have no UI context open.
void run_ui_callbacks(uint8_t* rdram, tivra_context* ctx);

} // namespace tivraui
