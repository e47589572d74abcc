// Console threads: creation, the console-thread body, and handing the processor on.
#include "sorvane/error.hpp"
#include "sorvane/runtime_hooks.hpp"
#include "thread_record.hpp"

#include <stdexcept>

namespace sorvane {

namespace {

// Address of the thread record this host thread runs, or 0 on a host thread that runs no console
// thread.
thread_local uint32_t running_thread = 0;
thread_local bool game_thread_flag = false;

// Passed to set_native_thread_priority, which accepts levels 0 to 4.
constexpr uint32_t console_thread_level = 2;

uint32_t resolve(uint32_t thread) {
    return thread == 0 ? running_thread : thread;
}

// Parks after signalling initialized, so create_thread returns while the thread waits for
// start_thread. A thread that ends by returning or by destroying itself still holds the processor
// and must hand it on, or every console thread would stall.
void console_thread_body(uint8_t* rdram, uint32_t thread, uint32_t entry, uint32_t arg,
                         UltraThreadContext* context) {
    running_thread = thread;
    game_thread_flag = true;
    ThreadRecord record(rdram, thread);
    try {
        set_native_thread_name(get_game_thread_name(host_address(rdram, thread)));
        set_native_thread_priority(console_thread_level);
        context->initialized.signal();
        try {
            wait_for_resume(rdram, context);
            run_thread_function(rdram, entry, record.initial_sp(), arg);
        } catch (const thread_terminated&) {
        }
        // Ended by returning or by destroying itself: this thread still holds the processor.
        if (!context->destroyed.load() && !console_threads_stopping.load()) {
            // A later create_thread on the same record may have stored a new context, which must
            // be kept.
            if (record.context() == context) {
                record.set_context(nullptr);
            }
            run_next_thread(rdram);
        }
    } catch (const std::exception& error) {
        SORVANE_EXIT_ON_EXCEPTION(error);
    }
    // The clean-up thread joins this host thread and deletes the context, so nothing may touch it
    // after this.
    retire_console_context(context);
}

} // namespace

bool is_game_thread() {
    return game_thread_flag;
}

void set_is_game_thread(bool value) {
    game_thread_flag = value;
}

uint32_t current_thread() {
    return running_thread;
}

// The initial stack pointer sits 16 bytes below sp: 0x80200000 gives 0x801FFFF0. State 0 marks the
// thread as in no queue.
void create_thread(uint8_t* rdram, uint32_t thread, int32_t id, uint32_t entry, uint32_t arg, uint32_t sp,
                   int32_t priority) {
    ThreadRecord record(rdram, thread);
    record.set_next(0);
    record.set_queue(0);
    record.set_priority(priority);
    record.set_id(id);
    record.set_state(0);
    record.set_initial_sp(sp - 16);

    auto* context = new UltraThreadContext();
    record.set_context(context);
    context->host_thread = std::thread(console_thread_body, rdram, thread, entry, arg, context);
    // Registered before the wait so shutdown can reach it; the wait returns once the new host
    // thread is named and parked.
    register_console_context(context);
    context->initialized.wait();
}

void resume_thread(uint8_t* rdram, uint32_t thread) {
    UltraThreadContext* context = ThreadRecord(rdram, thread).context();
    // A null context belongs to a thread that was destroyed or has finished, so resuming it does
    // nothing.
    if (context != nullptr) {
        context->running.signal();
    }
}

// An empty run queue means the processor has no one to go to, an error except during shutdown.
void run_next_thread(uint8_t* rdram) {
    if (thread_queue_empty(rdram, run_queue_id)) {
        if (console_threads_stopping.load()) {
            return;
        }
        throw std::runtime_error("No threads left to run!\n");
    }
    resume_thread(rdram, thread_queue_pop(rdram, run_queue_id));
}

// During shutdown it does not wait at all; thread_terminated unwinds the game code back to
// console_thread_body.
void wait_for_resume(uint8_t* rdram, UltraThreadContext* context) {
    if (!console_threads_stopping.load()) {
        context->running.wait();
    }
    if (context->destroyed.load() || console_threads_stopping.load()) {
        throw thread_terminated();
    }
}

void yield_self(uint8_t* rdram) {
    // Read before handing on, since once another thread runs it may destroy this one and null the
    // record's context.
    UltraThreadContext* context = ThreadRecord(rdram, running_thread).context();
    run_next_thread(rdram);
    wait_for_resume(rdram, context);
}

// Only queues and marks ready; it never switches threads.
void schedule_thread(uint8_t* rdram, uint32_t thread) {
    thread_queue_insert(rdram, run_queue_id, thread);
    ThreadRecord(rdram, thread).set_state(thread_state_ready);
}

// The caller is queued as ready before the target resumes, so a later run_next_thread can hand the
// processor back to it.
void swap_to_thread(uint8_t* rdram, uint32_t thread) {
    ThreadRecord caller(rdram, running_thread);
    UltraThreadContext* context = caller.context();
    thread_queue_insert(rdram, run_queue_id, running_thread);
    caller.set_state(thread_state_ready);
    resume_thread(rdram, thread);
    wait_for_resume(rdram, context);
}

void check_running_queue(uint8_t* rdram) {
    // A host thread that runs no console thread cannot be preempted.
    if (running_thread == 0 || thread_queue_empty(rdram, run_queue_id)) {
        return;
    }
    const uint32_t first = thread_queue_peek(rdram, run_queue_id);
    // Only strictly higher priority preempts: running 10 with head 10 keeps running, head 11
    // swaps.
    if (ThreadRecord(rdram, running_thread).priority() < ThreadRecord(rdram, first).priority()) {
        swap_to_thread(rdram, thread_queue_pop(rdram, run_queue_id));
    }
}

void start_thread(uint8_t* rdram, uint32_t thread) {
    // A console thread queues the new thread and yields only if it outranks the caller.
    if (running_thread != 0) {
        schedule_thread(rdram, thread);
        check_running_queue(rdram);
        return;
    }
    // The game-start thread starts the game's first thread: it runs at once.
    ThreadRecord(rdram, thread).set_state(thread_state_ready);
    resume_thread(rdram, thread);
}

void stop_thread(uint8_t* rdram, uint32_t thread) {
    // Only the calling thread, given as 0 or its own address, is stopped: it hands the processor
    // on and waits to be resumed.
    if (thread == 0 || thread == running_thread) {
        yield_self(rdram);
    }
}

void destroy_thread(uint8_t* rdram, uint32_t thread) {
    // Destroying itself unwinds to console_thread_body, which then hands the processor on.
    if (thread == 0 || thread == running_thread) {
        throw thread_terminated();
    }
    ThreadRecord record(rdram, thread);
    // A nonzero state means the thread may sit in a queue; the record's queue field names which
    // one.
    if (record.state() != 0) {
        thread_queue_remove(rdram, record.queue(), thread);
    }
    UltraThreadContext* context = record.context();
    if (context != nullptr) {
        record.set_context(nullptr);
        // Marked destroyed before the signal, so the woken wait_for_resume throws instead of
        // running the thread.
        context->destroyed.store(true);
        context->running.signal();
    }
}

void set_thread_priority(uint8_t* rdram, uint32_t thread, int32_t priority) {
    thread = resolve(thread);
    ThreadRecord record(rdram, thread);
    if (record.priority() == priority) {
        return;
    }
    record.set_priority(priority);
    // A queued thread is taken out and put back to keep its queue in priority order; the running
    // thread sits in no queue.
    if (thread != running_thread && record.state() != 0 && record.queue() != 0) {
        const uint32_t queue = record.queue();
        thread_queue_remove(rdram, queue, thread);
        thread_queue_insert(rdram, queue, thread);
    }
    check_running_queue(rdram);
}

int32_t get_thread_priority(uint8_t* rdram, uint32_t thread) {
    return ThreadRecord(rdram, resolve(thread)).priority();
}

int32_t get_thread_id(uint8_t* rdram, uint32_t thread) {
    return ThreadRecord(rdram, resolve(thread)).id();
}

} // namespace sorvane
