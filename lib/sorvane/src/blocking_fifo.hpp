// A blocking first-in first-out queue that keeps one total order across all producers, for
// the hand-overs whose order matters (graphics actions, RSP tasks, timer actions).
#pragma once

#include "sorvane/clock.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace sorvane {

template <typename T>
class BlockingFifo {
public:
    void push(T value) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(value));
        }
        available_.notify_one();
    }

    T pop() {
        std::unique_lock lock(mutex_);
        available_.wait(lock, [this] { return !items_.empty(); });
        return take();
    }

    std::optional<T> try_pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
            return std::nullopt;
        }
        return take();
    }

    // Waits at most the given time, measured on the given clock.
    std::optional<T> pop_for(Clock& clock, int64_t nanoseconds) {
        std::unique_lock lock(mutex_);
        if (items_.empty() &&
            !clock.wait_for(lock, available_, nanoseconds, [this] { return !items_.empty(); })) {
            return std::nullopt;
        }
        return take();
    }

private:
    T take() {
        T value = std::move(items_.front());
        items_.pop_front();
        return value;
    }

    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<T> items_;
};

} // namespace sorvane
