// Slot-ring hand-off between a producer and a consumer thread, with the consumer
// releasing at once (the steady state) and the pacing sleep's overshoot past its target.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "lumira/frame/slot_ring.h"
#include "lumira/frame/timing.h"

namespace {

void BM_SlotRingHandOff(benchmark::State &state) {
    std::atomic<bool> running = true;
    Lumira::SlotRing ring(static_cast<int32_t>(state.range(0)));
    std::atomic<int64_t> consumed = 0;
    std::thread consumer([&] {
        while (ring.take(running)) {
            ring.release();
            consumed++;
        }
    });
    int64_t published = 0;
    for (auto _ : state) {
        ring.publish(running);
        published++;
    }
    while (consumed < published) {
        std::this_thread::yield();
    }
    running = false;
    ring.wake();
    consumer.join();
    state.SetItemsProcessed(published);
}
// Release cursors of the workload ring (3) and of the present ring (0).
BENCHMARK(BM_SlotRingHandOff)->Arg(3)->Arg(0)->UseRealTime();

void BM_PreciseSleepOvershoot(benchmark::State &state) {
    const uint64_t interval = uint64_t(state.range(0)) * 1000;
    double overshoot = 0.0;
    for (auto _ : state) {
        const Lumira::Timestamp target{Lumira::Timestamp::current().nanoseconds + interval};
        Lumira::preciseSleepUntil(target);
        overshoot += double(Lumira::Timestamp::current().nanoseconds - target.nanoseconds);
    }
    state.counters["overshoot_us"] = overshoot / double(state.iterations()) / 1000.0;
}
// Interval in microseconds: a 60 Hz and a 144 Hz frame.
BENCHMARK(BM_PreciseSleepOvershoot)->Arg(16667)->Arg(6944)->Iterations(60)->UseRealTime();

} // namespace
