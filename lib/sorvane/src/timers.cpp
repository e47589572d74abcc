// The console clock and the "Timer Thread", which posts each due timer's message.
#include "sorvane/timers.hpp"

#include "blocking_fifo.hpp"
#include "sorvane/clock.hpp"
#include "guarded_thread.hpp"
#include "sorvane/guest_memory.hpp"
#include "sorvane/message_queue.hpp"
#include "sorvane/threads.hpp"
#include "timer_set.hpp"

#include <atomic>
#include <thread>

namespace sorvane {

namespace {

constexpr uint32_t timer_thread_level = 3;
// A timer less than 1000 ns from its fire time counts as due. The wait then becomes 0, so pop_for
// only picks up an action that is already waiting.
constexpr int64_t shortest_wait_ns = 1000;
constexpr int64_t nanoseconds_per_millisecond = 1000000;

// Ticks subtracted from the running tick count to give the game's time. set_time picks the value
// so that get_time returns the value just set.
std::atomic<uint64_t> time_offset{0};
// Carries the game-side calls (set_timer, stop_timer, join_timer_thread) to the timer thread,
// which alone owns the TimerSet inside timer_thread_loop.
BlockingFifo<TimerAction> timer_actions;
std::thread timer_thread;

uint64_t current_ticks() {
    return nanoseconds_to_ticks(static_cast<uint64_t>(clock().now()));
}

// Goes through whole microseconds: ticks * 1000 / ticks_per_millisecond, rounded down, then times
// 1000. For example, exactly ticks_per_millisecond ticks gives 1000 µs and so 1,000,000 ns.
int64_t ticks_to_ns_since_base(uint64_t ticks) {
    return static_cast<int64_t>((ticks * 1000 / ticks_per_millisecond) * 1000);
}

// Returns false for the stop action.
bool apply_action(TimerSet& timers, const TimerAction& action) {
    if (const auto* add = std::get_if<AddTimerAction>(&action)) {
        timers.add(add->timer);
    } else if (const auto* remove = std::get_if<RemoveTimerAction>(&action)) {
        timers.remove(remove->timer);
    } else {
        return false;
    }
    return true;
}

void expire(TimerSet& timers, ActiveTimer timer) {
    if (timer.interval != 0) {
        // Counted from the moment of expiry, so a late expiry delays the later ones.
        ActiveTimer next = timer;
        next.fire_time = current_ticks() + timer.interval;
        timers.add(next);
    }
    enqueue_external_message(timer.queue, timer.message, false, MessageClass::Timer);
}

// Each pass applies every waiting action and blocks while no timer is active. It then takes the
// earliest timer and waits for its fire time or the next action, whichever comes first.
void timer_thread_loop() {
    set_native_thread_name("Timer Thread");
    set_native_thread_priority(timer_thread_level);
    TimerSet timers;
    for (;;) {
        while (auto action = timer_actions.try_pop()) {
            if (!apply_action(timers, *action)) {
                return;
            }
        }
        // A loop rather than one pop, since a remove action can leave the set still empty.
        while (timers.empty()) {
            if (!apply_action(timers, timer_actions.pop())) {
                return;
            }
        }
        // The timer leaves the set for the wait, and on every path afterwards it either goes back
        // in or expires.
        const ActiveTimer first = timers.take_first();
        // Negative once the fire time has passed; both sides are nanoseconds since the time base.
        const int64_t remaining = ticks_to_ns_since_base(first.fire_time) - clock().now();
        // Whole milliseconds, rounded down, so a timer may expire up to 1 ms early. Even a
        // due timer first takes an action that is already waiting, so a stop posted before
        // the expiry is handled always wins.
        const int64_t wait = remaining < shortest_wait_ns
                                 ? 0
                                 : remaining / nanoseconds_per_millisecond * nanoseconds_per_millisecond;
        if (auto action = timer_actions.pop_for(clock(), wait)) {
            // Put back before the action is applied, so a remove or a replacing add for this same
            // record finds it.
            timers.add(first);
            if (!apply_action(timers, *action)) {
                return;
            }
            continue;
        }
        expire(timers, first);
    }
}

} // namespace

int64_t time_since_start() {
    return clock().now();
}

uint64_t nanoseconds_to_ticks(uint64_t nanoseconds) {
    return (nanoseconds / 1000) * ticks_per_millisecond / 1000;
}

uint64_t ticks_to_nanoseconds(uint64_t ticks) {
    return static_cast<uint64_t>(ticks_to_ns_since_base(ticks) + steady_time_base());
}

// Only the low 32 bits of the tick count, so this wraps while get_time keeps counting.
uint32_t get_count() {
    return static_cast<uint32_t>(current_ticks());
}

// Unsigned wrap-around keeps this exact even when set_time asked for more ticks than have passed.
// At 100 ticks, set_time(150) stores 2^64 - 50, and at 110 ticks this returns 160.
uint64_t get_time() {
    return current_ticks() - time_offset.load(std::memory_order_relaxed);
}

void set_count(uint32_t) {}

void set_time(uint64_t time) {
    time_offset.store(current_ticks() - time, std::memory_order_relaxed);
}

int32_t set_timer(uint8_t* rdram, uint32_t timer, uint64_t countdown, uint64_t interval, uint32_t queue,
                  uint32_t message) {
    // A countdown of 0 uses the interval for the first expiry too. With both 0, the timer fires at
    // once and only once, as expire reschedules only a nonzero interval.
    const uint64_t fire_time = current_ticks() + (countdown != 0 ? countdown : interval);
    // The record gets the same values for the game to read, while the timer thread works from its
    // own copy in the action.
    store_native_u64(rdram, timer + timer_field::fire_time, fire_time);
    store_native_u64(rdram, timer + timer_field::interval, interval);
    store_word(rdram, timer + timer_field::queue, queue);
    store_word(rdram, timer + timer_field::message, message);
    timer_actions.push(AddTimerAction{ActiveTimer{fire_time, timer, interval, queue, message}});
    return 0;
}

int32_t stop_timer(uint32_t timer) {
    // Returns before the timer thread applies the removal.
    timer_actions.push(RemoveTimerAction{timer});
    return 0;
}

void start_timer_thread(uint8_t*) {
    timer_thread = start_guarded_thread(timer_thread_loop);
}

void join_timer_thread() {
    // Without a started thread, or after an earlier join, this does nothing. Otherwise the stop
    // action makes timer_thread_loop return so the join can finish.
    if (timer_thread.joinable()) {
        timer_actions.push(StopTimerThreadAction{});
        timer_thread.join();
    }
}

void sleep_milliseconds(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace sorvane
