/*
 * Captures the next key, button or stick press as a binding for one player, input and slot.
 * start_scanning_input may run on any thread and only queues a request; apply_scan_request, which
 * the event pump runs, copies that request into the atomics the queries read.
 * finish_scanning_input writes the press into the player's profile and stops the scan. scan_ended
 * then stays set until clear_scan_ended.
 */
#include "tivrainput/binding_scan.h"

#include "state_reset.h"

#include "tivrainput/player_assignment.h"
#include "tivrainput/profiles.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace tivrainput {
namespace {

struct ScanRequest {
    int32_t player;
    GameInput input;
    int32_t slot;
    InputDevice device;
};

std::mutex request_mutex;
// Holds only the latest request, so a second start before the pump applies the first one replaces
// it.
std::optional<ScanRequest> pending_request;
// Lets apply_scan_request return without taking the lock when nothing waits.
std::atomic<bool> request_pending = false;

// Written only by the main thread; atomics so other threads may read them.
std::atomic<bool> scanning = false;
std::atomic<bool> scan_ended = false;
std::atomic<int32_t> scan_player = -1;
std::atomic<GameInput> scan_input = GameInput::COUNT;
std::atomic<int32_t> scan_slot = -1;
std::atomic<InputDevice> scan_device = InputDevice::COUNT;

} // namespace

void start_scanning_input(int32_t player, GameInput input, int32_t slot, InputDevice device) {
    std::lock_guard lock(request_mutex);
    pending_request = ScanRequest{player, input, slot, device};
    request_pending = true;
}

void apply_scan_request() {
    if (!request_pending.load()) {
        return;
    }
    std::optional<ScanRequest> request;
    {
        std::lock_guard lock(request_mutex);
        request.swap(pending_request);
        request_pending = false;
    }
    if (request) {
        scan_player = request->player;
        scan_input = request->input;
        scan_slot = request->slot;
        scan_device = request->device;
        scan_ended = false;
        scanning = true;
    }
}

void detail::reset_binding_scan() {
    {
        std::lock_guard lock(request_mutex);
        pending_request.reset();
        request_pending = false;
    }
    // stop_scanning_input sets scan_ended, so it is cleared again here.
    stop_scanning_input();
    scan_ended = false;
}

void stop_scanning_input() {
    scanning = false;
    scan_player = -1;
    scan_input = GameInput::COUNT;
    scan_slot = -1;
    scan_device = InputDevice::COUNT;
    scan_ended = true;
}

void finish_scanning_input(InputField field) {
    // With no scan active scan_player is -1, which get_player_profile reads as -1, so nothing is
    // written.
    int32_t profile = get_player_profile(scan_player, scan_device);
    if (profile >= 0) {
        set_profile_binding(profile, scan_input, scan_slot, field);
    }
    stop_scanning_input();
}

bool scanning_accepts_controller(int32_t instance_id) {
    if (scan_device.load() != InputDevice::Controller) {
        return false;
    }
    // Single-player mode accepts any controller; otherwise only the one committed to the scanning
    // player, matched by joystick instance id.
    if (is_single_player_mode()) {
        return true;
    }
    SDL_GameController* controller = get_player_assignment(scan_player, false).controller;
    return controller != nullptr &&
           SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == instance_id;
}

bool scan_just_ended() {
    return scan_ended.load();
}

void clear_scan_ended() {
    scan_ended = false;
}

bool is_scanning_input() {
    // Also true while a request waits, so the scan counts as started right after
    // start_scanning_input.
    return scanning.load() || request_pending.load();
}

GameInput get_scanning_input() {
    return scan_input.load();
}

InputDevice get_scanning_device() {
    return scan_device.load();
}

} // namespace tivrainput
