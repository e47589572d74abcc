// Live input state (keyboard snapshot, open controllers, motion deltas, rumble) and the
// read-out of console controllers from the binding profiles.
//
// Threads: the event pump (main thread) feeds controllers and deltas; the game thread
// polls and reads; the VI thread ramps rumble; the UI's present thread asks about capture.
// The controller mutex and the motion mutex are never held together.
#pragma once

#include "tivrainput/game_input.h"
#include "tivrainput/motion.h"
#include "tivrainput/profiles.h"

#include <cstdint>
#include <memory>

struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;

namespace tivrainput {

struct ControllerState {
    SDL_GameController* controller = nullptr;
    Vec3 accel;
    MotionState motion;
    uint32_t last_gyro_timestamp = 0;
    PlayerSpaceGyro gyro_latched;
    PlayerSpaceGyro gyro_accumulated;
    bool rumble_failed = false;
};

// The keyboard as the poll sees it: SDL's key-state array indexed by scancode (absent
// before the first poll) and the modifier mask.
struct KeyboardSnapshot {
    const uint8_t* keys = nullptr;
    int count = 0;
    uint16_t modifiers = 0;
};
using KeyboardSource = KeyboardSnapshot (*)();
// Replaces where the poll takes the keyboard from; null restores SDL's keyboard state.
void set_keyboard_source(KeyboardSource source);

inline constexpr int rumble_channel_count = 128;

// Runtime callbacks.
void poll_inputs();
bool get_n64_input(int player, uint16_t* buttons, float* x, float* y);
void set_rumble(int channel, bool on);
void update_rumble();

// Queries of the patch natives.
void get_gyro_deltas(int player, float* x, float* y);
void get_mouse_deltas(float* x, float* y);
void get_right_analog(int player, float* x, float* y);
void set_right_analog_suppressed(bool suppressed);

// Queries of the UI and the other input parts.
bool is_ui_open();
bool is_capturing_input();
SDL_GameController* find_controller_state(int32_t instance_id);
float get_rumble_level(int channel);

// State maintenance of the event pump. Records are shared, so a record stays valid for
// its holder after the controller has been removed.
void add_controller_state(int32_t instance_id, SDL_GameController* controller);
void remove_controller_state(int32_t instance_id);
std::shared_ptr<ControllerState> get_controller_state(int32_t instance_id);
void add_gyro_delta(int32_t instance_id, float x, float y);
void add_mouse_delta(float x, float y);

// Readers of the read-out.
bool read_controller_button(int player, int32_t button);
float read_controller_axis(int player, int32_t axis_id, bool apply_suppression);
bool get_binding_digital(int player, const InputField& field);
float get_binding_analog(int player, const InputField& field);
void get_n64_buttons(uint16_t* buttons, int player, int32_t profile);
void apply_deadzone(float x, float y, float* out_x, float* out_y);

} // namespace tivrainput
