/*
 * Supplies the clock the emulation measures time with. The built-in steady clock is the default;
 * set_clock can replace it, and a null argument puts the steady clock back. clock() returns
 * whichever clock is current, while steady_clock() always returns the built-in one.
 */
#include "sorvane/clock.hpp"

#include <chrono>
#include <thread>

namespace sorvane {

namespace {

class SteadyClock final : public Clock {
public:
    // Counts std::chrono::steady_clock ticks since the instance was built, so the first reading is
    // near zero.
    int64_t now() override { return (std::chrono::steady_clock::now() - base_).count(); }

    void sleep_for(int64_t nanoseconds) override {
        std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
    }

    bool wait_for(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, int64_t nanoseconds,
                  const std::function<bool()>& ready) override {
        return condition.wait_for(lock, std::chrono::nanoseconds(nanoseconds), ready);
    }

    int64_t base() const { return base_.time_since_epoch().count(); }

private:
    std::chrono::steady_clock::time_point base_ = std::chrono::steady_clock::now();
};

// Being a function-local static, the instance is built on its first call, even when that call
// comes from current_clock's initialiser.
SteadyClock& steady_instance() {
    static SteadyClock instance;
    return instance;
}

// Reads the time base while the program's static data is set up.
Clock* current_clock = &steady_instance();

} // namespace

Clock& steady_clock() {
    return steady_instance();
}

int64_t steady_time_base() {
    return steady_instance().base();
}

Clock& clock() {
    return *current_clock;
}

void set_clock(Clock* replacement) {
    current_clock = replacement != nullptr ? replacement : &steady_instance();
}

} // namespace sorvane
