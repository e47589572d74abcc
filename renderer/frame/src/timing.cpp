/*
 * Measures time with steady_clock nanoseconds and builds profiling and precise sleeping on top of
 * it. ProfilingTimer adds up start/end intervals and writes samples into a fixed-size ring that
 * average reads. preciseSleepUntil sleeps in short steps while the remaining time exceeds a
 * per-thread estimate of how long such a sleep overruns, then spins until the target.
 */
#include "lumira/frame/timing.h"

#include <chrono>
#include <cmath>
#include <numeric>
#include <thread>

namespace Lumira {

Timestamp Timestamp::current() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return {uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())};
}

int64_t Timestamp::deltaMicroseconds() const {
    // The difference is signed, so a timestamp in the future gives a negative result; the division
    // truncates toward zero.
    return (int64_t(current().nanoseconds) - int64_t(nanoseconds)) / 1000;
}

// Derived from whole microseconds, so anything finer is lost.
double Timestamp::deltaMilliseconds() const {
    return double(deltaMicroseconds()) / 1000.0;
}

double Timestamp::deltaSeconds() const {
    return double(deltaMicroseconds()) / 1000000.0;
}

ProfilingTimer::ProfilingTimer(uint32_t historySize) : history(historySize, 0.0) {}

void ProfilingTimer::start() {
    startTime = Timestamp::current().nanoseconds;
}

double ProfilingTimer::end() {
    // Adds to accumulatedMs rather than replacing it, so several start/end pairs sum; a zero
    // startTime marks the timer as not running, which log checks.
    accumulatedMs += double(Timestamp{startTime}.deltaMicroseconds()) / 1000.0;
    startTime = 0;
    return accumulatedMs;
}

// Writes into a ring that overwrites the oldest sample: with size 3 the indices run 0, 1, 2, 0. A
// zero-sized history ignores values.
void ProfilingTimer::addValue(double milliseconds) {
    if (history.empty()) {
        return;
    }
    history[nextIndex] = milliseconds;
    nextIndex = (nextIndex + 1) % uint32_t(history.size());
}

// The first call on a stopped timer starts it first, so its sample is near zero; later calls
// record the time since the previous log.
void ProfilingTimer::log() {
    if (startTime == 0) {
        clear();
        start();
    }
    end();
    addToHistory();
    clear();
    start();
}

// Slots never written still hold 0.0 and count: size 4 holding one value of 8 averages 2.
double ProfilingTimer::average() const {
    if (history.empty()) {
        return 0.0;
    }
    return std::accumulate(history.begin(), history.end(), 0.0) / double(history.size());
}

// Welford's running mean and variance over sleeps under 2 ms; longer ones are dropped as outliers.
// The estimate is the mean plus two sample standard deviations.
void SleepEstimate::observe(double seconds) {
    if (seconds >= 0.002) {
        return;
    }
    count++;
    const double newMean = mean + (seconds - mean) / double(count);
    sumSquares += (seconds - newMean) * (seconds - mean);
    mean = newMean;
    estimate = mean + 2.0 * std::sqrt(sumSquares / double(count - 1));
}

void preciseSleepUntil(Timestamp target) {
    thread_local SleepEstimate sleepEstimate;
    // Remaining time in seconds, signed so a target already past returns at once.
    double remaining = (double(int64_t(target.nanoseconds) - int64_t(Timestamp::current().nanoseconds))) / 1e9;
    if (remaining < 0.0) {
        return;
    }
    while (remaining > sleepEstimate.estimate) {
        const Timestamp before = Timestamp::current();
        // Each step asks for 100 microseconds, and the time actually measured both shortens
        // remaining and trains the estimate.
        std::this_thread::sleep_for(std::chrono::nanoseconds(100000));
        const double observed = double(Timestamp::current().nanoseconds - before.nanoseconds) / 1e9;
        remaining -= observed;
        sleepEstimate.observe(observed);
    }
    // Spins for the last stretch, which a sleep might overshoot.
    while (Timestamp::current().nanoseconds < target.nanoseconds) {
    }
}

} // namespace Lumira
