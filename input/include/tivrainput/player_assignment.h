// Single- or multi-player mode, the allowed player counts, and which device belongs to
// which console controller. A new assignment is collected from button and key presses
// and becomes the committed one when the user confirms it. All state is guarded by one
// lock and readers get copies, so the game, VI and UI threads may read while the UI commits.
#pragma once

#include "tivrainput/input_device.h"

#include <SDL2/SDL_events.h>

#include <cstdint>

struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;

namespace tivrainput {

struct PlayerAssignment {
    SDL_GameController* controller = nullptr;
    bool keyboard = false;
    // Nanoseconds on the assignment clock of the press that filled or refreshed the record.
    uint64_t time = 0;
};

bool is_single_player_mode();
// Switching from on to off first gives every controller seen meanwhile its profile.
void set_single_player_mode(bool on);
uint64_t get_player_count();
void set_player_count_range(uint64_t min, uint64_t max);
uint64_t get_committed_player_count();

PlayerAssignment get_player_assignment(int32_t player, bool in_progress);
bool is_player_index_valid(uint32_t player, bool in_progress);
// Controller, Keyboard, or COUNT for an empty slot or an index out of range.
InputDevice get_player_assignment_state(uint32_t player, bool in_progress);
bool has_min_players_assigned();
bool assignment_has_min_players();
bool assignment_needs_players();
bool is_assigning_players();
bool is_next_player_to_assign(int32_t player);
bool is_keyboard_assigned();
uint64_t get_player_assignment_age(uint32_t player);

void start_player_assignment();
void stop_player_assignment();
void finish_player_assignment();
void commit_player_assignment();
void add_keyboard_player();
void handle_assignment_event(const SDL_Event& event);

// Monotonic nanoseconds used to stamp and age records; steady time by default.
using AssignmentClock = uint64_t (*)();
void set_assignment_clock(AssignmentClock clock);

} // namespace tivrainput
