/*
 * Tests SlotRing, a four-slot ring that a producer fills through writeIndex and publish and a
 * consumer drains through take and release, and IdTracker, whose waitUntil blocks until set
 * reaches an id. Every blocking call takes a shared running flag: clearing it and calling wake()
 * releases waiters, which then return false, nullopt or simply return. The parameterised cases
 * fill the ring until the next publish has to wait for a release.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "lumira/frame/slot_ring.h"

namespace Lumira {
namespace {

using namespace std::chrono_literals;

struct RingCase {
    // This is the ring's constructor argument; with 3, two slots can be published before a publish
    // blocks, and with 0, three.
    int32_t releaseStart;
    int32_t publishedBeforeStall; // slots the producer publishes while the consumer stalls
};

class SlotRingTest : public testing::TestWithParam<RingCase> {
protected:
    // This is the shared stop flag passed to every blocking call; a test clears it to release a
    // waiter.
    std::atomic<bool> running = true;
};

TEST_P(SlotRingTest, ProducerBlocksOnAStalledConsumerUntilASlotIsReleased) {
    SlotRing ring(GetParam().releaseStart);
    for (int32_t i = 0; i < GetParam().publishedBeforeStall; i++) {
        ASSERT_TRUE(ring.publish(running)) << i;
    }
    // The consumer takes the first slot and then stalls without releasing it.
    ASSERT_EQ(ring.take(running), 0);

    // std::launch::async runs publish on its own thread, so a 50 ms timeout shows it is still
    // blocked.
    std::future<bool> blocked = std::async(std::launch::async, [&] { return ring.publish(running); });
    EXPECT_EQ(blocked.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(ring.writeIndex(), GetParam().publishedBeforeStall);

    ring.release();
    EXPECT_TRUE(blocked.get());
    // With {3,2}, slots 0 and 1 were published and the released publish fills slot 2, giving
    // writeIndex 3; with {0,3}, (3+1) & 3 = 0.
    EXPECT_EQ(ring.writeIndex(), (GetParam().publishedBeforeStall + 1) & 3);
    // Everything published is taken in order.
    for (int32_t i = 1; i <= GetParam().publishedBeforeStall; i++) {
        // Slot 0 was taken before the stall, so the rest come out as 1 up to publishedBeforeStall,
        // masked to four slots.
        EXPECT_EQ(ring.take(running), i & 3);
    }
}

TEST_P(SlotRingTest, StoppingReleasesABlockedProducerWithoutPublishing) {
    SlotRing ring(GetParam().releaseStart);
    for (int32_t i = 0; i < GetParam().publishedBeforeStall; i++) {
        ASSERT_TRUE(ring.publish(running));
    }
    std::future<bool> blocked = std::async(std::launch::async, [&] { return ring.publish(running); });
    EXPECT_EQ(blocked.wait_for(20ms), std::future_status::timeout);
    // running is cleared before wake, so the woken producer sees the stop and returns false
    // instead of waiting again.
    running = false;
    ring.wake();
    EXPECT_FALSE(blocked.get());
    EXPECT_EQ(ring.writeIndex(), GetParam().publishedBeforeStall);
    // With running false, take returns nullopt even though published slots are still waiting.
    EXPECT_EQ(ring.take(running), std::nullopt);
}

// The workload ring lets two workloads wait while a third is filled; the present ring
// one more.
INSTANTIATE_TEST_SUITE_P(Rings, SlotRingTest, testing::Values(RingCase{3, 2}, RingCase{0, 3}));

TEST(SlotRingCursorTest, RewindAndPreviousIndex) {
    std::atomic<bool> running = true;
    SlotRing ring(3);
    // Before any publish, the previous index is 3, one behind slot 0 in the four-slot ring.
    EXPECT_EQ(ring.previousWriteIndex(), 3);
    ASSERT_TRUE(ring.publish(running));
    EXPECT_EQ(ring.previousWriteIndex(), 0);
    EXPECT_EQ(ring.take(running), 0);
    EXPECT_FALSE(ring.hasWaiting());
    // Rewinding makes the latest published slot wait again, so slot 0 is taken a second time.
    ring.rewindToLatest();
    EXPECT_TRUE(ring.hasWaiting());
    EXPECT_EQ(ring.take(running), 0);
}

TEST(IdTrackerTest, WaitsUntilTheIdIsReachedOrStopped) {
    std::atomic<bool> running = true;
    IdTracker ids;
    ids.set(5);
    ids.waitUntil(5, running); // already reached: no wait

    std::future<void> waiter = std::async(std::launch::async, [&] { ids.waitUntil(7, running); });
    EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout);
    ids.set(7);
    waiter.get();

    std::future<void> stopped = std::async(std::launch::async, [&] { ids.waitUntil(100, running); });
    running = false;
    ids.wake();
    stopped.get();
    // Once running is false, waitUntil returns at once even for an id that was never set.
    ids.waitUntil(1000, running);
}

TEST(SlotRingStressTest, ProducerAndConsumerHandOverEverySlotInOrder) {
    std::atomic<bool> running = true;
    SlotRing ring(3);
    // The producer writes a slot's value before publish and the consumer reads it after take, so
    // any value out of order shows up as a mismatch.
    int values[SlotRing::SlotCount] = {};
    constexpr int Count = 2000;
    std::thread consumer([&] {
        for (int expected = 0; expected < Count; expected++) {
            const auto index = ring.take(running);
            ASSERT_TRUE(index.has_value());
            ASSERT_EQ(values[*index], expected);
            ring.release();
        }
    });
    for (int i = 0; i < Count; i++) {
        // writeIndex is the slot the next publish hands over, so its value is written first.
        values[ring.writeIndex()] = i;
        ASSERT_TRUE(ring.publish(running));
    }
    consumer.join();
}

} // namespace
} // namespace Lumira
