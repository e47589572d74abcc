// Console threads on host threads. Exactly one console thread holds the processor: every
// console thread has a host thread of its own that waits on its running semaphore until it
// is handed the processor. The ready and waiting queues live in the game's own thread and
// message-queue records in the emulated memory.
#pragma once

#include "sorvane/semaphore.hpp"

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>

namespace sorvane {

// Thrown to unwind a console thread's host thread.
class thread_terminated : public std::exception {
public:
    const char* what() const noexcept override { return "console thread terminated"; }
};

// Host-side companion of one console thread.
struct UltraThreadContext {
    std::thread host_thread;
    moodycamel::LightweightSemaphore running{0};
    moodycamel::LightweightSemaphore initialized{0};
    // Set by another thread that destroyed this one while it waited; the host thread
    // then ends without touching the game's records.
    std::atomic<bool> destroyed{false};
};

// Queue id of the run queue; any other non-zero id is the console address of a head word.
inline constexpr uint32_t run_queue_id = 0xFFFFFFFFu;

// Offsets of the fields of the game's thread record.
namespace thread_field {
inline constexpr uint32_t next = 0x00;
inline constexpr uint32_t priority = 0x04;
inline constexpr uint32_t queue = 0x08;
inline constexpr uint32_t state = 0x12;
inline constexpr uint32_t id = 0x14;
inline constexpr uint32_t context = 0x20;
inline constexpr uint32_t initial_sp = 0x28;
} // namespace thread_field

void create_thread(uint8_t* rdram, uint32_t thread, int32_t id, uint32_t entry, uint32_t arg, uint32_t sp,
                   int32_t priority);
void start_thread(uint8_t* rdram, uint32_t thread);
void stop_thread(uint8_t* rdram, uint32_t thread);
void destroy_thread(uint8_t* rdram, uint32_t thread);
void set_thread_priority(uint8_t* rdram, uint32_t thread, int32_t priority);
int32_t get_thread_priority(uint8_t* rdram, uint32_t thread);
int32_t get_thread_id(uint8_t* rdram, uint32_t thread);

void yield_self(uint8_t* rdram);
void run_next_thread(uint8_t* rdram);
void wait_for_resume(uint8_t* rdram, UltraThreadContext* context);
void resume_thread(uint8_t* rdram, uint32_t thread);
void schedule_thread(uint8_t* rdram, uint32_t thread);
void swap_to_thread(uint8_t* rdram, uint32_t thread);
void check_running_queue(uint8_t* rdram);

void thread_queue_insert(uint8_t* rdram, uint32_t queue, uint32_t thread);
uint32_t thread_queue_pop(uint8_t* rdram, uint32_t queue);
bool thread_queue_remove(uint8_t* rdram, uint32_t queue, uint32_t thread);
bool thread_queue_empty(uint8_t* rdram, uint32_t queue);
uint32_t thread_queue_peek(uint8_t* rdram, uint32_t queue);

// The calling host thread's flag: set on console threads and the game-start thread.
bool is_game_thread();
void set_is_game_thread(bool value);
// Console address of the console thread the calling host thread runs, 0 on others.
uint32_t current_thread();

std::string get_game_thread_name(const void* thread_record);
void set_native_thread_name(const std::string& name);
// Validates a host thread level (0-4); the operating system's priority is left alone.
void set_native_thread_priority(uint32_t level);

void start_thread_cleanup();
void join_thread_cleanup();

// Shutdown: ends every console host thread still alive (waiting or idling), joins it and
// frees its context. Called after the clean-up thread has been joined; a console thread
// that never calls into the emulation again cannot be stopped.
void stop_console_threads();

} // namespace sorvane
