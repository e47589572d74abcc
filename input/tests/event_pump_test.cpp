/*
 * Drives SDL events through the input event pump and checks where each one ends up: the fake UI
 * queue, the fullscreen and quit hooks, the mouse and gyro deltas, or the controller and profile
 * records. Tests push events into SDL's queue and call pump(), or call handle_event directly, then
 * read counters on fake::ui() and the tivrainput getters. fake::set_game_started and
 * fake::ui().capturing_input pick which path an event takes.
 */
#include "tivrainput/event_pump.h"

#include "test_support.h"
#include "tivrainput/input_state.h"
#include "tivrainput/player_assignment.h"
#include "tivrainput/profiles.h"
#include "tivra/game_status.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace tivrainput;
using test::VirtualController;

namespace {

class EventPump : public test::SinglePlayerTest {
protected:
    // Zero-filled event with only its type set, which is enough for handlers that look at the type
    // alone.
    static SDL_Event of_type(uint32_t type) {
        SDL_Event event{};
        event.type = type;
        return event;
    }

    // Types of the events the pump forwarded to the UI, in the order they were queued.
    static std::vector<uint32_t> queued_types() {
        std::vector<uint32_t> types;
        for (const SDL_Event& event : fake::ui().queued_events) {
            types.push_back(event.type);
        }
        return types;
    }
};

TEST_F(EventPump, FullScreenHotKeys) {
    // Return with right Alt is swallowed after toggling fullscreen, while F11 toggles fullscreen
    // and is still passed to the UI.
    push(test::key_down(SDL_SCANCODE_RETURN, KMOD_RALT));
    pump();
    EXPECT_EQ(fake::ui().fullscreen_toggles, 1);
    EXPECT_TRUE(fake::ui().queued_events.empty());

    push(test::key_down(SDL_SCANCODE_F11));
    pump();
    EXPECT_EQ(fake::ui().fullscreen_toggles, 2);
    ASSERT_EQ(fake::ui().queued_events.size(), 1u);
    EXPECT_EQ(fake::ui().queued_events[0].key.keysym.scancode, SDL_SCANCODE_F11);
}

TEST_F(EventPump, KeyRepeatsReachTheUiOnlyWhileItCaptures) {
    // The third argument marks a key repeat, and this first one is dropped because the UI is not
    // capturing.
    push(test::key_down(SDL_SCANCODE_DOWN, 0, true));
    pump();
    EXPECT_TRUE(fake::ui().queued_events.empty());
    fake::ui().capturing_input = true;
    push(test::key_down(SDL_SCANCODE_DOWN, 0, true));
    pump();
    EXPECT_EQ(fake::ui().queued_events.size(), 1u);
}

TEST_F(EventPump, QuitBeforeTheGameStartsEndsEventHandling) {
    // The key press queued after the quit is handled neither in this pump nor in the next one, and
    // the peek shows it is still in SDL's queue.
    push(of_type(SDL_QUIT));
    push(test::key_down(SDL_SCANCODE_A));
    pump();
    EXPECT_TRUE(tivra::exit_requested);
    pump();
    EXPECT_TRUE(fake::ui().queued_events.empty());
    EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1) << "left in SDL's queue";
}

TEST_F(EventPump, QuitWhileTheGameRunsAsks) {
    fake::set_game_started(true);
    // With the game running, quit opens a prompt and turns on mouse mode instead of setting
    // exit_requested.
    push(of_type(SDL_QUIT));
    pump();
    EXPECT_FALSE(tivra::exit_requested);
    EXPECT_EQ(fake::ui().quit_prompts, 1);
    EXPECT_EQ(fake::ui().mouse_mode_activations, 1);
    EXPECT_TRUE(fake::ui().queued_events.empty());
    // The mod menu refresh happens once, because the second pump finds the game still started and
    // does not refresh again.
    EXPECT_EQ(fake::ui().mod_menu_refreshes, 1);
    pump();
    EXPECT_EQ(fake::ui().mod_menu_refreshes, 1);
}

TEST_F(EventPump, MouseMotionReachesTheGameOnlyWithoutCapture) {
    // A sensitivity of 100 passes motion through unscaled, so the expected deltas equal xrel and
    // yrel.
    fake::ui().mouse_sensitivity = 100.0;
    SDL_Event motion = of_type(SDL_MOUSEMOTION);
    motion.motion.xrel = 5;
    motion.motion.yrel = -3;
    push(motion);
    fake::ui().capturing_input = true;
    // This motion goes only to the UI. The second one, pumped without capture, also reaches the
    // game, so two events are queued but the deltas hold only 5 and -3 from one event.
    pump();
    fake::ui().capturing_input = false;
    push(motion);
    pump();
    poll_inputs();
    float x, y;
    get_mouse_deltas(&x, &y);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, -3.0f);
    EXPECT_EQ(fake::ui().queued_events.size(), 2u);
}

TEST_F(EventPump, RelativeMouseModeWhileTheGameRuns) {
    fake::ui().mouse_sensitivity = 50.0;
    // Relative mouse mode is on only while the game has started and the UI does not capture; the
    // wheel events just give the pump something to handle.
    push(of_type(SDL_MOUSEWHEEL));
    pump();
    EXPECT_FALSE(SDL_GetRelativeMouseMode()) << "game not started";
    fake::set_game_started(true);
    push(of_type(SDL_MOUSEWHEEL));
    pump();
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    fake::ui().capturing_input = true;
    push(of_type(SDL_MOUSEWHEEL));
    pump();
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
}

TEST_F(EventPump, ControllerSeenInSinglePlayerGetsItsProfileWhenItEnds) {
    VirtualController pad(0x0A0B, 0x0C0D);
    // In single-player mode a new controller is kept out of the controller list. Leaving that mode
    // adds it with a fresh profile at the index equal to the old profile count. The profile is
    // named "Controller", keyed by the controller's GUID and holds the controller defaults, such
    // as {3, 8} in the second slot of C_UP.
    connect(pad);
    EXPECT_EQ(get_controller_count(), 0);
    int32_t profiles = get_profile_count();

    set_single_player_mode(false);
    ASSERT_EQ(get_controller_count(), 1);
    int32_t profile = get_controller_entry_profile(0);
    EXPECT_EQ(profile, profiles);
    EXPECT_EQ(get_profile_name(profile), "Controller");
    EXPECT_EQ(get_profile_key(profile), controller_profile_key(get_controller_guid(0)));
    EXPECT_EQ(get_profile_binding(profile, GameInput::C_UP, 1), (InputField{3, 8}));
    // Leaving single-player mode a second time does not add the controller again.
    set_single_player_mode(false);
    EXPECT_EQ(get_controller_count(), 1);
}

TEST_F(EventPump, ControllerOfAKnownModelReusesItsProfile) {
    set_single_player_mode(false);
    VirtualController first(0x0A0B, 0x0C0D, "Same");
    connect(first);
    int32_t profile = get_controller_entry_profile(0);
    set_profile_binding(profile, GameInput::A, 0, {3, 5});
    VirtualController twin(0x0A0B, 0x0C0D, "Same");
    // The same two ids and the same name make the twin a known model: it gets no entry of its own,
    // and the edited binding of the shared profile stays.
    connect(twin);
    EXPECT_EQ(get_controller_count(), 1);
    EXPECT_EQ(get_profile_binding(profile, GameInput::A, 0), (InputField{3, 5}));
}

TEST_F(EventPump, RemovalForgetsTheRecordOnly) {
    set_single_player_mode(false);
    auto pad = std::make_unique<VirtualController>();
    connect(*pad);
    int32_t id = pad->instance_id();
    // Destroying the virtual pad yields a removal event that the pump handles; the live record
    // goes but the entry stays in the count.
    pad.reset();
    pump();
    EXPECT_EQ(find_controller_state(id), nullptr);
    EXPECT_EQ(get_controller_count(), 1);
    EXPECT_TRUE(fake::ui().queued_events.size() > 0) << "reset axis and button events still reach the UI";
}

TEST_F(EventPump, SensorReportsFeedTheGyroDeltas) {
    fake::ui().gyro_sensitivity = 100.0;
    // 9.80665 is standard gravity, so the accelerometer report is stored as 1.0 in units of g.
    const float level_up = 9.80665f;
    const float yaw_rate = 0.5f;
    // Handled directly: SDL stamps pushed events with the current time.
    handle_event(test::sensor_update(77, SDL_SENSOR_ACCEL, 0.0f, level_up, 0.0f, 1000));
    // Gyro timestamps 1000, 1010 and 1020: the window counts three reports and adds 1.0 s for the
    // first, measured from 0, plus 0.01 s twice, giving 1.02.
    for (uint32_t i = 0; i < 3; i++) {
        handle_event(test::sensor_update(77, SDL_SENSOR_GYRO, 0.0f, yaw_rate, 0.0f, 1000 + 10 * i));
    }
    // Type 99 is not a known sensor, so its values are ignored and accel.y stays 1.0.
    handle_event(test::sensor_update(77, 99, 1.0f, 1.0f, 1.0f, 1000));
    std::shared_ptr<ControllerState> record = get_controller_state(77);
    EXPECT_FLOAT_EQ(record->accel.y, 1.0f);
    EXPECT_EQ(record->last_gyro_timestamp, 1020u);
    EXPECT_EQ(record->motion.stillness.window.count, 3);
    EXPECT_NEAR(record->motion.stillness.window.time, 1.02f, 1e-5f) << "first report measured from 0";
    EXPECT_TRUE(fake::ui().queued_events.empty());

    poll_inputs();
    float x, y;
    get_gyro_deltas(0, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_GT(y, 0.0f) << "turning about gravity is yaw";
    // The upper bound is three reports of 0.5 times 57.29578 degrees per radian, about 85.94.
    EXPECT_LE(y, 3.0f * yaw_rate * 57.29578f + 1e-3f);
}

TEST_F(EventPump, DroppedFilesArriveTogether) {
    // Files between drop begin and drop complete are handed to the UI as one list of paths rather
    // than queued as events. The second name holds multi-byte UTF-8 and must come back byte for
    // byte.
    push(of_type(SDL_DROPBEGIN));
    for (const char* name : {"/tmp/one.nrm", "/tmp/t\xC3\xA9st.nrm"}) {
        SDL_Event drop = of_type(SDL_DROPFILE);
        drop.drop.file = SDL_strdup(name);
        push(drop);
    }
    push(of_type(SDL_DROPCOMPLETE));
    pump();
    ASSERT_EQ(fake::ui().dropped_files.size(), 2u);
    EXPECT_EQ(fake::ui().dropped_files[1].filename().string(), "t\xC3\xA9st.nrm");
    EXPECT_TRUE(fake::ui().queued_events.empty());
}

TEST_F(EventPump, ButtonReleasesAlwaysReachTheUi) {
    fake::ui().capturing_input = true;
    // Starting player assignment makes input capturing. While it runs, a controller button release
    // is still forwarded but a key release is not.
    start_player_assignment();
    EXPECT_TRUE(is_capturing_input());
    push(of_type(SDL_CONTROLLERBUTTONUP));
    push(of_type(SDL_KEYUP));
    pump();
    EXPECT_EQ(queued_types(), std::vector<uint32_t>{SDL_CONTROLLERBUTTONUP});
}

} // namespace
