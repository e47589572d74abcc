// Message queues on the game's own queue records, and the external road by which host
// threads that run no console thread deliver messages into the game.
#pragma once

#include <cstdint>

namespace sorvane {

// Offsets of the fields of the game's message-queue record.
namespace mesg_queue_field {
inline constexpr uint32_t receive_waiters = 0x00;
inline constexpr uint32_t send_waiters = 0x04;
inline constexpr uint32_t valid_count = 0x08;
inline constexpr uint32_t first = 0x0C;
inline constexpr uint32_t capacity = 0x10;
inline constexpr uint32_t messages = 0x14;
} // namespace mesg_queue_field

// Who posts an external message; picks whether a message for a full queue waits for a
// later delivery or is dropped.
enum class MessageClass : uint32_t {
    Timer = 0,
    SpTask = 1,
    Controller = 2,
    Audio = 3,
    Vi = 4,
    CartridgeDma = 5,
    GfxDone = 6,
};
inline constexpr uint32_t message_class_count = 7;

struct QueuedMessage {
    uint32_t queue;
    uint32_t message;
    bool jam;
    bool requeue;
};

inline constexpr int32_t mesg_block = 1;

// Writes an empty queue record with the given ring.
void mesg_queue_init(uint8_t* rdram, uint32_t queue, uint32_t messages, int32_t capacity);

// 0 when delivered or received, -1 when the queue is full (empty) and the call does not block.
int32_t mesg_queue_send(uint8_t* rdram, uint32_t queue, uint32_t message, int32_t block_flag);
int32_t mesg_queue_jam(uint8_t* rdram, uint32_t queue, uint32_t message, int32_t block_flag);
int32_t mesg_queue_recv(uint8_t* rdram, uint32_t queue, uint32_t out_address, int32_t block_flag);

bool mesg_queue_insert(uint8_t* rdram, uint32_t queue, uint32_t message, bool jam, bool block);
bool mesg_queue_remove(uint8_t* rdram, uint32_t queue, uint32_t out_address, bool block);

// One flag per message class, class 0 first; all false until set.
void set_requeue_flags(const bool (&flags)[message_class_count]);

void enqueue_external_message(uint32_t queue, uint32_t message, bool jam, MessageClass message_class);
void enqueue_external_message_from_host(uint32_t queue, uint32_t message, bool jam, bool requeue);
void dequeue_external_messages(uint8_t* rdram);
void wait_for_external_message(uint8_t* rdram);
void wait_for_external_message_timed(uint8_t* rdram, uint32_t milliseconds);

// The game's idle loop: delivers external messages and hands the processor to whatever
// they made ready.
[[noreturn]] void run_idle_loop(uint8_t* rdram);
void run_idle_step(uint8_t* rdram);

// Wakes a console thread blocked on the external queue so that it notices the shutdown.
void wake_external_waiters(uint32_t count);
// Drops every message not yet delivered; once the console threads have ended, none ever will be.
void clear_external_messages();

} // namespace sorvane
