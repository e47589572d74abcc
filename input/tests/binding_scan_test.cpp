/*
 * Tests binding capture driven through the event pump on the single-player fixture. The cases
 * cover keyboard and controller scans, stick and trigger thresholds, limits on menu inputs,
 * cancelling, the multi-player controller filter, which events reach the UI queue, and a scan
 * requested off the pump thread. Each case starts a scan, pushes SDL events, pumps them and checks
 * the stored InputField.
 */
#include "tivrainput/binding_scan.h"

#include "test_support.h"
#include "tivrainput/event_pump.h"
#include "tivrainput/input_state.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/profiles.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tivrainput;
using test::VirtualController;

namespace {

// InputField type values that the expected bindings below are built from.
constexpr uint32_t keyboard = 1, digital = 3, analog = 4;

class BindingScan : public test::SinglePlayerTest {
protected:
    // Starts a scan for player 0 and pumps once so the request is taken up. It then clears the UI
    // queue, so later checks see only events queued by the scan itself.
    static void scan(GameInput input, InputDevice device, int32_t slot = 0) {
        start_scanning_input(0, input, slot, device);
        pump();
        ASSERT_TRUE(is_scanning_input());
        ASSERT_EQ(get_scanning_input(), input);
        fake::ui().queued_events.clear();
    }

    // Reads through player 0's current profile for the device, so the check follows whatever
    // profile that player is bound to.
    static InputField binding(InputDevice device, GameInput input, int slot = 0) {
        return get_profile_binding(get_player_profile(0, device), input, slot);
    }
};

TEST_F(BindingScan, KeyboardScan) {
    scan(GameInput::A, InputDevice::Keyboard, 1);
    EXPECT_EQ(get_scanning_input(), GameInput::A);
    EXPECT_EQ(get_scanning_device(), InputDevice::Keyboard);
    EXPECT_TRUE(is_capturing_input());
    // Arrow keys are accepted here, unlike during player assignment, and the stored id is the
    // key's scancode.
    push(test::key_down(SDL_SCANCODE_UP));
    pump();
    EXPECT_FALSE(is_scanning_input());
    EXPECT_EQ(binding(InputDevice::Keyboard, GameInput::A, 1), (InputField{keyboard, 82}));
    EXPECT_EQ(get_scanning_input(), GameInput::COUNT);
    EXPECT_TRUE(fake::ui().queued_events.empty());

    // Escape ends the second scan without touching the slot-1 binding from the first scan.
    scan(GameInput::A, InputDevice::Keyboard, 1);
    push(test::key_down(SDL_SCANCODE_ESCAPE));
    pump();
    EXPECT_FALSE(is_scanning_input());
    EXPECT_EQ(binding(InputDevice::Keyboard, GameInput::A, 1), (InputField{keyboard, 82}));
}

TEST_F(BindingScan, ControllerScanIgnoresKeysButEscape) {
    scan(GameInput::B, InputDevice::Controller);
    // A controller scan ignores ordinary keys; Escape still cancels it, and B keeps its binding.
    push(test::key_down(SDL_SCANCODE_Q));
    pump();
    EXPECT_TRUE(is_scanning_input());
    EXPECT_TRUE(fake::ui().queued_events.empty());
    push(test::key_down(SDL_SCANCODE_ESCAPE));
    pump();
    EXPECT_FALSE(is_scanning_input());
    EXPECT_EQ(binding(InputDevice::Controller, GameInput::B), (InputField{digital, 2}));
}

TEST_F(BindingScan, StickDirections) {
    VirtualController pad;
    connect(pad);
    int32_t id = pad.instance_id();
    scan(GameInput::Z, InputDevice::Controller);
    // -13107 is 0.4 of full scale and -16384 is exactly -0.5 of 32768. The stick must pass the
    // halfway point, as -16385 does, to be captured.
    push(test::axis_motion(id, SDL_CONTROLLER_AXIS_LEFTY, -13107));
    push(test::axis_motion(id, SDL_CONTROLLER_AXIS_LEFTY, -16384));
    pump();
    EXPECT_TRUE(is_scanning_input()) << "0.4 and exactly -0.5 capture nothing";

    push(test::axis_motion(id, SDL_CONTROLLER_AXIS_LEFTY, -16385));
    pump();
    EXPECT_FALSE(is_scanning_input());
    // The upward direction is stored with a negative id, and ending the scan queues one user event
    // for the UI.
    EXPECT_EQ(binding(InputDevice::Controller, GameInput::Z), (InputField{analog, -2}));
    ASSERT_EQ(fake::ui().queued_events.size(), 1u);
    EXPECT_EQ(fake::ui().queued_events[0].type, SDL_USEREVENT);
    EXPECT_EQ(fake::ui().queued_events[0].user.code, 1);

    scan(GameInput::R, InputDevice::Controller);
    // A fully pressed right trigger is captured as an analog field too.
    push(test::axis_motion(id, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
    pump();
    EXPECT_EQ(binding(InputDevice::Controller, GameInput::R), (InputField{analog, 6}));
}

TEST_F(BindingScan, MenuInputsTakeNoDpadAndNoStick) {
    VirtualController pad;
    connect(pad);
    int32_t id = pad.instance_id();
    // ACCEPT_MENU rejects the D-pad and the stick, so only the face button ends this scan.
    scan(GameInput::ACCEPT_MENU, InputDevice::Controller);
    push(test::button_down(id, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    push(test::axis_motion(id, SDL_CONTROLLER_AXIS_LEFTX, 32767));
    pump();
    EXPECT_TRUE(is_scanning_input());
    push(test::button_down(id, SDL_CONTROLLER_BUTTON_Y));
    pump();
    EXPECT_EQ(binding(InputDevice::Controller, GameInput::ACCEPT_MENU), (InputField{digital, 3}));

    scan(GameInput::BACK_MENU, InputDevice::Controller);
    push(test::button_down(id, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    pump();
    EXPECT_EQ(binding(InputDevice::Controller, GameInput::BACK_MENU), (InputField{digital, 12}));
}

TEST_F(BindingScan, MenuButtonCancels) {
    VirtualController pad;
    connect(pad);
    scan(GameInput::A, InputDevice::Controller);
    // The controller's Back button cancels the scan and leaves A's binding as it was.
    push(test::button_down(pad.instance_id(), SDL_CONTROLLER_BUTTON_BACK));
    pump();
    EXPECT_FALSE(is_scanning_input());
    EXPECT_EQ(binding(InputDevice::Controller, GameInput::A), (InputField{digital, 0}));
}

TEST_F(BindingScan, MultiPlayerTakesOnlyThePlayersController) {
    VirtualController mine(1, 1, "Mine");
    VirtualController other(2, 2, "Other");
    // Only the pad named Mine presses during assignment, so it alone becomes player 0 before the
    // events are pumped.
    set_single_player_mode(false);
    connect(mine);
    connect(other);
    start_player_assignment();
    handle_assignment_event(test::button_down(mine.instance_id(), SDL_CONTROLLER_BUTTON_A));
    commit_player_assignment();
    pump();

    scan(GameInput::L, InputDevice::Controller);
    EXPECT_TRUE(scanning_accepts_controller(mine.instance_id()));
    EXPECT_FALSE(scanning_accepts_controller(other.instance_id()));
    // Button and stick input from the unassigned pad is ignored while player 0's scan runs.
    push(test::button_down(other.instance_id(), SDL_CONTROLLER_BUTTON_X));
    push(test::axis_motion(other.instance_id(), SDL_CONTROLLER_AXIS_LEFTX, 32767));
    pump();
    EXPECT_TRUE(is_scanning_input());
    push(test::button_down(mine.instance_id(), SDL_CONTROLLER_BUTTON_X));
    pump();
    EXPECT_EQ(binding(InputDevice::Controller, GameInput::L), (InputField{digital, 2}));
}

TEST_F(BindingScan, TheBatchThatEndsAScanStaysFromTheUi) {
    scan(GameInput::A, InputDevice::Keyboard);
    // K ends the scan, and the wheel event in the same pumped batch is kept out of the UI queue; a
    // wheel event in the next batch reaches it.
    push(test::key_down(SDL_SCANCODE_K));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    push(wheel);
    pump();
    EXPECT_TRUE(fake::ui().queued_events.empty());
    EXPECT_FALSE(scan_just_ended());
    push(wheel);
    pump();
    EXPECT_EQ(fake::ui().queued_events.size(), 1u);
}

TEST_F(BindingScan, RequestFromAnotherThreadIsHandedToThePump) {
    // A scan requested off the pump thread is pending: is_scanning_input is already true, but no
    // input is set until the next pump takes the request and then the P key.
    std::thread ui([] { start_scanning_input(0, GameInput::START, 0, InputDevice::Keyboard); });
    ui.join();
    EXPECT_TRUE(is_scanning_input());
    EXPECT_EQ(get_scanning_input(), GameInput::COUNT) << "not started before the pump takes it";
    push(test::key_down(SDL_SCANCODE_P));
    pump();
    EXPECT_EQ(binding(InputDevice::Keyboard, GameInput::START), (InputField{keyboard, SDL_SCANCODE_P}));
}

} // namespace
