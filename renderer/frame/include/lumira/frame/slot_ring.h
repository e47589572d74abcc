// The four-slot ring between the graphics thread (producer) and one queue thread
// (consumer), with three cursors: the slot to take next, the slot being filled and the
// oldest slot that may still be in use. And the id a queue thread reports as done, which
// other threads wait for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace Lumira {

class SlotRing {
public:
    static constexpr int32_t SlotCount = 4;

    explicit SlotRing(int32_t releaseStart) { reset(releaseStart); }

    void reset(int32_t releaseStart);
    // Index of the slot the producer fills; only the producer moves it.
    int32_t writeIndex() const { return writeCursor; }
    int32_t previousWriteIndex() const { return writeCursor == 0 ? SlotCount - 1 : writeCursor - 1; }

    // Publishes the filled slot. Blocks while the next slot is still in use; returns false
    // without publishing when running clears meanwhile.
    bool publish(const std::atomic<bool> &running);
    // Consumer: the next published slot, blocking while there is none; nothing once
    // running clears.
    std::optional<int32_t> take(const std::atomic<bool> &running);
    // Consumer: whether another published slot waits after the ones taken.
    bool hasWaiting();
    // Consumer: the oldest slot in use becomes free.
    void release();
    // Producer: the consumer takes the newest published slot again.
    void rewindToLatest();
    // Wakes every waiter so that it re-checks running.
    void wake();

    int32_t readIndex();
    int32_t releaseIndex();

private:
    int32_t readCursor = 0;
    int32_t writeCursor = 0;
    int32_t releaseCursor = 0;
    std::mutex mutex;
    std::condition_variable condition;
};

class IdTracker {
public:
    void set(uint64_t id);
    uint64_t get();
    // Blocks until the id reaches at least the given one or running clears.
    void waitUntil(uint64_t id, const std::atomic<bool> &running);
    void wake();

private:
    uint64_t value = 0;
    std::mutex mutex;
    std::condition_variable condition;
};

} // namespace Lumira
