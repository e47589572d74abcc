// Console threads made of hand-written functions in the translated form, run against a real
// emulated-memory block. Only one console thread runs at a time, so the trace needs no lock;
// the test reads it after the scenario signals that it finished.
#pragma once

#include "fakes/emulated_memory.hpp"
#include "fakes/fake_runtime.hpp"
#include "sorvane/message_queue.hpp"
#include "sorvane/threads.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <semaphore>
#include <string>
#include <vector>

namespace sorvane::testing {

inline std::vector<std::string> trace;
inline std::binary_semaphore scenario_done{0};

inline void note(std::string entry) {
    trace.push_back(std::move(entry));
}

// Console addresses used by the scenarios.
inline constexpr uint32_t thread_record(uint32_t index) {
    return 0x80010000u + index * 0x100u;
}
inline constexpr uint32_t queue_record(uint32_t index) {
    return 0x80020000u + index * 0x40u;
}
inline constexpr uint32_t queue_ring(uint32_t index) {
    return 0x80030000u + index * 0x100u;
}
inline constexpr uint32_t function_address(uint32_t index) {
    return 0x80100000u + index * 0x100u;
}
inline constexpr uint32_t stack_top(uint32_t index) {
    return 0x80200000u + (index + 1) * 0x1000u;
}
inline constexpr uint32_t scratch = 0x80040000u;

// Creates a console thread running the function registered under its index.
inline void create_console_thread(uint8_t* rdram, uint32_t index, int32_t priority, tivra_func_t* function,
                                  uint32_t arg = 0) {
    register_fake_function(function_address(index), function);
    create_thread(rdram, thread_record(index), static_cast<int32_t>(index), function_address(index), arg,
                  stack_top(index), priority);
}

inline void init_queue(uint8_t* rdram, uint32_t index, int32_t capacity) {
    mesg_queue_init(rdram, queue_record(index), queue_ring(index), capacity);
}

class ConsoleThreads : public ::testing::Test {
protected:
    void SetUp() override {
        install_fake_runtime();
        trace.clear();
    }

    void TearDown() override { stop_console_threads(); }

    void create(uint32_t index, int32_t priority, tivra_func_t* function, uint32_t arg = 0) {
        create_console_thread(rdram(), index, priority, function, arg);
    }

    // Runs the first thread from this host thread (the game-start thread's role) and waits
    // until the scenario signals its end.
    void run(uint32_t first) {
        start_thread(rdram(), thread_record(first));
        scenario_done.acquire();
    }

    uint8_t* rdram() const { return memory_.rdram(); }

private:
    EmulatedMemory memory_;
};

// The idle thread of every scenario: priority 0, delivers external messages forever.
inline void idle_function(uint8_t* rdram, tivra_context*) {
    run_idle_loop(rdram);
}

inline uint32_t arg0(const tivra_context* ctx) {
    return static_cast<uint32_t>(ctx->r4);
}

} // namespace sorvane::testing
