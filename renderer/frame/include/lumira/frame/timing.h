// Monotonic time stamps, profiling timers with a history ring, and a sleep that meets
// frame-pacing deadlines more closely than the system sleep alone.
#pragma once

#include <cstdint>
#include <vector>

namespace Lumira {

struct Timestamp {
    uint64_t nanoseconds = 0;

    static Timestamp current();
    int64_t deltaMicroseconds() const;
    double deltaMilliseconds() const;
    double deltaSeconds() const;
};

class ProfilingTimer {
public:
    explicit ProfilingTimer(uint32_t historySize);

    void start();
    // Adds the time since start to the accumulation and returns the accumulation.
    double end();
    void clear() { accumulatedMs = 0.0; }
    void addToHistory() { addValue(accumulatedMs); }
    void addValue(double milliseconds);
    // Records the interval since the previous call.
    void log();

    uint32_t historyIndex() const { return nextIndex; }
    uint32_t historySize() const { return uint32_t(history.size()); }
    const double *historyData() const { return history.data(); }
    double average() const;

private:
    std::vector<double> history;
    uint32_t nextIndex = 0;
    double accumulatedMs = 0.0;
    uint64_t startTime = 0; // 0: not started
};

// The learned cost of one short system sleep of the calling thread.
struct SleepEstimate {
    double estimate = 0.0001;
    double mean = 0.0001;
    double sumSquares = 0.0;
    uint64_t count = 1;

    // Folds one observed sleep (seconds) into the estimate; long sleeps (2 ms or more)
    // are preemptions, not the sleep's cost, and are ignored.
    void observe(double seconds);
};

// Sleeps in short steps while the learned cost of a step still fits, then spins to the
// target. Returns at once for a target in the past.
void preciseSleepUntil(Timestamp target);

} // namespace Lumira
