/*
 * Tests player assignment. start_player_assignment opens a pending table and starts capturing
 * input. handle_assignment_event maps key and controller-button events to slots in that table.
 * commit_player_assignment copies it to the committed table; Escape and finish_player_assignment
 * end a round without copying. The boolean on the getters picks the pending table (true) or the
 * committed one (false). An injected clock returning fake_now makes times and ages deterministic.
 */
#include "tivrainput/player_assignment.h"

#include "test_support.h"
#include "tivrainput/input_state.h"
#include "tivrainput/profiles.h"

#include <gtest/gtest.h>

using namespace tivrainput;
using test::VirtualController;

namespace {

// A global read by the injected clock; SetUp puts it back to 1000 because it outlives each test.
uint64_t fake_now = 1000;

class PlayerAssignmentTest : public test::SdlTest {
protected:
    void SetUp() override {
        test::SdlTest::SetUp();
        fake_now = 1000;
        set_assignment_clock([] { return fake_now; });
        // Profiles are registered so confirming can look up and create player profiles.
        register_default_profiles();
    }
};

TEST_F(PlayerAssignmentTest, KeyboardTakesOneSlot) {
    // A minimum of one means a single assigned player already satisfies the range.
    set_player_count_range(1, 4);
    start_player_assignment();
    EXPECT_TRUE(assignment_needs_players());
    EXPECT_TRUE(is_capturing_input());
    EXPECT_TRUE(is_next_player_to_assign(0));

    handle_assignment_event(test::key_down(SDL_SCANCODE_UP));
    handle_assignment_event(test::key_down(SDL_SCANCODE_LEFT));
    EXPECT_EQ(get_player_assignment_state(0, true), InputDevice::COUNT) << "arrow keys never assign";

    // Space assigns the keyboard to slot 0. The minimum is now met, so capture stops and slot 1 is
    // next.
    handle_assignment_event(test::key_down(SDL_SCANCODE_SPACE));
    EXPECT_EQ(get_player_assignment_state(0, true), InputDevice::Keyboard);
    EXPECT_FALSE(assignment_needs_players());
    EXPECT_FALSE(is_capturing_input());
    EXPECT_TRUE(is_keyboard_assigned());
    EXPECT_TRUE(is_next_player_to_assign(1));

    fake_now = 5000;
    // Age is now minus assignment time: 5000 - 1000 = 4000.
    EXPECT_EQ(get_player_assignment_age(0), 4000u);
    // Another key from the assigned keyboard refreshes slot 0's time to now instead of filling
    // slot 1.
    handle_assignment_event(test::key_down(SDL_SCANCODE_A));
    EXPECT_EQ(get_player_assignment_age(0), 0u);
    EXPECT_EQ(get_player_assignment_state(1, true), InputDevice::COUNT);
}

TEST_F(PlayerAssignmentTest, ControllersInOrderOfFirstPress) {
    VirtualController x(1, 1, "X");
    VirtualController y(2, 2, "Y");
    connect(x);
    connect(y);
    start_player_assignment();
    handle_assignment_event(test::button_down(x.instance_id(), SDL_CONTROLLER_BUTTON_A));
    fake_now = 2000;
    handle_assignment_event(test::button_down(y.instance_id(), SDL_CONTROLLER_BUTTON_B));
    fake_now = 3000;
    // x pressing again keeps slot 0 and moves its time to 3000. An unknown instance id (9999)
    // fills no slot.
    handle_assignment_event(test::button_down(x.instance_id(), SDL_CONTROLLER_BUTTON_B));
    handle_assignment_event(test::button_down(9999, SDL_CONTROLLER_BUTTON_B));

    EXPECT_EQ(get_player_assignment(0, true).controller, find_controller_state(x.instance_id()));
    EXPECT_EQ(get_player_assignment(1, true).controller, find_controller_state(y.instance_id()));
    EXPECT_EQ(get_player_assignment(0, true).time, 3000u);
    EXPECT_EQ(get_player_assignment(1, true).time, 2000u);
    EXPECT_EQ(get_player_assignment_state(0, true), InputDevice::Controller);
    EXPECT_EQ(get_player_assignment_state(2, true), InputDevice::COUNT);
    // Assignments in the pending table are invisible in the committed one until a commit.
    EXPECT_FALSE(is_player_index_valid(0, false)) << "nothing committed yet";
}

TEST_F(PlayerAssignmentTest, EscapeStopsWithoutCommitting) {
    start_player_assignment();
    add_keyboard_player();
    commit_player_assignment();
    // This event follows the first commit.
    handle_assignment_event(test::key_down(SDL_SCANCODE_Z));

    start_player_assignment();
    VirtualController pad;
    connect(pad);
    handle_assignment_event(test::button_down(pad.instance_id(), SDL_CONTROLLER_BUTTON_A));
    // Escape drops the pending controller. The committed table keeps the one keyboard player from
    // the first round, and after both rounds the modal has closed once.
    handle_assignment_event(test::key_down(SDL_SCANCODE_ESCAPE));
    EXPECT_FALSE(is_assigning_players());
    EXPECT_EQ(get_committed_player_count(), 1u);
    EXPECT_EQ(get_player_assignment_state(0, false), InputDevice::Keyboard);
    EXPECT_EQ(fake::ui().assign_modal_closes, 1);
}

TEST_F(PlayerAssignmentTest, ConfirmGivesKeyboardPlayersTheirOwnProfile) {
    VirtualController pad;
    // Multiplayer mode, with slot 1's controller profile preset to 1 so the test can check that
    // confirming leaves it alone.
    set_single_player_mode(false);
    connect(pad);
    set_player_profile(1, 1, InputDevice::Controller);
    start_player_assignment();
    handle_assignment_event(test::button_down(pad.instance_id(), SDL_CONTROLLER_BUTTON_A));
    // Return after the pad's press brings the pending count to two, with slot 1 valid.
    handle_assignment_event(test::key_down(SDL_SCANCODE_RETURN));
    commit_player_assignment();

    EXPECT_FALSE(is_assigning_players());
    EXPECT_EQ(get_committed_player_count(), 2u);
    EXPECT_TRUE(is_player_index_valid(1, false));
    EXPECT_TRUE(has_min_players_assigned());
    int32_t keyboard_profile = get_player_profile(1, InputDevice::Keyboard);
    EXPECT_EQ(get_profile_key(keyboard_profile), "keyboard_mp_player_1");
    // The new per-player keyboard profile is keyed by the player index and starts with no
    // bindings.
    EXPECT_EQ(get_profile_binding(keyboard_profile, GameInput::A, 0), InputField{}) << "created unbound";
    EXPECT_EQ(get_player_profile(1, InputDevice::Controller), 1);
    int32_t pad_profile = get_player_profile(0, InputDevice::Controller);
    EXPECT_EQ(get_profile_name(pad_profile), "Controller");

    // The next event closes the dialog and refreshes the controls page, once.
    handle_assignment_event(test::key_down(SDL_SCANCODE_A));
    // The second event must not close the dialog or refresh the page again.
    handle_assignment_event(test::key_down(SDL_SCANCODE_A));
    EXPECT_EQ(fake::ui().assign_modal_closes, 1);
    EXPECT_EQ(fake::ui().controls_page_updates, 1);
}

TEST_F(PlayerAssignmentTest, KeepPlayersLeavesTheCommittedTable) {
    start_player_assignment();
    add_keyboard_player();
    // Finishing keeps nothing from the round, yet the next event still closes the modal.
    finish_player_assignment();
    EXPECT_EQ(get_committed_player_count(), 0u);
    handle_assignment_event(test::key_down(SDL_SCANCODE_A));
    EXPECT_EQ(fake::ui().assign_modal_closes, 1);
}

TEST_F(PlayerAssignmentTest, IndexesOutOfRangeReadEmpty) {
    start_player_assignment();
    // 130 adds, but only indexes 0 to 127 are valid, so the table stops at 128 players.
    for (int i = 0; i < 130; i++) {
        add_keyboard_player();
    }
    EXPECT_TRUE(is_player_index_valid(127, true));
    EXPECT_FALSE(is_player_index_valid(128, true));
    // Out-of-range indexes, including -1, read as empty: COUNT, age 0, and an assignment with
    // keyboard false.
    EXPECT_EQ(get_player_assignment_state(200, true), InputDevice::COUNT);
    EXPECT_EQ(get_player_assignment_age(128), 0u);
    EXPECT_EQ(get_player_assignment(-1, true).keyboard, false);
}

TEST_F(PlayerAssignmentTest, ModeAndCounts) {
    EXPECT_FALSE(is_single_player_mode());
    // The default count is 4. The count follows the range's upper bound, and single-player mode
    // forces it to 1.
    EXPECT_EQ(get_player_count(), 4u);
    set_player_count_range(1, 2);
    EXPECT_EQ(get_player_count(), 2u);
    set_single_player_mode(true);
    EXPECT_EQ(get_player_count(), 1u);
}

} // namespace
