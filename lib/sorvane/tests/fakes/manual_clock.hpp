// A clock that moves only when the test advances it. Waits poll it, so their outcome
// depends on the clock's time alone, never on real time.
#pragma once

#include "sorvane/clock.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace sorvane::testing {

class ManualClock final : public Clock {
public:
    int64_t now() override { return now_.load(); }

    void advance(int64_t nanoseconds) { now_.fetch_add(nanoseconds); }
    void set(int64_t nanoseconds) { now_.store(nanoseconds); }
    // From now on every wait and sleep returns at once, so threads can notice their end.
    void release() { released_.store(true); }

    void sleep_for(int64_t nanoseconds) override {
        const int64_t end = now() + nanoseconds;
        while (now() < end && !released_.load()) {
            std::this_thread::sleep_for(poll_interval);
        }
    }

    bool wait_for(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, int64_t nanoseconds,
                  const std::function<bool()>& ready) override {
        const int64_t end = now() + nanoseconds;
        while (!ready()) {
            if (now() >= end || released_.load()) {
                return false;
            }
            condition.wait_for(lock, poll_interval);
        }
        return true;
    }

private:
    static constexpr std::chrono::microseconds poll_interval{200};
    std::atomic<int64_t> now_{0};
    std::atomic<bool> released_{false};
};

} // namespace sorvane::testing
