/*
 * Decides which device each player seat uses. While assignment is open, controller button presses
 * and key presses fill an in-progress table in press order, and a repeat press only refreshes that
 * seat's timestamp. Commit copies the table into the committed one and binds each seat's profile.
 * The tables, the player-count range and the assigning and finished flags share one mutex; the
 * clock and the single-player flag are atomics read without it. Calls run in order: start, then
 * presses through handle_assignment_event, then commit, finish or stop. The first event after a
 * finish closes the assignment dialog.
 */
#include "tivrainput/player_assignment.h"

#include "state_reset.h"

#include "tivrainput/event_pump.h"
#include "tivrainput/input_state.h"
#include "tivrainput/profiles.h"
#include "tivrainput/ui_services.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>

namespace tivrainput {
namespace {

// Seats 0 to count-1 hold assignments in press order. Slots at or past count stay
// value-initialized, and keyboard_assigned_locked depends on that.
struct AssignmentTable {
    std::array<PlayerAssignment, max_players> players{};
    uint64_t count = 0;
};

// Returns nanoseconds since the first call, because the static start is captured on that call.
uint64_t steady_nanoseconds() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

// Atomic so that set_assignment_clock can swap the clock without assignment_mutex; every timestamp
// and age is read through now().
std::atomic<AssignmentClock> clock_source = steady_nanoseconds;
std::atomic<bool> single_player = false;

std::mutex assignment_mutex;
// Everything from here to committed_table is read and written only under assignment_mutex.
uint64_t min_players = 1;
uint64_t max_players_allowed = 4;
bool assigning = false;
bool finished = false;
AssignmentTable in_progress_table;
AssignmentTable committed_table;

uint64_t now() {
    return clock_source.load()();
}

AssignmentTable& table(bool in_progress) {
    return in_progress ? in_progress_table : committed_table;
}

// The caller must hold assignment_mutex. A press after all max_players seats are taken is dropped
// without an error; a new seat is stamped with the current time.
void append_locked(SDL_GameController* controller, bool keyboard) {
    if (in_progress_table.count < max_players) {
        in_progress_table.players[in_progress_table.count++] = {controller, keyboard, now()};
    }
}

bool keyboard_assigned_locked() {
    for (const PlayerAssignment& player : in_progress_table.players) {
        if (player.keyboard) {
            return true;
        }
    }
    return false;
}

// A null controller is ignored. A controller that already has a seat gets a fresh timestamp
// instead of a second seat, so pressing twice still gives one seat.
void press_controller(SDL_GameController* controller) {
    if (controller == nullptr) {
        return;
    }
    std::lock_guard lock(assignment_mutex);
    for (uint64_t i = 0; i < in_progress_table.count; i++) {
        if (in_progress_table.players[i].controller == controller) {
            in_progress_table.players[i].time = now();
            return;
        }
    }
    append_locked(controller, false);
}

// The first key press adds one keyboard seat. Later presses only refresh the time of keyboard
// seats without a controller, so keys never add a second keyboard player, unlike
// add_keyboard_player.
void press_key() {
    std::lock_guard lock(assignment_mutex);
    if (!keyboard_assigned_locked()) {
        append_locked(nullptr, true);
        return;
    }
    for (PlayerAssignment& player : in_progress_table.players) {
        if (player.keyboard && player.controller == nullptr) {
            player.time = now();
        }
    }
}

} // namespace

// The two atomics are reset before the lock is taken, because the lock does not guard them.
void detail::reset_player_assignment() {
    clock_source = steady_nanoseconds;
    single_player = false;
    std::lock_guard lock(assignment_mutex);
    min_players = 1;
    max_players_allowed = 4;
    assigning = false;
    finished = false;
    in_progress_table = {};
    committed_table = {};
}

void set_assignment_clock(AssignmentClock clock) {
    // A null clock restores the steady default, so now() always has something to call.
    clock_source = clock ? clock : steady_nanoseconds;
}

bool is_single_player_mode() {
    return single_player.load();
}

// resolve_pending_controllers runs only on the switch from single-player to multi-player, and it
// runs before the flag changes.
void set_single_player_mode(bool on) {
    if (!on && single_player.load()) {
        resolve_pending_controllers();
    }
    single_player = on;
}

// Returns the allowed maximum, not the number of seats filled. Single-player mode reports 1
// whatever the range is.
uint64_t get_player_count() {
    if (single_player.load()) {
        return 1;
    }
    std::lock_guard lock(assignment_mutex);
    return max_players_allowed;
}

void set_player_count_range(uint64_t min, uint64_t max) {
    std::lock_guard lock(assignment_mutex);
    min_players = min;
    max_players_allowed = max;
}

uint64_t get_committed_player_count() {
    std::lock_guard lock(assignment_mutex);
    return committed_table.count;
}

// A valid index past count returns the empty slot. A negative or too-large index returns a default
// record without taking the lock.
PlayerAssignment get_player_assignment(int32_t player, bool in_progress) {
    if (player < 0 || player >= max_players) {
        return {};
    }
    std::lock_guard lock(assignment_mutex);
    return table(in_progress).players[player];
}

bool is_player_index_valid(uint32_t player, bool in_progress) {
    std::lock_guard lock(assignment_mutex);
    return player < max_players && player < table(in_progress).count;
}

// COUNT means no device, for an out-of-range or empty seat. A seat with a controller reports
// Controller even if its keyboard flag is set.
InputDevice get_player_assignment_state(uint32_t player, bool in_progress) {
    std::lock_guard lock(assignment_mutex);
    const AssignmentTable& source = table(in_progress);
    if (player >= max_players || player >= source.count) {
        return InputDevice::COUNT;
    }
    const PlayerAssignment& record = source.players[player];
    if (record.controller != nullptr) {
        return InputDevice::Controller;
    }
    return record.keyboard ? InputDevice::Keyboard : InputDevice::COUNT;
}

bool has_min_players_assigned() {
    std::lock_guard lock(assignment_mutex);
    return committed_table.count >= min_players;
}

bool assignment_has_min_players() {
    std::lock_guard lock(assignment_mutex);
    return in_progress_table.count >= min_players;
}

bool assignment_needs_players() {
    std::lock_guard lock(assignment_mutex);
    return assigning && in_progress_table.count < min_players;
}

bool is_assigning_players() {
    std::lock_guard lock(assignment_mutex);
    return assigning;
}

// The next seat is the one at index count. With two seats filled, only player 2 is next, and no
// player is next while assignment is closed.
bool is_next_player_to_assign(int32_t player) {
    std::lock_guard lock(assignment_mutex);
    return assigning && player >= 0 && static_cast<uint64_t>(player) == in_progress_table.count;
}

bool is_keyboard_assigned() {
    std::lock_guard lock(assignment_mutex);
    return keyboard_assigned_locked();
}

// Age in clock units since the seat's last press, read from the in-progress table; an invalid seat
// gives 0.
uint64_t get_player_assignment_age(uint32_t player) {
    std::lock_guard lock(assignment_mutex);
    if (player >= max_players || player >= in_progress_table.count) {
        return 0;
    }
    return now() - in_progress_table.players[player].time;
}

// Clears only the in-progress table; the committed table keeps the previous result until commit.
void start_player_assignment() {
    std::lock_guard lock(assignment_mutex);
    assigning = true;
    in_progress_table = {};
}

// Unlike finish, this leaves finished unset, so the next event does not close the dialog.
void stop_player_assignment() {
    std::lock_guard lock(assignment_mutex);
    assigning = false;
}

void finish_player_assignment() {
    std::lock_guard lock(assignment_mutex);
    assigning = false;
    finished = true;
}

// The table is copied under the lock and profiles are bound after the lock is released, so
// assignment_mutex is never held while the profile calls take the registry lock.
void commit_player_assignment() {
    AssignmentTable committed;
    {
        std::lock_guard lock(assignment_mutex);
        assigning = false;
        finished = true;
        committed_table = in_progress_table;
        committed = committed_table;
    }
    for (uint64_t i = 0; i < committed.count; i++) {
        int32_t player = static_cast<int32_t>(i);
        SDL_GameController* controller = committed.players[i].controller;
        if (controller != nullptr) {
            // A controller with no stored profile leaves that player's controller profile as it
            // was.
            int32_t profile = find_controller_profile(controller);
            if (profile >= 0) {
                set_player_profile(player, profile, InputDevice::Controller);
            }
        } else {
            // Keyboard seat i gets its per-player keyboard profile, which is created on first use;
            // seat 1, for example, gets the profile keyed keyboard_mp_player_1.
            set_player_profile(player, get_or_create_keyboard_player_profile(player), InputDevice::Keyboard);
        }
    }
}

void add_keyboard_player() {
    std::lock_guard lock(assignment_mutex);
    append_locked(nullptr, true);
}

void handle_assignment_event(const SDL_Event& event) {
    bool close_dialog = false;
    bool collecting = false;
    {
        std::lock_guard lock(assignment_mutex);
        // A pending finish consumes this event: it closes the dialog and refreshes the controls
        // page, and the event itself is never treated as a press.
        if (finished) {
            finished = false;
            close_dialog = true;
        }
        collecting = assigning;
    }
    if (close_dialog) {
        tivraui::close_assign_players_modal();
        tivraui::update_controls_page();
        return;
    }
    if (!collecting) {
        return;
    }
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        press_controller(find_controller_state(event.cbutton.which));
    } else if (event.type == SDL_KEYDOWN) {
        SDL_Scancode scancode = event.key.keysym.scancode;
        // Arrow keys, RIGHT through UP in SDL's scancode order, never claim a seat.
        if (scancode >= SDL_SCANCODE_RIGHT && scancode <= SDL_SCANCODE_UP) {
            return;
        }
        // Escape closes collection without setting finished, so the table is kept but not
        // committed.
        if (scancode == SDL_SCANCODE_ESCAPE) {
            stop_player_assignment();
            return;
        }
        press_key();
    }
}

} // namespace tivrainput
