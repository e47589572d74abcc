/*
 * Checks the ring-buffer history and running average of the profiling timer, the sleep helper and
 * the estimate it learns, and how renderer thread priorities map to system levels. Each test
 * builds its own objects, so no state carries over between tests.
 */
#include <gtest/gtest.h>

#include "lumira/frame/threads.h"
#include "lumira/frame/timing.h"

namespace Lumira {
namespace {

TEST(ProfilingTimerTest, HistoryWrapsAndAverages) {
    ProfilingTimer timer(120);
    timer.log();
    EXPECT_EQ(timer.historyIndex(), 1u);
    EXPECT_LT(timer.historyData()[0], 5.0); // the first interval is close to zero
    for (int i = 1; i < 120; i++) {
        timer.log();
    }
    // With 120 slots, the 120th log wraps the write index back to slot 0.
    EXPECT_EQ(timer.historyIndex(), 0u);

    ProfilingTimer values(4);
    values.addValue(2.0);
    values.addValue(6.0);
    // Two values over four slots average (2 + 6 + 0 + 0) / 4 = 2.
    EXPECT_DOUBLE_EQ(values.average(), 2.0); // unwritten entries count as zero
    values.addValue(4.0);
    values.addValue(4.0);
    values.addValue(8.0);
    // The fifth value lands in slot 0, since 5 mod 4 leaves the index at 1.
    EXPECT_EQ(values.historyIndex(), 1u);
    EXPECT_DOUBLE_EQ(values.historyData()[0], 8.0);
    // Slot 0 now holds 8 in place of 2, so the average is (8 + 6 + 4 + 4) / 4 = 5.5.
    EXPECT_DOUBLE_EQ(values.average(), 5.5);
}

TEST(ProfilingTimerTest, AccumulatesUntilCleared) {
    ProfilingTimer timer(2);
    timer.start();
    const double first = timer.end();
    timer.start();
    // The elapsed time adds up across start/end pairs, so the second end reports at least the
    // first.
    EXPECT_GE(timer.end(), first);
    timer.clear();
    // After clear, the history gets a zero in slot 0.
    timer.addToHistory();
    EXPECT_DOUBLE_EQ(timer.historyData()[0], 0.0);
}

TEST(PreciseSleepTest, PastTargetsReturnAndFutureTargetsAreReached) {
    // Timestamp zero is already past, so the call has to return at once.
    preciseSleepUntil({0});
    // 2,000,000 ns puts the target 2 ms ahead.
    const Timestamp target{Timestamp::current().nanoseconds + 2000000};
    preciseSleepUntil(target);
    EXPECT_GE(Timestamp::current().nanoseconds, target.nanoseconds);
}

TEST(PreciseSleepTest, EstimateLearnsShortSleepsAndIgnoresPreemptions) {
    SleepEstimate estimate;
    for (int i = 0; i < 50; i++) {
        estimate.observe(0.0002);
    }
    EXPECT_NEAR(estimate.mean, 0.0002, 0.00001);
    // The estimate stays above the mean, which leaves a margin over the typical sleep.
    EXPECT_GT(estimate.estimate, estimate.mean);
    const SleepEstimate before = estimate;
    // 0.01 s is fifty times the learnt mean, so it is dropped as a preemption and changes neither
    // the count nor the estimate.
    estimate.observe(0.01);
    EXPECT_EQ(estimate.count, before.count);
    EXPECT_DOUBLE_EQ(estimate.estimate, before.estimate);
}

TEST(ThreadPriorityTest, RendererPrioritiesMapToSystemLevels) {
    EXPECT_EQ(toSystemThreadPriority(ThreadPriority::Idle), -15);
    EXPECT_EQ(toSystemThreadPriority(ThreadPriority::Lowest), -2);
    EXPECT_EQ(toSystemThreadPriority(ThreadPriority::Low), -1);
    EXPECT_EQ(toSystemThreadPriority(ThreadPriority::Normal), 0);
    EXPECT_EQ(toSystemThreadPriority(ThreadPriority::Highest), 2);
    // A value outside the enumeration maps to 0.
    EXPECT_EQ(toSystemThreadPriority(static_cast<ThreadPriority>(42)), 0);
}

} // namespace
} // namespace Lumira
