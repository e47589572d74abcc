// The external road: host threads post messages on a concurrent queue, console threads
// deliver them into the game's queues at their next send, receive or idle wait.
#include "sorvane/message_queue.hpp"
#include "sorvane/threads.hpp"

#include "thread_record.hpp"

#include <atomic>
#include <concurrentqueue/blockingconcurrentqueue.h>
#include <vector>

namespace sorvane {

namespace {

constexpr size_t external_queue_capacity = 192;
// Queue address of the message that wakes a waiting console thread at shutdown.
constexpr uint32_t wake_queue = 0;

moodycamel::BlockingConcurrentQueue<QueuedMessage> external_queue(external_queue_capacity);
std::atomic<uint32_t> requeue_flags{0};

// Delivers one message; a message for a full queue is posted again when its class asks so.
// Returns false when the message is to be set aside.
bool deliver(uint8_t* rdram, const QueuedMessage& message) {
    return mesg_queue_insert(rdram, message.queue, message.message, message.jam, false) || !message.requeue;
}

bool deliver_or_stop(uint8_t* rdram, const QueuedMessage& message) {
    if (message.queue == wake_queue) {
        if (console_threads_stopping.load()) {
            throw thread_terminated();
        }
        return true;
    }
    return deliver(rdram, message);
}

} // namespace

void set_requeue_flags(const bool (&flags)[message_class_count]) {
    uint32_t bits = 0;
    for (uint32_t i = 0; i < message_class_count; i++) {
        bits |= flags[i] ? (1u << i) : 0u;
    }
    requeue_flags.store(bits);
}

void enqueue_external_message(uint32_t queue, uint32_t message, bool jam, MessageClass message_class) {
    const bool requeue = (requeue_flags.load() >> static_cast<uint32_t>(message_class)) & 1u;
    enqueue_external_message_from_host(queue, message, jam, requeue);
}

void enqueue_external_message_from_host(uint32_t queue, uint32_t message, bool jam, bool requeue) {
    external_queue.enqueue(QueuedMessage{queue, message, jam, requeue});
}

void dequeue_external_messages(uint8_t* rdram) {
    // Messages that did not fit are retried at the next drain, so a drain always ends.
    thread_local std::vector<QueuedMessage> set_aside;
    QueuedMessage message;
    while (external_queue.try_dequeue(message)) {
        if (message.queue != wake_queue && !deliver(rdram, message)) {
            set_aside.push_back(message);
        }
    }
    for (const QueuedMessage& held : set_aside) {
        external_queue.enqueue(held);
    }
    set_aside.clear();
}

void wait_for_external_message(uint8_t* rdram) {
    QueuedMessage message;
    external_queue.wait_dequeue(message);
    if (!deliver_or_stop(rdram, message)) {
        external_queue.enqueue(message);
    }
}

void wait_for_external_message_timed(uint8_t* rdram, uint32_t milliseconds) {
    QueuedMessage message;
    if (external_queue.wait_dequeue_timed(message, static_cast<int64_t>(milliseconds) * 1000) &&
        !deliver_or_stop(rdram, message)) {
        external_queue.enqueue(message);
    }
}

void run_idle_step(uint8_t* rdram) {
    wait_for_external_message(rdram);
    check_running_queue(rdram);
}

void run_idle_loop(uint8_t* rdram) {
    for (;;) {
        run_idle_step(rdram);
    }
}

void wake_external_waiters(uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        external_queue.enqueue(QueuedMessage{wake_queue, 0, false, false});
    }
}

void clear_external_messages() {
    QueuedMessage message;
    while (external_queue.try_dequeue(message)) {
    }
}

} // namespace sorvane
