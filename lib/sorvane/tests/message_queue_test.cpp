/*
 * Tests the console message queues by calling the queue functions directly on an emulated memory
 * block, from a test thread marked as a game thread. The tests check ring order and wrap-around,
 * and that non-blocking send, jam and receive return -1 when the queue is full or empty. They also
 * check that jam puts a message at the front, and that sends from host threads are held outside
 * the queue until the next receive drains them. The last checks cover which message classes
 * survive a full queue and what one idle step delivers.
 */
#include "fakes/emulated_memory.hpp"
#include "sorvane/guest_memory.hpp"
#include "sorvane/message_queue.hpp"
#include "sorvane/threads.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace sorvane::testing {
namespace {

// The queue record, its ring storage and the receive target are separate console addresses in the
// block; untouched marks a receive that wrote nothing.
constexpr uint32_t queue = 0x80020000u;
constexpr uint32_t ring = 0x80030000u;
constexpr uint32_t out = 0x80040000u;
constexpr uint32_t untouched = 0xDEADBEEFu;

// Queue calls made as the game-start thread does: a game thread that runs no console thread,
// so nothing blocks and nothing is preempted.
class MessageQueues : public ::testing::Test {
protected:
    // Marks this thread as a game thread so the calls act on the queue here. Presetting the out
    // word lets a failed receive be told apart from a real message.
    void SetUp() override {
        set_is_game_thread(true);
        store_word(rdram(), out, untouched);
    }
    // Resets the flag so it does not carry over to later tests on this thread.
    void TearDown() override { set_is_game_thread(false); }

    void init(int32_t capacity) { mesg_queue_init(rdram(), queue, ring, capacity); }
    int32_t recv() { return mesg_queue_recv(rdram(), queue, out, 0); }
    uint32_t received() { return load_word(rdram(), out); }
    int32_t valid_count() { return static_cast<int32_t>(load_word(rdram(), queue + mesg_queue_field::valid_count)); }

    std::vector<uint32_t> receive_all() {
        std::vector<uint32_t> messages;
        // Stops at the first -1, which comes once the ring is empty.
        while (recv() == 0) {
            messages.push_back(received());
        }
        return messages;
    }

    uint8_t* rdram() { return memory_.rdram(); }

private:
    EmulatedMemory memory_;
};

TEST_F(MessageQueues, RingKeepsOrderAndFullOrEmptyNonBlockingCallsFail) {
    init(3);
    EXPECT_EQ(recv(), -1);
    EXPECT_EQ(received(), untouched);
    for (uint32_t message : {1u, 2u, 3u}) {
        EXPECT_EQ(mesg_queue_send(rdram(), queue, message, 0), 0);
    }
    EXPECT_EQ(mesg_queue_send(rdram(), queue, 4, 0), -1);
    EXPECT_EQ(mesg_queue_jam(rdram(), queue, 4, 0), -1);
    EXPECT_EQ(valid_count(), 3);
    EXPECT_EQ(recv(), 0);
    EXPECT_EQ(received(), 1u);
    // The ring wraps: the next message goes into slot 0.
    EXPECT_EQ(mesg_queue_send(rdram(), queue, 5, 0), 0);
    // After one receive, first has moved to slot 1 and two messages are held, so the new message
    // lands at (1 + 2) mod 3 = 0, the ring's first word.
    EXPECT_EQ(load_word(rdram(), ring), 5u);
    EXPECT_THAT(receive_all(), ::testing::ElementsAre(2u, 3u, 5u));
}

TEST_F(MessageQueues, JamAtFirstIndexZeroUsesTheLastSlotAndBecomesOldest) {
    init(4);
    mesg_queue_send(rdram(), queue, 10, 0);
    // With first at 0, jam steps back to (0 - 1 + 4) mod 4 = 3. The message is stored at ring +
    // 12, first becomes 3, and 20 comes out ahead of 10.
    EXPECT_EQ(mesg_queue_jam(rdram(), queue, 20, 0), 0);
    EXPECT_EQ(load_word(rdram(), ring + 3 * 4), 20u);
    EXPECT_EQ(load_word(rdram(), queue + mesg_queue_field::first), 3u);
    EXPECT_THAT(receive_all(), ::testing::ElementsAre(20u, 10u));
}

TEST_F(MessageQueues, ReceiveWithoutOutAddressConsumesTheMessage) {
    init(2);
    mesg_queue_send(rdram(), queue, 10, 0);
    mesg_queue_send(rdram(), queue, 11, 0);
    // Out address 0 means nothing is written: the out word keeps its preset value, but the front
    // message is still removed.
    EXPECT_EQ(mesg_queue_recv(rdram(), queue, 0, 0), 0);
    EXPECT_EQ(received(), untouched);
    EXPECT_THAT(receive_all(), ::testing::ElementsAre(11u));
}

TEST_F(MessageQueues, HostThreadSendsArriveInPostingOrderAtTheNextReceive) {
    init(8);
    std::thread host([] {
        for (uint32_t message = 1; message <= 5; message++) {
            // Null memory is passed because a host thread's send is held outside console memory;
            // even with mesg_block it returns 0.
            EXPECT_EQ(mesg_queue_send(nullptr, queue, message, mesg_block), 0);
        }
        mesg_queue_jam(nullptr, queue, 99, 0);
    });
    host.join();
    // The host sends are still held outside the queue. The first receive drains them, and the jam
    // lands in front of the earlier sends.
    EXPECT_EQ(valid_count(), 0);
    EXPECT_THAT(receive_all(), ::testing::ElementsAre(99u, 1u, 2u, 3u, 4u, 5u));
}

TEST_F(MessageQueues, FullQueueKeepsRequeuedClassesAndDropsTheOthers) {
    // The flags choose which classes are kept when their queue is full; by the expectation below,
    // SpTask and GfxDone are kept, and Vi and Audio are not.
    const bool flags[message_class_count] = {true, true, true, false, false, false, true};
    set_requeue_flags(flags);
    // Capacity 1 with one message sent, so the drain finds the queue full.
    init(1);
    mesg_queue_send(rdram(), queue, 1, 0);
    enqueue_external_message(queue, 40, false, MessageClass::Vi);
    enqueue_external_message(queue, 10, false, MessageClass::SpTask);
    enqueue_external_message(queue, 30, false, MessageClass::Audio);
    enqueue_external_message(queue, 60, false, MessageClass::GfxDone);
    // The drain at this receive finds the queue full: VI and audio are lost, SP and
    // graphics-done wait for a later drain, in order.
    EXPECT_THAT(receive_all(), ::testing::ElementsAre(1u, 10u, 60u));
}

TEST_F(MessageQueues, IdleStepDeliversOneWaitingMessage) {
    init(2);
    enqueue_external_message_from_host(queue, 7, false, false);
    // One idle step moves the single waiting message into the queue.
    run_idle_step(rdram());
    EXPECT_EQ(valid_count(), 1);
    // Nothing more is waiting, so this timed wait adds nothing and the count stays at 1.
    wait_for_external_message_timed(rdram(), 1);
    EXPECT_EQ(valid_count(), 1);
}

} // namespace
} // namespace sorvane::testing
