/*
 * Coordinates a producer and a consumer over a ring of SlotCount slots, which must be a power of
 * two for the masks. The producer advances writeCursor with publish; the consumer takes slots at
 * readCursor and later frees them with release. publish blocks while its next slot has not been
 * released. Every wait also ends when running goes false and a wake is called.
 */
#include "lumira/frame/slot_ring.h"

namespace Lumira {

void SlotRing::reset(int32_t releaseStart) {
    std::lock_guard lock(mutex);
    readCursor = 0;
    writeCursor = 0;
    releaseCursor = releaseStart;
}

bool SlotRing::publish(const std::atomic<bool> &running) {
    // Example with 4 slots: writeCursor 3 gives next 0, which must differ from releaseCursor.
    const int32_t next = (writeCursor + 1) & (SlotCount - 1);
    std::unique_lock lock(mutex);
    // The consumer notifies on every release, so the producer sleeps instead of spinning.
    condition.wait(lock, [&] { return releaseCursor != next || !running; });
    // Still being blocked here means running went false; nothing is published.
    if (releaseCursor == next) {
        return false;
    }
    writeCursor = next;
    condition.notify_all();
    return true;
}

std::optional<int32_t> SlotRing::take(const std::atomic<bool> &running) {
    std::unique_lock lock(mutex);
    condition.wait(lock, [&] { return writeCursor != readCursor || !running; });
    // Stopping wins over waiting slots: take returns nothing once running is false.
    if (!running) {
        return std::nullopt;
    }
    const int32_t index = readCursor;
    readCursor = (index + 1) & (SlotCount - 1);
    return index;
}

bool SlotRing::hasWaiting() {
    std::lock_guard lock(mutex);
    return writeCursor != readCursor;
}

void SlotRing::release() {
    std::lock_guard lock(mutex);
    releaseCursor = (releaseCursor + 1) & (SlotCount - 1);
    condition.notify_all();
}

void SlotRing::rewindToLatest() {
    std::lock_guard lock(mutex);
    readCursor = previousWriteIndex();
    condition.notify_all();
}

void SlotRing::wake() {
    std::lock_guard lock(mutex);
    condition.notify_all();
}

int32_t SlotRing::readIndex() {
    std::lock_guard lock(mutex);
    return readCursor;
}

int32_t SlotRing::releaseIndex() {
    std::lock_guard lock(mutex);
    return releaseCursor;
}

void IdTracker::set(uint64_t id) {
    std::lock_guard lock(mutex);
    value = id;
    condition.notify_all();
}

uint64_t IdTracker::get() {
    std::lock_guard lock(mutex);
    return value;
}

void IdTracker::waitUntil(uint64_t id, const std::atomic<bool> &running) {
    std::unique_lock lock(mutex);
    condition.wait(lock, [&] { return value >= id || !running; });
}

void IdTracker::wake() {
    std::lock_guard lock(mutex);
    condition.notify_all();
}

} // namespace Lumira
