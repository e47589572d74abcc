// Send, jam and receive on the game's own message-queue records.
#include "sorvane/message_queue.hpp"

#include "sorvane/guest_memory.hpp"
#include "sorvane/threads.hpp"

namespace sorvane {

namespace {

// A view over one game message-queue record in emulated memory: every accessor reads or writes the
// field on each call and keeps no copy, so values stay current after this thread has waited and
// others changed the record.
class QueueRecord {
public:
    QueueRecord(uint8_t* rdram, uint32_t address) : rdram_(rdram), address_(address) {}

    int32_t valid_count() const { return field(mesg_queue_field::valid_count); }
    int32_t first() const { return field(mesg_queue_field::first); }
    int32_t capacity() const { return field(mesg_queue_field::capacity); }
    void set_valid_count(int32_t value) { set_field(mesg_queue_field::valid_count, value); }
    void set_first(int32_t value) { set_field(mesg_queue_field::first, value); }
    // Uses >= rather than ==, so a record whose count has reached or passed its capacity counts as
    // full.
    bool full() const { return valid_count() >= capacity(); }
    bool empty() const { return valid_count() == 0; }
    // The message array's address is read from the record, and each slot is one 4-byte word: array
    // at 0x80100000, index 3 gives 0x8010000C.
    uint32_t slot_address(int32_t index) const {
        return load_word(rdram_, address_ + mesg_queue_field::messages) + static_cast<uint32_t>(index) * 4u;
    }
    uint32_t receive_waiters() const { return address_ + mesg_queue_field::receive_waiters; }
    uint32_t send_waiters() const { return address_ + mesg_queue_field::send_waiters; }

private:
    int32_t field(uint32_t offset) const { return static_cast<int32_t>(load_word(rdram_, address_ + offset)); }
    void set_field(uint32_t offset, int32_t value) {
        store_word(rdram_, address_ + offset, static_cast<uint32_t>(value));
    }

    uint8_t* rdram_;
    uint32_t address_;
};

// Parks the calling console thread in a waiting list until it is handed the processor again.
// A host thread that runs no console thread cannot wait.
bool wait_in(uint8_t* rdram, uint32_t waiters) {
    if (current_thread() == 0) {
        return false;
    }
    // Waiters are kept in priority order; returning true means this thread was scheduled back, not
    // that the queue changed, so callers check the record again.
    thread_queue_insert(rdram, waiters, current_thread());
    yield_self(rdram);
    return true;
}

// Only moves the head waiter, the highest priority, to the run queue; whether it runs now is left
// to the caller's check_running_queue.
void wake_first(uint8_t* rdram, uint32_t waiters) {
    if (!thread_queue_empty(rdram, waiters)) {
        schedule_thread(rdram, thread_queue_pop(rdram, waiters));
    }
}

// A host thread running no game code gets 0 straight away, though the message reaches the queue
// only at a console thread's next drain, with requeue off. A game thread first delivers pending
// external messages so they land ahead of its own.
int32_t send(uint8_t* rdram, uint32_t queue, uint32_t message, int32_t block_flag, bool jam) {
    if (!is_game_thread()) {
        enqueue_external_message_from_host(queue, message, jam, false);
        return 0;
    }
    dequeue_external_messages(rdram);
    const bool inserted = mesg_queue_insert(rdram, queue, message, jam, block_flag == mesg_block);
    check_running_queue(rdram);
    return inserted ? 0 : -1;
}

} // namespace

// messages is the address of the slot array and capacity its slot count; both waiting lists start
// empty.
void mesg_queue_init(uint8_t* rdram, uint32_t queue, uint32_t messages, int32_t capacity) {
    store_word(rdram, queue + mesg_queue_field::receive_waiters, 0);
    store_word(rdram, queue + mesg_queue_field::send_waiters, 0);
    store_word(rdram, queue + mesg_queue_field::valid_count, 0);
    store_word(rdram, queue + mesg_queue_field::first, 0);
    store_word(rdram, queue + mesg_queue_field::capacity, static_cast<uint32_t>(capacity));
    store_word(rdram, queue + mesg_queue_field::messages, messages);
}

bool mesg_queue_insert(uint8_t* rdram, uint32_t queue, uint32_t message, bool jam, bool block) {
    QueueRecord record(rdram, queue);
    // A loop, not a single check: another sender woken at the same time may fill the freed slot
    // first.
    while (record.full()) {
        if (!block || !wait_in(rdram, record.send_waiters())) {
            return false;
        }
    }
    const int32_t capacity = record.capacity();
    if (jam) {
        // Jam writes in front of the oldest message: first 0, capacity 8 gives slot 7, which
        // becomes the new first.
        const int32_t first = (record.first() + capacity - 1) % capacity;
        record.set_first(first);
        store_word(rdram, record.slot_address(first), message);
    } else {
        // Appends after the last message: first 6, three valid, capacity 8 gives slot (6+3)%8 = 1.
        store_word(rdram, record.slot_address((record.first() + record.valid_count()) % capacity), message);
    }
    record.set_valid_count(record.valid_count() + 1);
    wake_first(rdram, record.receive_waiters());
    return true;
}

bool mesg_queue_remove(uint8_t* rdram, uint32_t queue, uint32_t out_address, bool block) {
    QueueRecord record(rdram, queue);
    while (record.empty()) {
        if (!block || !wait_in(rdram, record.receive_waiters())) {
            return false;
        }
    }
    // An out_address of 0 drops the message without storing it.
    if (out_address != 0) {
        store_word(rdram, out_address, load_word(rdram, record.slot_address(record.first())));
    }
    // The oldest slot is freed circularly: first 7 with capacity 8 moves to 0.
    record.set_first((record.first() + 1) % record.capacity());
    record.set_valid_count(record.valid_count() - 1);
    wake_first(rdram, record.send_waiters());
    return true;
}

int32_t mesg_queue_send(uint8_t* rdram, uint32_t queue, uint32_t message, int32_t block_flag) {
    return send(rdram, queue, message, block_flag, false);
}

int32_t mesg_queue_jam(uint8_t* rdram, uint32_t queue, uint32_t message, int32_t block_flag) {
    return send(rdram, queue, message, block_flag, true);
}

// Delivering external messages first lets a message posted by a host thread be received here; the
// later check lets a woken sender of higher priority take the processor.
int32_t mesg_queue_recv(uint8_t* rdram, uint32_t queue, uint32_t out_address, int32_t block_flag) {
    dequeue_external_messages(rdram);
    const bool removed = mesg_queue_remove(rdram, queue, out_address, block_flag == mesg_block);
    check_running_queue(rdram);
    return removed ? 0 : -1;
}

} // namespace sorvane
