/*
 * Turns bound keyboard keys, controller buttons and controller axes into per-player N64 button
 * masks and stick values, and also serves gyro, mouse and rumble state. poll_inputs runs on the
 * game thread: it takes a keyboard snapshot, rebuilds the open controller list from the controller
 * records, and moves accumulated gyro and mouse deltas into latched values that the getters read.
 * In single-player mode every open controller is read, keeping the strongest value; otherwise only
 * the controller committed to the player is. controller_mutex guards the records and controller
 * list, motion_mutex guards the deltas, and neither is held while the other is taken.
 */
#include "tivrainput/input_state.h"

#include "state_reset.h"

#include "tivrainput/binding_scan.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/ui_services.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tivrainput {
namespace {

constexpr int max_button = SDL_CONTROLLER_BUTTON_MAX - 1;
constexpr int32_t scancode_return = SDL_SCANCODE_RETURN;
constexpr uint16_t alt_modifiers = KMOD_ALT;

// Each listed game input sets its own bit in the N64 button mask; stick directions and menu inputs
// have no bit.
constexpr std::pair<GameInput, uint16_t> button_bits[] = {
    {GameInput::A, 0x8000},        {GameInput::B, 0x4000},         {GameInput::Z, 0x2000},
    {GameInput::START, 0x1000},    {GameInput::DPAD_UP, 0x0800},   {GameInput::DPAD_DOWN, 0x0400},
    {GameInput::DPAD_LEFT, 0x0200}, {GameInput::DPAD_RIGHT, 0x0100}, {GameInput::L, 0x0020},
    {GameInput::R, 0x0010},        {GameInput::C_UP, 0x0008},      {GameInput::C_DOWN, 0x0004},
    {GameInput::C_LEFT, 0x0002},   {GameInput::C_RIGHT, 0x0001},
};

KeyboardSnapshot sdl_keyboard() {
    int count = 0;
    const uint8_t* keys = SDL_GetKeyboardState(&count);
    return {keys, count, static_cast<uint16_t>(SDL_GetModState())};
}

// Swapped by set_keyboard_source and called once per poll_inputs; keyboard below holds its result
// until the next poll.
std::atomic<KeyboardSource> keyboard_source = sdl_keyboard;
// Taken and read on the game thread only.
KeyboardSnapshot keyboard;

std::mutex controller_mutex;
std::unordered_map<int32_t, std::shared_ptr<ControllerState>> controller_states;
// Rebuilt on each poll_inputs from the records that have a controller, so a controller added after
// a poll is not read until the next one.
std::vector<SDL_GameController*> open_controllers;

std::mutex motion_mutex;
// Relative mouse motion in pixels.
struct MouseDelta {
    float x = 0.0f;
    float y = 0.0f;
};
// poll_inputs copies the accumulated delta into the latched one and zeroes the accumulator, so
// readers see exactly one poll interval of motion.
MouseDelta mouse_latched;
MouseDelta mouse_accumulated;

// The on flags are set by the game thread; the levels belong to the VI thread.
struct RumbleChannel {
    std::atomic<bool> on = false;
    std::atomic<float> level = 0.0f;
};
// Channel index i belongs to player i; update_rumble ramps each level from its on flag.
std::array<RumbleChannel, rumble_channel_count> rumble_channels;

std::atomic<bool> right_analog_suppressed = false;

// Caller must hold controller_mutex. Creates an empty record on the first lookup of an id, so
// every lookup, reads included, can grow the map.
std::shared_ptr<ControllerState>& lookup_locked(int32_t instance_id) {
    auto& record = controller_states[instance_id];
    if (!record) {
        record = std::make_shared<ControllerState>();
    }
    return record;
}

SDL_GameController* committed_controller(int player) {
    return get_player_assignment(player, false).controller;
}

int32_t instance_id_of(SDL_GameController* controller) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

float percent_option(double value) {
    return static_cast<float>(value / 100.0);
}

// A missing snapshot or a scancode outside its array reads as released; Return with any Alt
// modifier held also reads as released.
bool key_down(const InputField& field) {
    if (keyboard.keys == nullptr || field.input_id < 0 || field.input_id >= keyboard.count) {
        return false;
    }
    if (field.input_id == scancode_return && (keyboard.modifiers & alt_modifiers) != 0) {
        return false;
    }
    return keyboard.keys[field.input_id] != 0;
}

// Each input has two binding slots: it is digitally pressed if either slot is, and its analog
// value is the slots' sum clamped to 0..1, so 0.7 and 0.6 give 1.0.
bool get_input_digital(int player, const std::array<InputField, 2>& slots) {
    return get_binding_digital(player, slots[0]) || get_binding_digital(player, slots[1]);
}

float get_input_analog(int player, const std::array<InputField, 2>& slots) {
    return std::clamp(get_binding_analog(player, slots[0]) + get_binding_analog(player, slots[1]), 0.0f, 1.0f);
}

const std::array<InputField, 2>& slots_of(const InputMappings& mappings, GameInput input) {
    return mappings[static_cast<size_t>(input)];
}

// Each stick axis is its positive direction minus its negative one, giving a value in -1..1.
void stick_of(int player, const InputMappings& mappings, float* x, float* y) {
    *x = get_input_analog(player, slots_of(mappings, GameInput::X_AXIS_POS)) -
         get_input_analog(player, slots_of(mappings, GameInput::X_AXIS_NEG));
    *y = get_input_analog(player, slots_of(mappings, GameInput::Y_AXIS_POS)) -
         get_input_analog(player, slots_of(mappings, GameInput::Y_AXIS_NEG));
}

// Only sets bits and never clears them, so callers zero the mask first and can merge several
// profiles into it.
void buttons_of(uint16_t* buttons, int player, const InputMappings& mappings) {
    for (const auto& [input, bit] : button_bits) {
        if (get_input_digital(player, slots_of(mappings, input))) {
            *buttons |= bit;
        }
    }
}

} // namespace

// Restores the SDL keyboard source and clears controller records, motion deltas and rumble
// channels, taking each lock only around its own fields.
void detail::reset_input_state() {
    keyboard_source = sdl_keyboard;
    keyboard = {};
    {
        std::lock_guard lock(controller_mutex);
        controller_states.clear();
        open_controllers.clear();
    }
    {
        std::lock_guard lock(motion_mutex);
        mouse_latched = {};
        mouse_accumulated = {};
    }
    for (RumbleChannel& channel : rumble_channels) {
        channel.on = false;
        channel.level = 0.0f;
    }
    right_analog_suppressed = false;
}

void set_keyboard_source(KeyboardSource source) {
    // A null source falls back to the SDL keyboard reader.
    keyboard_source = source ? source : sdl_keyboard;
}

void poll_inputs() {
    keyboard = keyboard_source.load()();
    // Record pointers are copied under controller_mutex and the motion fields are then updated
    // under motion_mutex alone; the shared_ptr copies keep each record alive even if
    // remove_controller_state erases it in between.
    std::vector<std::shared_ptr<ControllerState>> records;
    {
        std::lock_guard lock(controller_mutex);
        open_controllers.clear();
        for (const auto& [id, record] : controller_states) {
            records.push_back(record);
            if (record->controller != nullptr) {
                open_controllers.push_back(record->controller);
            }
        }
    }
    std::lock_guard lock(motion_mutex);
    for (const auto& record : records) {
        record->gyro_latched = record->gyro_accumulated;
        record->gyro_accumulated = {};
    }
    mouse_latched = mouse_accumulated;
    mouse_accumulated = {};
}

bool read_controller_button(int player, int32_t button) {
    // The unsigned cast turns negative numbers into large values, so one comparison rejects both
    // ends.
    if (static_cast<uint32_t>(button) > max_button) {
        return false;
    }
    auto sdl_button = static_cast<SDL_GameControllerButton>(button);
    if (is_single_player_mode()) {
        std::lock_guard lock(controller_mutex);
        return std::any_of(open_controllers.begin(), open_controllers.end(), [&](SDL_GameController* controller) {
            return SDL_GameControllerGetButton(controller, sdl_button) != 0;
        });
    }
    // The committed controller is looked up before controller_mutex is taken.
    SDL_GameController* controller = committed_controller(player);
    if (controller == nullptr) {
        return false;
    }
    std::lock_guard lock(controller_mutex);
    return SDL_GameControllerGetButton(controller, sdl_button) != 0;
}

float read_controller_axis(int player, int32_t axis_id, bool apply_suppression) {
    // Axis ids 1 to 6 name SDL axes 0 to 5 and the sign names the direction; the magnitude is
    // computed in 64 bits so negating the smallest int32_t cannot overflow.
    int64_t magnitude = axis_id < 0 ? -static_cast<int64_t>(axis_id) : axis_id;
    if (magnitude < 1 || magnitude > 6) {
        return 0.0f;
    }
    auto axis = static_cast<SDL_GameControllerAxis>(magnitude - 1);
    // Suppression zeroes only magnitudes 3 and 4, the SDL right stick axes, and only for callers
    // that ask for it.
    bool suppressed = apply_suppression && right_analog_suppressed.load() && (magnitude == 3 || magnitude == 4);
    auto value_of = [&](SDL_GameController* controller) {
        // The raw axis is scaled to about -1..1, flipped for negative ids, then clamped so each
        // direction reads 0..1. Example: raw -16384 read as id -2 gives 0.5, read as id 2 gives 0.
        float v = static_cast<float>(SDL_GameControllerGetAxis(controller, axis)) * (1.0f / 32768.0f);
        if (axis_id < 0) {
            v = -v;
        }
        if (suppressed) {
            v = 0.0f;
        }
        return std::clamp(v, 0.0f, 1.0f);
    };
    float result = 0.0f;
    // Single-player mode keeps the largest reading over all open controllers; without a committed
    // controller the result stays 0.
    if (is_single_player_mode()) {
        std::lock_guard lock(controller_mutex);
        for (SDL_GameController* controller : open_controllers) {
            result = std::max(result, value_of(controller));
        }
    } else if (SDL_GameController* controller = committed_controller(player)) {
        std::lock_guard lock(controller_mutex);
        result = value_of(controller);
    }
    return std::min(result, 1.0f);
}

bool get_binding_digital(int player, const InputField& field) {
    switch (static_cast<InputType>(field.input_type)) {
    case InputType::Keyboard:
        return key_down(field);
    case InputType::ControllerDigital:
        return read_controller_button(player, field.input_id);
    case InputType::ControllerAnalog:
        // An analog binding counts as pressed from half deflection upward.
        return read_controller_axis(player, field.input_id, true) >= 0.5f;
    case InputType::None:
        break;
    }
    return false;
}

float get_binding_analog(int player, const InputField& field) {
    switch (static_cast<InputType>(field.input_type)) {
    case InputType::Keyboard:
    case InputType::ControllerDigital:
        return get_binding_digital(player, field) ? 1.0f : 0.0f;
    case InputType::ControllerAnalog:
        return read_controller_axis(player, field.input_id, true);
    case InputType::None:
        break;
    }
    return 0.0f;
}

// A negative profile means none and leaves the mask untouched; otherwise its pressed bits are ORed
// in.
void get_n64_buttons(uint16_t* buttons, int player, int32_t profile) {
    if (profile < 0) {
        return;
    }
    buttons_of(buttons, player, get_profile_mappings(profile));
}

// Each axis is handled separately: values within the deadzone become 0 and the rest are rescaled
// so output still reaches 1. Example: deadzone 10, v 0.55 gives (0.55 - 0.1) / 0.9 = 0.5.
void apply_deadzone(float x, float y, float* out_x, float* out_y) {
    float d = percent_option(tivraui::config::get_joystick_deadzone());
    auto adjust = [d](float v) {
        if (std::fabs(v) <= d) {
            return 0.0f;
        }
        return v > 0.0f ? (v - d) / (1.0f - d) : (v + d) / (1.0f - d);
    };
    *out_x = adjust(x);
    *out_y = adjust(y);
}

// Outputs are zeroed first and stay neutral while the UI captures input; every path returns true.
bool get_n64_input(int player, uint16_t* buttons, float* x, float* y) {
    *buttons = 0;
    *x = 0.0f;
    *y = 0.0f;
    if (is_ui_open()) {
        return true;
    }
    int32_t controller_profile;
    int32_t keyboard_profile;
    // Single-player mode uses the default profiles and multiplayer the player's own; a negative
    // profile skips that device.
    if (is_single_player_mode()) {
        controller_profile = get_default_controller_profile();
        keyboard_profile = get_default_keyboard_profile();
    } else {
        controller_profile = get_player_profile(player, InputDevice::Controller);
        keyboard_profile = get_player_profile(player, InputDevice::Keyboard);
    }

    float cx = 0.0f, cy = 0.0f;
    if (controller_profile >= 0) {
        InputMappings mappings = get_profile_mappings(controller_profile);
        buttons_of(buttons, player, mappings);
        stick_of(player, mappings, &cx, &cy);
    }
    // The deadzone applies only to the controller stick; the keyboard stick is added unfiltered
    // and the sum clamped, so controller 0.6 plus keyboard 1.0 gives 1.0.
    apply_deadzone(cx, cy, x, y);
    if (keyboard_profile >= 0) {
        InputMappings mappings = get_profile_mappings(keyboard_profile);
        buttons_of(buttons, player, mappings);
        float kx, ky;
        stick_of(player, mappings, &kx, &ky);
        *x += kx;
        *y += ky;
    }
    *x = std::clamp(*x, -1.0f, 1.0f);
    *y = std::clamp(*y, -1.0f, 1.0f);
    return true;
}

void set_rumble(int channel, bool on) {
    if (channel >= 0 && channel < rumble_channel_count) {
        rumble_channels[channel].on = on;
    }
}

float get_rumble_level(int channel) {
    if (channel < 0 || channel >= rumble_channel_count) {
        return 0.0f;
    }
    return rumble_channels[channel].level.load();
}

// Does nothing without the rumble strength option. In single-player mode only channel 0 is ramped
// and sent to every open controller; otherwise each committed player, up to the channel count,
// drives its own channel and controller.
void update_rumble() {
    if (!tivraui::config::has_rumble_strength_option()) {
        return;
    }
    bool single_player = is_single_player_mode();
    uint64_t count = single_player ? 1 : std::min<uint64_t>(get_committed_player_count(), rumble_channel_count);
    double strength = tivraui::config::get_rumble_strength();
    for (uint64_t i = 0; i < count; i++) {
        RumbleChannel& channel = rumble_channels[i];
        float level = channel.level.load();
        // While on, a level climbs by 0.17 per call up to 1; while off, it is multiplied by 0.92
        // and lowered by 0.01, floored at 0.
        level = channel.on.load() ? std::min(level + 0.17f, 1.0f) : std::max(level * 0.92f - 0.01f, 0.0f);
        channel.level = level;
        // Smoothstep easing: 0, 0.5 and 1 map to themselves while small levels are damped.
        float eased = level * level * (3.0f - 2.0f * level);
        // strength is a percentage of full 16-bit amplitude; strength 50 at eased 0.5 gives 16383.
        auto amplitude = static_cast<Uint16>(static_cast<int64_t>(strength * 65535.0 / 100.0 * eased));

        SDL_GameController* player_controller = single_player ? nullptr : committed_controller(static_cast<int>(i));
        std::lock_guard lock(controller_mutex);
        auto send = [&](SDL_GameController* controller) {
            SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
            std::shared_ptr<ControllerState>& record = lookup_locked(SDL_JoystickInstanceID(joystick));
            // The amplitude goes to the high-frequency motor only, with a long duration renewed on
            // each call; after one failure the record stops trying until it is recreated.
            if (!record->rumble_failed && SDL_JoystickRumble(joystick, 0, amplitude, 1000000) != 0) {
                record->rumble_failed = true;
            }
        };
        if (single_player) {
            std::for_each(open_controllers.begin(), open_controllers.end(), send);
        } else if (player_controller != nullptr) {
            send(player_controller);
        }
    }
}

void get_gyro_deltas(int player, float* x, float* y) {
    float s = percent_option(tivraui::config::get_gyro_sensitivity());
    PlayerSpaceGyro sum;
    // Single-player mode sums the latched gyro of every record, including records with no open
    // controller.
    if (is_single_player_mode()) {
        std::vector<std::shared_ptr<ControllerState>> records;
        {
            std::lock_guard lock(controller_mutex);
            for (const auto& [id, record] : controller_states) {
                records.push_back(record);
            }
        }
        std::lock_guard lock(motion_mutex);
        for (const auto& record : records) {
            sum.x += record->gyro_latched.x;
            sum.y += record->gyro_latched.y;
        }
    } else {
        SDL_GameController* controller = committed_controller(player);
        if (controller == nullptr) {
            *x = 0.0f;
            *y = 0.0f;
            return;
        }
        std::shared_ptr<ControllerState> record = get_controller_state(instance_id_of(controller));
        std::lock_guard lock(motion_mutex);
        sum = record->gyro_latched;
    }
    *x = s * sum.x;
    *y = s * sum.y;
}

void get_mouse_deltas(float* x, float* y) {
    // Scales the latched mouse motion by the sensitivity percentage; 100 leaves it unchanged.
    float s = percent_option(tivraui::config::get_mouse_sensitivity());
    std::lock_guard lock(motion_mutex);
    *x = s * mouse_latched.x;
    *y = s * mouse_latched.y;
}

void get_right_analog(int player, float* x, float* y) {
    // Reads with suppression off, so the right stick stays visible here while it is suppressed for
    // ordinary bindings.
    float rx = read_controller_axis(player, 3, false) - read_controller_axis(player, -3, false);
    float ry = read_controller_axis(player, 4, false) - read_controller_axis(player, -4, false);
    apply_deadzone(rx, ry, x, y);
}

void set_right_analog_suppressed(bool suppressed) {
    right_analog_suppressed.exchange(suppressed);
}

bool is_ui_open() {
    return tivraui::is_context_capturing_input();
}

bool is_capturing_input() {
    return assignment_needs_players() || is_scanning_input();
}

// Returns null both for an unknown id and for a record without a controller; unlike
// get_controller_state it never creates a record.
SDL_GameController* find_controller_state(int32_t instance_id) {
    std::lock_guard lock(controller_mutex);
    auto found = controller_states.find(instance_id);
    return found == controller_states.end() ? nullptr : found->second->controller;
}

void add_controller_state(int32_t instance_id, SDL_GameController* controller) {
    std::lock_guard lock(controller_mutex);
    // Creates the record if needed, otherwise replaces its controller pointer.
    lookup_locked(instance_id)->controller = controller;
}

void remove_controller_state(int32_t instance_id) {
    std::lock_guard lock(controller_mutex);
    // Holders of the record's shared_ptr keep it alive after erasure; the next lookup of the id
    // creates a fresh record.
    controller_states.erase(instance_id);
}

std::shared_ptr<ControllerState> get_controller_state(int32_t instance_id) {
    std::lock_guard lock(controller_mutex);
    return lookup_locked(instance_id);
}

// The delta accumulates until the next poll_inputs latches it; an unknown id gets a new record.
void add_gyro_delta(int32_t instance_id, float x, float y) {
    std::shared_ptr<ControllerState> record = get_controller_state(instance_id);
    std::lock_guard lock(motion_mutex);
    record->gyro_accumulated.x += x;
    record->gyro_accumulated.y += y;
}

void add_mouse_delta(float x, float y) {
    std::lock_guard lock(motion_mutex);
    mouse_accumulated.x += x;
    mouse_accumulated.y += y;
}

} // namespace tivrainput
