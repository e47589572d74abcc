// Shared pieces of the input tests: SDL with the dummy video driver, virtual controllers,
// an injected keyboard and event builders.
#pragma once

#include "fake_services.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace test {

// A virtual game controller; rumble requests are recorded, or refused when asked to.
class VirtualController {
public:
    explicit VirtualController(uint16_t vendor = 0x1234, uint16_t product = 0x5678, const char* name = "Virtual Pad");
    ~VirtualController();
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;

    int device_index() const { return device_index_; }
    SDL_Joystick* joystick() const { return joystick_; }
    int32_t instance_id() const { return SDL_JoystickInstanceID(joystick_); }

    void set_button(SDL_GameControllerButton button, bool pressed);
    void set_axis(SDL_GameControllerAxis axis, int16_t value);

    std::vector<uint16_t> rumble_high;
    bool refuse_rumble = false;

private:
    static int on_rumble(void* userdata, uint16_t low, uint16_t high);

    int device_index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// SDL's event, joystick and controller subsystems on the dummy video driver.
class SdlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void push(SDL_Event event);
    // Delivers every queued SDL event through the input event pump.
    static void pump();
    // Pumps the queue and opens the controller through hot-plug.
    static void connect(const VirtualController& controller);
};

// As at start-up: single-player mode with the built-in profiles holding the defaults.
class SinglePlayerTest : public SdlTest {
protected:
    void SetUp() override;
};

// Keys held by the injected keyboard.
struct Keyboard {
    static std::array<uint8_t, SDL_NUM_SCANCODES> keys;
    static uint16_t modifiers;
    static void install();
    static void press(SDL_Scancode scancode) { keys[scancode] = 1; }
    static void release_all() { keys.fill(0); modifiers = 0; }
};

SDL_Event key_down(SDL_Scancode scancode, uint16_t modifiers = 0, bool repeat = false);
SDL_Event button_down(int32_t instance_id, uint8_t button);
SDL_Event axis_motion(int32_t instance_id, uint8_t axis, int16_t value);
SDL_Event sensor_update(int32_t instance_id, int32_t sensor, float x, float y, float z, uint32_t timestamp);

} // namespace test
