// Console-thread hand-off through the run semaphores and message throughput between two
// console threads, on real host threads. Prints its figures.
#include "fakes/emulated_memory.hpp"
#include "fakes/fake_runtime.hpp"
#include "sorvane/message_queue.hpp"
#include "sorvane/threads.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <semaphore>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t thread_a = 0x80010000u;
constexpr uint32_t thread_b = 0x80010100u;
constexpr uint32_t queue = 0x80020000u;
constexpr uint32_t ring = 0x80030000u;
constexpr uint32_t entry_a = 0x80100000u;
constexpr uint32_t entry_b = 0x80100100u;

constexpr int batches = 101;
constexpr int batch_size = 2000;

std::binary_semaphore finished{0};
std::vector<double> batch_seconds;
bool b_stops = false;

// A stops itself; B, of lower priority, starts it again and is preempted at once:
// two hand-offs per round.
void handoff_a(uint8_t* rdram, tivra_context*) {
    for (int batch = 0; batch < batches; batch++) {
        const auto start = Clock::now();
        for (int i = 0; i < batch_size; i++) {
            sorvane::stop_thread(rdram, 0);
        }
        batch_seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    b_stops = true;
    finished.release();
    sorvane::run_idle_loop(rdram);
}

void handoff_b(uint8_t* rdram, tivra_context*) {
    while (!b_stops) {
        sorvane::start_thread(rdram, thread_a);
    }
    sorvane::run_idle_loop(rdram);
}

constexpr uint32_t message_batches = 21;
constexpr uint32_t messages_per_batch = 20000;
constexpr uint32_t messages = message_batches * messages_per_batch;

void receiver(uint8_t* rdram, tivra_context*) {
    for (uint32_t batch = 0; batch < message_batches; batch++) {
        const auto start = Clock::now();
        for (uint32_t i = 0; i < messages_per_batch; i++) {
            sorvane::mesg_queue_recv(rdram, queue, 0, sorvane::mesg_block);
        }
        batch_seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    finished.release();
    sorvane::run_idle_loop(rdram);
}

void sender(uint8_t* rdram, tivra_context*) {
    for (uint32_t i = 0; i < messages; i++) {
        sorvane::mesg_queue_send(rdram, queue, i, sorvane::mesg_block);
    }
    // Hands the processor to the receiver for its last messages.
    sorvane::stop_thread(rdram, 0);
}

// Runs A and B (A first, from this host thread) until A reports, then ends both.
void run_pair(uint8_t* rdram, tivra_func_t* a, int32_t priority_a, tivra_func_t* b, int32_t priority_b) {
    sorvane::testing::register_fake_function(entry_a, a);
    sorvane::testing::register_fake_function(entry_b, b);
    sorvane::create_thread(rdram, thread_a, 1, entry_a, 0, 0x80200000u, priority_a);
    sorvane::create_thread(rdram, thread_b, 2, entry_b, 0, 0x80201000u, priority_b);
    // B waits on the run queue; A runs at once.
    sorvane::set_is_game_thread(true);
    sorvane::schedule_thread(rdram, thread_b);
    sorvane::start_thread(rdram, thread_a);
    finished.acquire();
    sorvane::stop_console_threads();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void message_throughput(uint8_t* rdram, const char* label, int32_t capacity, int32_t receiver_priority) {
    batch_seconds.clear();
    sorvane::mesg_queue_init(rdram, queue, ring, capacity);
    run_pair(rdram, receiver, receiver_priority, sender, 5);
    std::printf("%-58s %10.0f messages/s\n", label, messages_per_batch / median(batch_seconds));
    std::fflush(stdout);
}

} // namespace

int main() {
    sorvane::testing::install_fake_runtime();
    sorvane::testing::EmulatedMemory memory;
    uint8_t* rdram = memory.rdram();

    run_pair(rdram, handoff_a, 10, handoff_b, 5);
    std::printf("%-58s %10.3f us\n", "console-thread hand-off, median per switch",
                median(batch_seconds) / (2.0 * batch_size) * 1e6);
    std::fflush(stdout);

    message_throughput(rdram, "send+receive, receiver preempts on every message (ring 8)", 8, 10);
    message_throughput(rdram, "send+receive, equal priorities (ring 8)", 8, 5);
    return 0;
}
