// Field access to the game's thread records and the thread queues linked through them.
#pragma once

#include "sorvane/guest_memory.hpp"
#include "sorvane/threads.hpp"

#include <atomic>

namespace sorvane {

class ThreadRecord {
public:
    ThreadRecord(uint8_t* rdram, uint32_t address) : rdram_(rdram), address_(address) {}

    uint32_t address() const { return address_; }
    uint32_t next() const { return load_word(rdram_, address_ + thread_field::next); }
    void set_next(uint32_t value) { store_word(rdram_, address_ + thread_field::next, value); }
    int32_t priority() const { return static_cast<int32_t>(load_word(rdram_, address_ + thread_field::priority)); }
    void set_priority(int32_t value) {
        store_word(rdram_, address_ + thread_field::priority, static_cast<uint32_t>(value));
    }
    uint32_t queue() const { return load_word(rdram_, address_ + thread_field::queue); }
    void set_queue(uint32_t value) { store_word(rdram_, address_ + thread_field::queue, value); }
    uint16_t state() const { return load_half(rdram_, address_ + thread_field::state); }
    void set_state(uint16_t value) { store_half(rdram_, address_ + thread_field::state, value); }
    int32_t id() const { return static_cast<int32_t>(load_word(rdram_, address_ + thread_field::id)); }
    void set_id(int32_t value) { store_word(rdram_, address_ + thread_field::id, static_cast<uint32_t>(value)); }
    UltraThreadContext* context() const {
        return reinterpret_cast<UltraThreadContext*>(load_native_u64(rdram_, address_ + thread_field::context));
    }
    void set_context(UltraThreadContext* value) {
        store_native_u64(rdram_, address_ + thread_field::context, reinterpret_cast<uint64_t>(value));
    }
    uint32_t initial_sp() const { return load_word(rdram_, address_ + thread_field::initial_sp); }
    void set_initial_sp(uint32_t value) { store_word(rdram_, address_ + thread_field::initial_sp, value); }

private:
    uint8_t* rdram_;
    uint32_t address_;
};

inline constexpr uint16_t thread_state_ready = 1;

// Set while the emulation shuts down: every console thread that waits or would wait ends.
extern std::atomic<bool> console_threads_stopping;

// Live console-thread contexts, so that shutdown can reach every one of them.
void register_console_context(UltraThreadContext* context);
// A finishing console thread hands its context to the clean-up thread as its last act.
void retire_console_context(UltraThreadContext* context);

} // namespace sorvane
