// Priority-ordered thread queues linked through the game's thread records. The run queue's
// head is a host variable; every other queue's head is a word in the emulated memory.
#include "thread_record.hpp"

namespace sorvane {

namespace {

// Touched only by the console thread that holds the processor.
uint32_t run_queue_head = 0;

// run_queue_id selects the host variable; any other queue value is the emulated-memory address of
// a head word.
uint32_t head(uint8_t* rdram, uint32_t queue) {
    return queue == run_queue_id ? run_queue_head : load_word(rdram, queue);
}

void set_head(uint8_t* rdram, uint32_t queue, uint32_t thread) {
    if (queue == run_queue_id) {
        run_queue_head = thread;
    } else {
        store_word(rdram, queue, thread);
    }
}

} // namespace

// The walk passes every thread of higher priority, so the new one lands after equals of its
// priority, first in first out: inserting 5 into 10, 5, 0 gives 10, 5, 5, 0. The queue is stored
// in the record so remove can find it later.
void thread_queue_insert(uint8_t* rdram, uint32_t queue, uint32_t thread) {
    ThreadRecord inserted(rdram, thread);
    const int32_t priority = inserted.priority();
    uint32_t previous = 0;
    uint32_t current = head(rdram, queue);
    while (current != 0 && ThreadRecord(rdram, current).priority() > priority) {
        previous = current;
        current = ThreadRecord(rdram, current).next();
    }
    inserted.set_next(current);
    if (previous == 0) {
        set_head(rdram, queue, thread);
    } else {
        ThreadRecord(rdram, previous).set_next(thread);
    }
    inserted.set_queue(queue);
}

// Callers check thread_queue_empty first, as wake_first and run_next_thread do; the popped
// thread's queue field is cleared to show it is in none.
uint32_t thread_queue_pop(uint8_t* rdram, uint32_t queue) {
    const uint32_t thread = head(rdram, queue);
    ThreadRecord popped(rdram, thread);
    set_head(rdram, queue, popped.next());
    popped.set_queue(0);
    return thread;
}

// A queue of 0 means the thread is in no queue; returns false when the thread is not found in the
// list.
bool thread_queue_remove(uint8_t* rdram, uint32_t queue, uint32_t thread) {
    if (queue == 0) {
        return false;
    }
    uint32_t previous = 0;
    uint32_t current = head(rdram, queue);
    while (current != 0 && current != thread) {
        previous = current;
        current = ThreadRecord(rdram, current).next();
    }
    if (current == 0) {
        return false;
    }
    ThreadRecord removed(rdram, thread);
    if (previous == 0) {
        set_head(rdram, queue, removed.next());
    } else {
        ThreadRecord(rdram, previous).set_next(removed.next());
    }
    removed.set_queue(0);
    return true;
}

bool thread_queue_empty(uint8_t* rdram, uint32_t queue) {
    return head(rdram, queue) == 0;
}

uint32_t thread_queue_peek(uint8_t* rdram, uint32_t queue) {
    return head(rdram, queue);
}

} // namespace sorvane
