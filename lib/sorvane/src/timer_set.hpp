// The active timers of the timer thread. Each entry keeps its own copy of the timer's fire
// time, queue and message, so the game rewriting a record never disturbs the order.
#pragma once

#include <cstdint>
#include <set>
#include <variant>

namespace sorvane {

struct ActiveTimer {
    uint64_t fire_time; // ticks since the time base
    uint32_t timer;     // console address of the game's record
    uint64_t interval;
    uint32_t queue;
    uint32_t message;

    bool operator<(const ActiveTimer& other) const {
        return fire_time != other.fire_time ? fire_time < other.fire_time : timer < other.timer;
    }
};

struct AddTimerAction {
    ActiveTimer timer;
};
struct RemoveTimerAction {
    uint32_t timer;
};
struct StopTimerThreadAction {};
using TimerAction = std::variant<AddTimerAction, RemoveTimerAction, StopTimerThreadAction>;

class TimerSet {
public:
    // Setting a timer that is still active replaces it.
    void add(const ActiveTimer& timer) {
        remove(timer.timer);
        timers_.insert(timer);
    }

    void remove(uint32_t timer) {
        std::erase_if(timers_, [timer](const ActiveTimer& active) { return active.timer == timer; });
    }

    bool empty() const { return timers_.empty(); }

    ActiveTimer take_first() { return timers_.extract(timers_.begin()).value(); }

private:
    std::set<ActiveTimer> timers_;
};

} // namespace sorvane
