/*
 * Tests the console timers and clock on a ManualClock, so every count, time and expiry depends
 * only on the time the test sets. TimerSet is checked on its own for its ordering and its
 * replace-on-add behaviour. The Timers fixture starts the timer thread over an emulated memory
 * block and receives its messages as a game thread, waiting for an external delivery whenever the
 * queue is empty. Teardown joins the timer thread, then resets the game-thread flag, clears held
 * messages and unsets the clock.
 */
#include "fakes/emulated_memory.hpp"
#include "fakes/manual_clock.hpp"
#include "sorvane/guest_memory.hpp"
#include "sorvane/message_queue.hpp"
#include "sorvane/threads.hpp"
#include "sorvane/timers.hpp"
#include "timer_set.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sorvane::testing {
namespace {

// ms is in nanoseconds, the unit the ManualClock uses.
constexpr int64_t ms = 1000000;
constexpr uint64_t ticks_per_ms = ticks_per_millisecond;

TEST(TimerSet, OrdersByFireTimeThenAddressAndRemovesByAddress) {
    TimerSet timers;
    timers.add(ActiveTimer{500, 0x80000200, 0, 0, 1});
    timers.add(ActiveTimer{100, 0x80000300, 0, 0, 2});
    timers.add(ActiveTimer{100, 0x80000100, 0, 0, 3});
    // Setting a timer again replaces its entry, whatever its earlier fire time.
    timers.add(ActiveTimer{50, 0x80000200, 0, 0, 4});
    // Removing 0x80000300 leaves 0x80000100 at 100 and the replaced 0x80000200 at 50. Removing an
    // address that is absent changes nothing, so entries come out 50 first, then 100.
    timers.remove(0x80000300);
    timers.remove(0x80000999);
    EXPECT_EQ(timers.take_first().message, 4u);
    EXPECT_EQ(timers.take_first().message, 3u);
    EXPECT_TRUE(timers.empty());
}

class ConsoleClock : public ::testing::Test {
protected:
    // Routes every console time function through the manual clock; teardown sets it back to null
    // before the fixture's clock is destroyed.
    void SetUp() override { set_clock(&clock_); }
    void TearDown() override { set_clock(nullptr); }
    ManualClock clock_;
};

TEST_F(ConsoleClock, CountAndTimeFollowTheClock) {
    clock_.set(1000 * ms);
    // One second is 1000 × 46,875 = 46,875,000 ticks.
    EXPECT_EQ(get_count(), 46875000u);
    clock_.set(100000 * ms);
    // 4,687,500,000 ticks wrap past 2^32.
    EXPECT_EQ(get_count(), 392532704u);
    // Called at 100,000 ms, so the time counts from here and one more millisecond reads as
    // ticks_per_ms.
    set_time(0);
    EXPECT_EQ(get_time(), 0u);
    clock_.advance(1 * ms);
    EXPECT_EQ(get_time(), ticks_per_ms);
    set_count(0);
    // The clock is now at 100,001 ms, which is 4,687,546,875 ticks cut to 32 bits. That is the
    // value the count follows with no set_count at all, so set_count(0) leaves the count
    // unchanged.
    EXPECT_EQ(get_count(), static_cast<uint32_t>(4687546875u));
    // The result minus steady_time_base is 1,000,000 ns for one millisecond of ticks.
    EXPECT_EQ(ticks_to_nanoseconds(ticks_per_ms) - static_cast<uint64_t>(steady_time_base()), 1000000u);
}

constexpr uint32_t queue = 0x80020000u;
constexpr uint32_t out = 0x80040000u;

// Timer records sit 0x20 bytes apart, so index 3 is at 0x80050060.
uint32_t timer_record(uint32_t index) {
    return 0x80050000u + index * 0x20u;
}

// The timer thread on a clock the test moves; the test thread receives as a game thread.
class Timers : public ConsoleClock {
protected:
    void SetUp() override {
        ConsoleClock::SetUp();
        const bool flags[message_class_count] = {true, true, true, false, false, false, true};
        set_requeue_flags(flags);
        set_is_game_thread(true);
        // The queue holds 16 messages, which is room for every message these tests expect.
        mesg_queue_init(rdram(), queue, 0x80030000u, 16);
        start_timer_thread(rdram());
    }
    void TearDown() override {
        join_timer_thread();
        set_is_game_thread(false);
        clear_external_messages();
        ConsoleClock::TearDown();
    }

    void set(uint32_t index, uint64_t countdown, uint64_t interval, uint32_t message) {
        EXPECT_EQ(set_timer(rdram(), timer_record(index), countdown, interval, queue, message), 0);
    }

    // Blocks until the timer thread delivered the next message.
    uint32_t next_message() {
        // Timer messages arrive from outside the queue, so an empty queue means waiting until the
        // timer thread delivers one into it.
        if (load_word(rdram(), queue + mesg_queue_field::valid_count) == 0) {
            wait_for_external_message(rdram());
        }
        EXPECT_EQ(mesg_queue_recv(rdram(), queue, out, 0), 0);
        return load_word(rdram(), out);
    }

    uint8_t* rdram() { return memory_.rdram(); }

private:
    EmulatedMemory memory_;
};

TEST_F(Timers, SetTimerWritesTheRecordAndAZeroCountdownFiresAtOnce) {
    // At 2 ms with a zero countdown, the fire time is the current time, 2 × 46,875 = 93,750 ticks.
    clock_.set(2 * ms);
    set(0, 0, 0, 42);
    EXPECT_EQ(load_native_u64(rdram(), timer_record(0) + timer_field::fire_time), 2 * ticks_per_ms);
    EXPECT_EQ(load_word(rdram(), timer_record(0) + timer_field::message), 42u);
    EXPECT_EQ(next_message(), 42u);
    set(1, ticks_per_ms, 0, 43);
    // Timer 1 was set at 2 ms with a 1 ms countdown, so moving to 7 ms makes it due.
    clock_.advance(5 * ms);
    // The one-shot timer does not come back.
    EXPECT_EQ(next_message(), 43u);
}

TEST_F(Timers, PeriodicTimersCountEachIntervalFromTheirLastExpiry) {
    set(0, ticks_per_ms, 2 * ticks_per_ms, 1);
    set(1, ticks_per_ms * 34 / 10, 0, 2);
    // Expires late, at 1.5 ms: the next expiry is 3.5 ms, after the 3.4 ms probe.
    clock_.set(15 * ms / 10);
    EXPECT_EQ(next_message(), 1u);
    // At 4 ms, timer 1 (due at 3.4 ms) and timer 0 (due at 3.5 ms) are both past, and they come
    // out in fire-time order: 2, then 1.
    clock_.set(4 * ms);
    EXPECT_EQ(next_message(), 2u);
    EXPECT_EQ(next_message(), 1u);
}

TEST_F(Timers, TimersWithEqualFireTimesExpireInAddressOrder) {
    set(3, ticks_per_ms, 0, 3);
    set(1, ticks_per_ms, 0, 1);
    set(2, ticks_per_ms, 0, 2);
    // All three are due at 1 ms. Their records at 0x80050020, 0x80050040 and 0x80050060 give 1, 2,
    // 3 in that order, though they were set as 3, 1, 2.
    clock_.set(2 * ms);
    EXPECT_EQ(next_message(), 1u);
    EXPECT_EQ(next_message(), 2u);
    EXPECT_EQ(next_message(), 3u);
}

TEST_F(Timers, StoppingOrResettingAnActiveTimerLeavesTheOthersInOrder) {
    set(0, ticks_per_ms, 0, 10);
    // Stopping returns 0, and the stopped timer's message 10 never arrives.
    EXPECT_EQ(stop_timer(timer_record(0)), 0);
    set(1, ticks_per_ms, 0, 20);
    // Re-set while active: only the new fire time and message count.
    set(1, 3 * ticks_per_ms, 0, 21);
    set(2, 2 * ticks_per_ms, 0, 30);
    set(3, 4 * ticks_per_ms, 0, 40);
    // Stopping a record that was never set also returns 0.
    EXPECT_EQ(stop_timer(timer_record(9)), 0);
    clock_.set(10 * ms);
    // At 10 ms all are due, in fire-time order: 2 ms (30), 3 ms (21), 4 ms (40). Record 1's
    // earlier message 20 is gone.
    EXPECT_EQ(next_message(), 30u);
    EXPECT_EQ(next_message(), 21u);
    EXPECT_EQ(next_message(), 40u);
}

} // namespace
} // namespace sorvane::testing
