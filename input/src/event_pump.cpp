/*
 * Drains SDL events on the main thread and hands each one to the binding scan, the input state,
 * the UI or player assignment. Keys, stick motion and button presses first serve an active scan;
 * otherwise they go to the UI queue, unless input is captured or a scan ended earlier in the same
 * batch. Hot-plugged controllers are opened, get their sensors enabled and are registered with a
 * profile. In single-player mode they are parked instead until resolve_pending_controllers runs.
 * handle_events polls until the queue is empty or a quit is handled.
 */
#include "tivrainput/event_pump.h"

#include "state_reset.h"

#include "tivrainput/binding_scan.h"
#include "tivrainput/input_state.h"
#include "tivrainput/player_assignment.h"
#include "tivra/game_status.hpp"
#include "tivrainput/ui_services.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tivrainput {
namespace {

constexpr float radians_to_degrees = 57.29578f;
constexpr float standard_gravity = 9.80665f;

// Once a quit before game start sets it, handle_events stops polling until reset_event_pump.
bool quit_handled = false;
bool game_start_seen = false;
std::vector<std::filesystem::path> dropped_files;

// Filled by hot-plug on the main thread; emptied by the switch out of single-player mode,
// which patch code may make from the game thread.
std::mutex pending_mutex;
// Keyed by identity hash, so a controller plugged in twice while waiting is listed once.
std::unordered_map<uint64_t, ControllerGuid> pending_controllers;

bool is_menu_navigation_input(GameInput input) {
    return input == GameInput::TOGGLE_MENU || input == GameInput::ACCEPT_MENU || input == GameInput::APPLY_MENU;
}

bool is_dpad_button(uint8_t button) {
    return button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
}

bool is_alt_return(const SDL_KeyboardEvent& key) {
    return key.keysym.scancode == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT) != 0;
}

void handle_key_down(const SDL_Event& event) {
    const SDL_KeyboardEvent& key = event.key;
    // Repeats are dropped unless a UI context captures input, in which case they reach the UI.
    if (key.repeat != 0 && !tivraui::is_context_capturing_input()) {
        return;
    }
    SDL_Scancode scancode = key.keysym.scancode;
    if (scancode == SDL_SCANCODE_F11 || is_alt_return(key)) {
        tivraui::config::toggle_fullscreen();
    }
    // The fullscreen toggle still falls through to here. During a scan no key reaches the UI:
    // Escape cancels, and any other key completes only a keyboard scan.
    if (is_scanning_input()) {
        if (scancode == SDL_SCANCODE_ESCAPE) {
            stop_scanning_input();
        } else if (get_scanning_device() == InputDevice::Keyboard) {
            finish_scanning_input({static_cast<uint32_t>(InputType::Keyboard), scancode});
        }
        return;
    }
    // Alt+Return only toggles fullscreen and is kept from the UI.
    if (!is_alt_return(key)) {
        forward_event_to_ui(event);
    }
}

void handle_axis_motion(const SDL_Event& event) {
    const SDL_ControllerAxisEvent& motion = event.caxis;
    if (!is_scanning_input() || !scanning_accepts_controller(motion.which)) {
        forward_event_to_ui(event);
        return;
    }
    // Menu navigation inputs are never bound to a stick direction.
    if (is_menu_navigation_input(get_scanning_input())) {
        return;
    }
    // Normalised to about -1 to 1, and only deflection past half counts. A value of 20000 on axis
    // 0 gives 0.61 and id 1, while -20000 gives id -1.
    float v = static_cast<float>(motion.value) / 32768.0f;
    if (v <= 0.5f && v >= -0.5f) {
        return;
    }
    SDL_Event deflected{};
    deflected.type = SDL_USEREVENT;
    deflected.user.code = motion.axis;
    // Tells the UI that the stick is already deflected; the UI reads codes 0 and 1 as the left
    // stick's X and Y.
    tivraui::queue_event(deflected);
    int32_t axis_id = motion.axis + 1;
    finish_scanning_input({static_cast<uint32_t>(InputType::ControllerAnalog), v > 0.5f ? axis_id : -axis_id});
}

bool is_bound_to_toggle_menu(int32_t instance_id, uint8_t button) {
    // Single-player mode reads the default controller profile; otherwise it reads the profile of
    // the controller with this instance id, which is -1 when there is none.
    int32_t profile = is_single_player_mode() ? get_default_controller_profile()
                                              : find_controller_profile(find_controller_state(instance_id));
    if (profile < 0) {
        return false;
    }
    for (int slot = 0; slot < 2; slot++) {
        InputField field = get_profile_binding(profile, GameInput::TOGGLE_MENU, slot);
        // Any non-empty binding in either slot whose id equals the button counts.
        if (field.input_type != static_cast<uint32_t>(InputType::None) && field.input_id == button) {
            return true;
        }
    }
    return false;
}

void handle_button_down(const SDL_Event& event) {
    const SDL_ControllerButtonEvent& press = event.cbutton;
    if (!is_scanning_input() || !scanning_accepts_controller(press.which)) {
        forward_event_to_ui(event);
        return;
    }
    // Pressing the menu toggle cancels the scan. For a menu navigation input, d-pad presses are
    // ignored and the scan goes on.
    if (is_bound_to_toggle_menu(press.which, press.button)) {
        stop_scanning_input();
    } else if (!(is_menu_navigation_input(get_scanning_input()) && is_dpad_button(press.button))) {
        finish_scanning_input({static_cast<uint32_t>(InputType::ControllerDigital), press.button});
    }
}

void handle_device_added(int32_t device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    std::printf("Controller added: %d\n", device_index);
    if (controller == nullptr) {
        return;
    }
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    int32_t instance_id = SDL_JoystickInstanceID(joystick);
    const char* path = SDL_JoystickPath(joystick);
    std::printf("  Instance ID: %d\n", instance_id);
    std::printf("  Path: %s\n", path ? path : "");
    add_controller_state(instance_id, controller);

    // Sensors are enabled only when both exist, since gyro processing uses the latest
    // accelerometer reading.
    if (SDL_GameControllerHasSensor(controller, SDL_SENSOR_GYRO) &&
        SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL)) {
        SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_GYRO, SDL_TRUE);
        SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE);
    }

    ControllerGuid guid = make_controller_guid(controller);
    // A known identity keeps its stored entry and is not registered again.
    if (find_controller(guid) >= 0) {
        return;
    }
    // In single-player mode a new controller is only noted; the switch out of that mode registers
    // it through resolve_pending_controllers.
    if (is_single_player_mode()) {
        std::lock_guard lock(pending_mutex);
        pending_controllers[guid.hash] = guid;
    } else {
        add_controller(guid, get_or_create_controller_profile(guid));
    }
}

void handle_sensor_update(const SDL_ControllerSensorEvent& sensor) {
    if (sensor.sensor == SDL_SENSOR_GYRO) {
        std::shared_ptr<ControllerState> record = get_controller_state(sensor.which);
        // SDL timestamps are in milliseconds, so a 16 ms gap gives a dt of 0.016 s. Gyro rates
        // arrive in radians per second and are converted to degrees.
        float dt = static_cast<float>(sensor.timestamp - record->last_gyro_timestamp) * 0.001f;
        process_motion(record->motion, sensor.data[0] * radians_to_degrees, sensor.data[1] * radians_to_degrees,
                       sensor.data[2] * radians_to_degrees, record->accel.x, record->accel.y, record->accel.z, dt);
        record->last_gyro_timestamp = sensor.timestamp;
        PlayerSpaceGyro pair = get_player_space_gyro(record->motion);
        add_gyro_delta(sensor.which, pair.x, pair.y);
    } else if (sensor.sensor == SDL_SENSOR_ACCEL) {
        std::shared_ptr<ControllerState> record = get_controller_state(sensor.which);
        // Readings are divided by gravity, so 9.80665 m/s² reads as 1. The value waits here for
        // the next gyro sample.
        record->accel = {sensor.data[0] / standard_gravity, sensor.data[1] / standard_gravity,
                         sensor.data[2] / standard_gravity};
    }
}

void update_mouse_mode() {
    // Relative mouse mode is used only when a non-zero sensitivity exists, no UI is open and the
    // game has started. The cursor shows only outside relative mode, and only while the UI uses
    // the mouse.
    bool relative = tivraui::config::has_mouse_sensitivity_option() &&
                    tivraui::config::get_mouse_sensitivity() != 0.0 && !is_ui_open() && tivra::is_game_started();
    SDL_ShowCursor(!relative && tivraui::is_mouse_active() ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
}

} // namespace

void detail::reset_event_pump() {
    quit_handled = false;
    game_start_seen = false;
    dropped_files.clear();
    std::lock_guard lock(pending_mutex);
    pending_controllers.clear();
}

void forward_event_to_ui(const SDL_Event& event) {
    // Held back while input is captured, and for the rest of any batch in which a scan ended.
    if (!is_capturing_input() && !scan_just_ended()) {
        tivraui::queue_event(event);
    }
}

bool handle_event(const SDL_Event& event) {
    // Also applied per event, so a request made from another thread during a long batch starts
    // before the next event.
    apply_scan_request();
    switch (event.type) {
    case SDL_QUIT:
        // Before the game starts, a quit exits at once and returns true, which stops polling and
        // skips player assignment.
        if (!tivra::is_game_started()) {
            tivra::request_exit();
            return true;
        }
        tivraui::open_quit_game_prompt();
        tivraui::activate_mouse_mode();
        break;
    case SDL_KEYDOWN:
        handle_key_down(event);
        break;
    case SDL_MOUSEMOTION:
        if (!is_ui_open()) {
            // Mouse motion feeds the game only while no UI is open, but it is still offered to the
            // UI.
            add_mouse_delta(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
        }
        forward_event_to_ui(event);
        break;
    case SDL_CONTROLLERAXISMOTION:
        handle_axis_motion(event);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        handle_button_down(event);
        break;
    case SDL_CONTROLLERBUTTONUP:
        // Releases bypass the capture and scan checks, so the UI always sees a button go up.
        tivraui::queue_event(event);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        handle_device_added(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        std::printf("Controller removed: %d\n", event.cdevice.which);
        remove_controller_state(event.cdevice.which);
        break;
    case SDL_CONTROLLERSENSORUPDATE:
        handle_sensor_update(event.csensor);
        break;
    case SDL_DROPBEGIN:
        dropped_files.clear();
        break;
    case SDL_DROPFILE:
        if (event.drop.file != nullptr) {
            // The path is read as UTF-8. SDL allocated the string, and it is freed here after the
            // copy.
            dropped_files.emplace_back(std::u8string(reinterpret_cast<const char8_t*>(event.drop.file)));
            SDL_free(event.drop.file);
        }
        break;
    case SDL_DROPCOMPLETE:
        tivraui::drop_files(dropped_files);
        break;
    default:
        forward_event_to_ui(event);
        break;
    }
    // Every event except a quit before game start reaches player assignment.
    handle_assignment_event(event);
    return false;
}

void handle_events() {
    apply_scan_request();
    SDL_Event event;
    while (!quit_handled && SDL_PollEvent(&event)) {
        quit_handled = handle_event(event);
        update_mouse_mode();
    }
    // Ends the hold-back in forward_event_to_ui once the batch is drained.
    clear_scan_ended();
    // Refreshes the mod menu once, in the first batch after the game has started.
    if (!game_start_seen && tivra::is_game_started()) {
        game_start_seen = true;
        tivraui::refresh_mod_menu_on_game_start();
    }
}

int32_t get_or_create_controller_profile(const ControllerGuid& guid) {
    std::string key = controller_profile_key(guid);
    int32_t profile = find_profile(key);
    if (profile < 0) {
        // Profiles are shared by key, so controllers whose identities give the same key reuse one
        // profile. A new profile is not custom and gets the controller defaults.
        profile = add_profile(key, "Controller", InputDevice::Controller, false);
        reset_profile_bindings(profile, InputDevice::Controller);
    }
    return profile;
}

void resolve_pending_controllers() {
    // The map is swapped out under the lock and registered outside it, so hot-plug is not blocked
    // while profiles are created.
    std::unordered_map<uint64_t, ControllerGuid> pending;
    {
        std::lock_guard lock(pending_mutex);
        pending.swap(pending_controllers);
    }
    for (const auto& [hash, guid] : pending) {
        add_controller(guid, get_or_create_controller_profile(guid));
    }
}

} // namespace tivrainput
