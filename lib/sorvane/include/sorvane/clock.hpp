// The monotonic time base of the OS emulation, replaceable so that tests drive time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace sorvane {

class Clock {
public:
    virtual ~Clock() = default;
    // Nanoseconds since the time base.
    virtual int64_t now() = 0;
    virtual void sleep_for(int64_t nanoseconds) = 0;
    // Waits on the condition variable until ready() holds or the time passed; returns ready().
    virtual bool wait_for(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                          int64_t nanoseconds, const std::function<bool()>& ready) = 0;
};

// The host's steady clock, with its time base read when the program's static data is set up.
Clock& steady_clock();
// The host steady clock's reading at the time base, in nanoseconds.
int64_t steady_time_base();

// The clock every timing operation uses; the steady clock unless replaced. Replace it only
// while no emulation thread runs.
Clock& clock();
void set_clock(Clock* clock);

} // namespace sorvane
