// The clean-up thread joins finished console threads and frees their contexts; shutdown
// ends and joins whatever console threads remain.
#include "guarded_thread.hpp"
#include "sorvane/message_queue.hpp"
#include "sorvane/runtime_hooks.hpp"
#include "thread_record.hpp"

#include <algorithm>
#include <concurrentqueue/blockingconcurrentqueue.h>
#include <mutex>
#include <vector>

namespace sorvane {

// Set during the whole of stop_console_threads and cleared at its end, so a later start of the
// emulation begins without it.
std::atomic<bool> console_threads_stopping{false};

namespace {

// The loop checks exit_requested at least every 10 ms even when no context finishes.
constexpr int64_t cleanup_wait_microseconds = 10000;

moodycamel::BlockingConcurrentQueue<UltraThreadContext*> finished_contexts;
std::thread cleanup_thread;

std::mutex live_mutex;
std::vector<UltraThreadContext*> live_contexts;

// Joining first ensures the host thread no longer touches the context before it leaves the live
// list and is deleted; create_thread registers every context, so find locates it.
void free_context(UltraThreadContext* context) {
    context->host_thread.join();
    {
        std::lock_guard lock(live_mutex);
        live_contexts.erase(std::find(live_contexts.begin(), live_contexts.end(), context));
    }
    delete context;
}

// Contexts still queued once exit is requested stay in the live list and are freed by
// stop_console_threads.
void thread_cleanup_loop() {
    set_native_thread_name("Cleanup Thread");
    UltraThreadContext* context = nullptr;
    while (!exit_requested()) {
        if (finished_contexts.wait_dequeue_timed(context, cleanup_wait_microseconds)) {
            free_context(context);
        }
    }
}

} // namespace

void register_console_context(UltraThreadContext* context) {
    std::lock_guard lock(live_mutex);
    live_contexts.push_back(context);
}

void retire_console_context(UltraThreadContext* context) {
    finished_contexts.enqueue(context);
}

void start_thread_cleanup() {
    cleanup_thread = start_guarded_thread(thread_cleanup_loop);
}

void join_thread_cleanup() {
    if (cleanup_thread.joinable()) {
        cleanup_thread.join();
    }
}

// Sets the flag, signals each live context so blocked wait_for_resume calls throw, posts one wake
// message per context for threads waiting on the external queue, then joins and deletes. Retired
// contexts were freed through the live list, so the finished queue is only drained.
void stop_console_threads() {
    console_threads_stopping.store(true);
    std::vector<UltraThreadContext*> remaining;
    {
        std::lock_guard lock(live_mutex);
        remaining = live_contexts;
    }
    for (UltraThreadContext* context : remaining) {
        context->running.signal();
    }
    wake_external_waiters(static_cast<uint32_t>(remaining.size()));
    for (UltraThreadContext* context : remaining) {
        free_context(context);
    }
    UltraThreadContext* retired = nullptr;
    while (finished_contexts.try_dequeue(retired)) {
    }
    clear_external_messages();
    console_threads_stopping.store(false);
}

} // namespace sorvane
