/*
 * A mutex-guarded FIFO of save messages passed from posting threads to the save thread. post
 * appends a message and wakes one waiter, wait blocks until a message exists, and wait_for gives
 * up after the timeout with no value. The wait predicates recheck emptiness, so a spurious wakeup
 * never pops from an empty deque.
 */
#include "tivra/mods/save_queue.hpp"

namespace tivra::mods {

void SaveQueue::post(ModConfigQueue message) {
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }
    // Notifying after the lock is released lets the woken thread take the mutex at once.
    ready_.notify_one();
}

ModConfigQueue SaveQueue::wait() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !messages_.empty(); });
    ModConfigQueue message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

std::optional<ModConfigQueue> SaveQueue::wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, timeout, [this] { return !messages_.empty(); })) {
        return std::nullopt;
    }
    ModConfigQueue message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

} // namespace tivra::mods
