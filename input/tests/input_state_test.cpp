/*
 * Exercises the per-player reading the game thread takes from keyboard, controllers, mouse and
 * gyro, and the rumble driven by update_rumble. poll_inputs latches the controller list and the
 * accumulated mouse and gyro motion, then get_n64_input combines the sources into buttons and
 * stick values for one player. Single-player mode or the assignment calls decide which devices
 * feed which player. The last test runs reads, rumble and UI edits on three threads at once.
 */
#include "tivrainput/input_state.h"

#include "test_support.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/profiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace tivrainput;
using test::Keyboard;
using test::VirtualController;

namespace {

struct Reading {
    // Sentinels that get_n64_input must overwrite, since 0xFFFF and 9.0 match no expected reading.
    uint16_t buttons = 0xFFFF;
    float x = 9.0f;
    float y = 9.0f;
};

Reading read(int player) {
    Reading reading;
    // get_n64_input must report success even for a player with nothing assigned.
    EXPECT_TRUE(get_n64_input(player, &reading.buttons, &reading.x, &reading.y));
    return reading;
}

using InputState = test::SinglePlayerTest;

TEST_F(InputState, KeyboardBeforeAndAfterThePoll) {
    Keyboard::press(SDL_SCANCODE_D);
    Keyboard::press(SDL_SCANCODE_W);
    Keyboard::press(SDL_SCANCODE_SPACE);
    // Keys held before the first poll are not seen yet, so buttons and x both read 0.
    Reading before = read(0);
    EXPECT_EQ(before.buttons, 0);
    EXPECT_EQ(before.x, 0.0f);

    poll_inputs();
    Reading after = read(0);
    // After the poll, the held keys give 0x8000 in the buttons and full deflection on both axes.
    EXPECT_EQ(after.buttons, 0x8000);
    EXPECT_EQ(after.x, 1.0f);
    EXPECT_EQ(after.y, 1.0f);
}

TEST_F(InputState, AltReturnNeverPressesAGameInput) {
    Keyboard::press(SDL_SCANCODE_RETURN);
    // Return with Alt held presses nothing in the game, while the same key without modifiers gives
    // 0x1000.
    Keyboard::modifiers = KMOD_LALT;
    poll_inputs();
    EXPECT_EQ(read(0).buttons, 0);
    Keyboard::modifiers = 0;
    poll_inputs();
    EXPECT_EQ(read(0).buttons, 0x1000);
}

TEST_F(InputState, ControllerAndKeyboardSticksAddUp) {
    VirtualController pad;
    connect(pad);
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    Keyboard::press(SDL_SCANCODE_D);
    poll_inputs();
    // The pad at 16384 gives 0.5 and the key adds 1.0, yet x reads 1.0, so the sum is capped at
    // full deflection.
    EXPECT_EQ(read(0).x, 1.0f);

    Keyboard::release_all();
    // Axis changes made after the poll are read without another poll, and -32768 on the Y axis
    // reads as y = 1.0.
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    Reading up = read(0);
    EXPECT_EQ(up.y, 1.0f);
    EXPECT_EQ(up.x, 0.0f);
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    // Axis -2, the default for Y_AXIS_POS, reads 0 while the stick is at +32767. The y reading is
    // 32767/32768 short of -1, hence the tolerance.
    EXPECT_EQ(read_controller_axis(0, -2, true), 0.0f);
    EXPECT_NEAR(read(0).y, -1.0f, 1e-4f);
}

TEST_F(InputState, Deadzone) {
    struct Case {
        double percent;
        float in;
        float out;
    };
    const Case cases[] = {
        {5, 0.04f, 0.0f}, {5, 1.0f, 1.0f}, {5, -0.05f, 0.0f}, {5, 0.5f, 0.45f / 0.95f},
        {5, -0.5f, -0.45f / 0.95f}, {100, 1.0f, 0.0f}, {100, -0.99f, 0.0f}, {0, 0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        fake::ui().joystick_deadzone = c.percent;
        float x, y;
        // The y input is the negated x input, so each case checks both signs.
        apply_deadzone(c.in, -c.in, &x, &y);
        EXPECT_NEAR(x, c.out, 1e-6f) << c.percent << " " << c.in;
        EXPECT_NEAR(y, -c.out, 1e-6f) << c.percent << " " << c.in;
    }
}

TEST_F(InputState, DeadzoneAppliesToControllerNotKeyboard) {
    fake::ui().joystick_deadzone = 50;
    VirtualController pad;
    connect(pad);
    // -8192 is a quarter deflection and falls inside the 50 percent deadzone, so x is 0, while the
    // W key still gives y = 1.0.
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, -8192);
    Keyboard::press(SDL_SCANCODE_W);
    poll_inputs();
    Reading reading = read(0);
    EXPECT_EQ(reading.x, 0.0f);
    EXPECT_EQ(reading.y, 1.0f);
}

TEST_F(InputState, CapturingUiReadsNothing) {
    VirtualController pad;
    connect(pad);
    pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
    pad.set_axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    Keyboard::press(SDL_SCANCODE_D);
    poll_inputs();
    // Capture is switched on after the poll and the read still returns nothing, so capture is
    // checked at read time.
    fake::ui().capturing_input = true;
    Reading reading = read(0);
    EXPECT_EQ(reading.buttons, 0);
    EXPECT_EQ(reading.x, 0.0f);
    EXPECT_EQ(reading.y, 0.0f);
    EXPECT_TRUE(is_ui_open());
}

TEST_F(InputState, SinglePlayerTakesEveryController) {
    VirtualController first(1, 1, "First");
    VirtualController second(2, 2, "Second");
    connect(first);
    connect(second);
    poll_inputs();
    first.set_axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    second.set_axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    // Both controllers feed player 0: axis 1 gives 0.5 from the first, axis -1 gives 1.0 from the
    // second, and x sums to 0.5 - 1.0 = -0.5.
    EXPECT_EQ(read_controller_axis(0, 1, true), 0.5f);
    EXPECT_EQ(read_controller_axis(0, -1, true), 1.0f);
    EXPECT_EQ(read(0).x, -0.5f);

    second.set_button(SDL_CONTROLLER_BUTTON_START, true);
    // START on the second controller still sets 0x1000 for player 0.
    EXPECT_EQ(read(0).buttons & 0x1000, 0x1000);
    // Button ids outside 0 to 20 read as released.
    EXPECT_FALSE(read_controller_button(0, 21));
    EXPECT_FALSE(read_controller_button(0, -1));
}

TEST_F(InputState, ControllersAreSeenOnlyAfterThePoll) {
    VirtualController pad;
    connect(pad);
    pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
    // The controller connected after the last poll is not in the list yet, so its held button
    // reads 0 until poll_inputs runs.
    EXPECT_EQ(read(0).buttons, 0);
    poll_inputs();
    EXPECT_EQ(read(0).buttons, 0x8000);
}

TEST_F(InputState, SuppressedRightStickKeepsCButtonsReleased) {
    VirtualController pad;
    connect(pad);
    poll_inputs();
    pad.set_axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    // The right stick fully negative on Y presses 0x0008 through the default C_UP binding.
    EXPECT_EQ(read(0).buttons, 0x0008);
    set_right_analog_suppressed(true);
    // Suppression releases the C buttons, but get_right_analog still reports the stick itself, y =
    // -1.
    EXPECT_EQ(read(0).buttons, 0);
    float x, y;
    get_right_analog(0, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, -1.0f);
}

TEST_F(InputState, MultiPlayerReadsOnlyThePlayersController) {
    VirtualController first(1, 1, "First");
    VirtualController second(2, 2, "Second");
    set_single_player_mode(false);
    connect(first);
    connect(second);
    start_player_assignment();
    // Players follow the order of presses: the second controller, pressed first, becomes player 0
    // and the first becomes player 1. So B on the first controller shows only for player 1, and
    // player 2 has nothing.
    handle_assignment_event(test::button_down(second.instance_id(), SDL_CONTROLLER_BUTTON_A));
    handle_assignment_event(test::button_down(first.instance_id(), SDL_CONTROLLER_BUTTON_A));
    commit_player_assignment();
    poll_inputs();

    first.set_button(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(read(0).buttons, 0);
    EXPECT_EQ(read(1).buttons, 0x0001);
    EXPECT_EQ(read(2).buttons, 0);
    // Each connected controller got a profile of its own with the controller defaults.
    EXPECT_NE(get_player_profile(0, InputDevice::Controller), get_player_profile(1, InputDevice::Controller));
}

TEST_F(InputState, RumbleRampsAndEases) {
    VirtualController pad;
    connect(pad);
    poll_inputs();

    // With no rumble_strength option, update_rumble sends nothing.
    update_rumble();
    EXPECT_TRUE(pad.rumble_high.empty()) << "no rumble option, no rumble";

    fake::ui().rumble_strength = 25.0;
    set_rumble(0, true);
    update_rumble();
    // One tick with rumble on takes the level from 0 to 0.17, and one tick with it off brings the
    // level to 0.1464.
    EXPECT_FLOAT_EQ(get_rumble_level(0), 0.17f);
    set_rumble(0, false);
    update_rumble();
    EXPECT_NEAR(get_rumble_level(0), 0.1464f, 1e-6f);

    set_rumble(0, true);
    // Six more ticks reach level 1.0.
    for (int tick = 0; tick < 6; tick++) {
        update_rumble();
    }
    EXPECT_EQ(get_rumble_level(0), 1.0f);
    // SDL passes on only requests that change the strength: the last two ticks ease to the
    // same amplitude.
    ASSERT_EQ(pad.rumble_high.size(), 7u);
    // Full level at strength 25 is 25 × 65535 / 100 = 16383.75, truncated to 16383.
    EXPECT_EQ(pad.rumble_high.back(), 16383);
    float level = 0.17f;
    // The first request is the level passed through the smoothstep curve: 0.17² × (3 - 0.34) ≈
    // 0.0769, times 16383.75 gives about 1259.
    uint16_t eased = static_cast<uint16_t>(25.0 * 65535.0 / 100.0 * (level * level * (3.0f - 2.0f * level)));
    EXPECT_EQ(pad.rumble_high.front(), eased);

    // A request for player 200 must not keep the pad rumbling: once player 0 turns rumble off, 100
    // ticks bring the last amplitude to 0.
    set_rumble(200, true);
    set_rumble(0, false);
    for (int tick = 0; tick < 100; tick++) {
        update_rumble();
    }
    EXPECT_EQ(pad.rumble_high.back(), 0);
}

TEST_F(InputState, RefusedRumbleIsNotSentAgain) {
    fake::ui().rumble_strength = 100.0;
    VirtualController pad;
    connect(pad);
    poll_inputs();
    // After one refused request, later ticks send this pad nothing while rumble is still
    // requested, so the pad records no amplitude.
    pad.refuse_rumble = true;
    set_rumble(0, true);
    update_rumble();
    pad.refuse_rumble = false;
    update_rumble();
    update_rumble();
    EXPECT_TRUE(pad.rumble_high.empty());
}

TEST_F(InputState, MotionDeltasAreLatchedAtThePoll) {
    add_gyro_delta(7, 2.0f, 4.0f);
    add_gyro_delta(9, 1.0f, 1.0f);
    add_mouse_delta(10.0f, -6.0f);
    float x = 1.0f, y = 1.0f;

    // Sensitivity options that do not exist yet read as 0.
    poll_inputs();
    get_gyro_deltas(0, &x, &y);
    EXPECT_EQ(x, 0.0f);
    get_mouse_deltas(&x, &y);
    EXPECT_EQ(y, 0.0f);

    // Sensitivity is applied when deltas are read, so changing it after the poll rescales the
    // latched values. Gyro from both controllers gives (2 + 1, 4 + 1) × 0.5 = (1.5, 2.5), and
    // mouse gives (10, -6) × 2 = (20, -12).
    fake::ui().gyro_sensitivity = 50.0;
    fake::ui().mouse_sensitivity = 200.0;
    get_gyro_deltas(0, &x, &y);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, 2.5f);
    get_mouse_deltas(&x, &y);
    EXPECT_EQ(x, 20.0f);
    EXPECT_EQ(y, -12.0f);

    add_mouse_delta(1.0f, 1.0f);
    get_mouse_deltas(&x, &y);
    EXPECT_EQ(x, 20.0f) << "accumulated motion waits for the next poll";
    poll_inputs();
    get_mouse_deltas(&x, &y);
    EXPECT_EQ(x, 2.0f);
    // A poll with no new motion latches zero gyro deltas.
    poll_inputs();
    get_gyro_deltas(0, &x, &y);
    EXPECT_EQ(x, 0.0f);
}

TEST_F(InputState, GyroOfAPlayerWithoutControllerIsZero) {
    fake::ui().gyro_sensitivity = 100.0;
    set_single_player_mode(false);
    // In multi-player mode player 0 has no controller, so the delta from controller 3 does not
    // reach it.
    add_gyro_delta(3, 5.0f, 5.0f);
    poll_inputs();
    float x = 1.0f, y = 1.0f;
    get_gyro_deltas(0, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

// The game thread reads while the UI thread adds profiles, edits bindings and commits
// players, and the VI thread ramps rumble; the sanitizer build checks the hand-over.
TEST_F(InputState, ReadOutWhileTheUiChangesProfilesAndPlayers) {
    // The game thread accepts only 0 or 0x8000, so any other value means it read a half-updated
    // profile or player list.
    fake::ui().rumble_strength = 50.0;
    set_single_player_mode(false);
    Keyboard::press(SDL_SCANCODE_SPACE);
    std::atomic<bool> done = false;
    std::thread game([&] {
        poll_inputs();
        while (!done.load()) {
            for (int player = 0; player < 4; player++) {
                Reading reading = read(player);
                EXPECT_TRUE(reading.buttons == 0 || reading.buttons == 0x8000);
                set_rumble(player, reading.buttons != 0);
            }
        }
    });
    std::thread vi([&] {
        while (!done.load()) {
            update_rumble();
        }
    });
    // Each round re-commits two keyboard players and adds 10 profiles under new names, so 200
    // rounds add 2000. Player 1's A binding alternates each round; round 199 is odd, which leaves
    // it on SPACE, and SPACE is held.
    for (int round = 0; round < 200; round++) {
        start_player_assignment();
        add_keyboard_player();
        add_keyboard_player();
        commit_player_assignment();
        for (int i = 0; i < 10; i++) {
            add_profile("extra_" + std::to_string(round * 10 + i), "Extra", InputDevice::Keyboard, true);
        }
        int32_t profile = get_player_profile(1, InputDevice::Keyboard);
        set_profile_binding(profile, GameInput::A, 0, {1, round % 2 ? SDL_SCANCODE_SPACE : SDL_SCANCODE_Q});
    }
    done = true;
    game.join();
    vi.join();
    // All 2000 profiles from the loop are kept, since every name is new.
    EXPECT_EQ(get_profile_count(), 2002 + 2);
    EXPECT_EQ(read(1).buttons, 0x8000);
    // Only player 1's edited profile sees the held key; player 0 reads 0.
    EXPECT_EQ(read(0).buttons, 0);
}

TEST_F(InputState, ControllerRecords) {
    EXPECT_EQ(find_controller_state(42), nullptr);
    // get_controller_state creates a record on demand, while find_controller_state only looks one
    // up. A fresh record has no SDL controller and a gyro noise estimate of 1.0.
    std::shared_ptr<ControllerState> record = get_controller_state(42);
    EXPECT_EQ(record->controller, nullptr);
    EXPECT_EQ(record->motion.stillness.gyro_noise.x, 1.0f);
    remove_controller_state(42);
    // After removal the same id gets a new record, not the old one.
    EXPECT_NE(get_controller_state(42), record) << "a removed record is never reused";
}

} // namespace
