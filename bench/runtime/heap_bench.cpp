// ns per guest-heap allocation and free, on a real emulated memory: a steady mix of sizes
// the mod API hands out (strings, small records, buffers), and one allocate-free pair.
#include "platform/platform.h"
#include "tivra/heap.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

struct Memory {
    Memory() {
        rdram = static_cast<uint8_t*>(platform::reserve_memory(std::size_t{1} << 32));
        platform::commit_memory(rdram, std::size_t{512} << 20);
        tivra::init_heap(rdram, 0x81000000u);
    }
    uint8_t* rdram = nullptr;
};

Memory& memory() {
    static Memory instance;
    return instance;
}

void BM_HeapAllocFreePair(benchmark::State& state) {
    uint8_t* rdram = memory().rdram;
    for (auto _ : state) {
        void* block = tivra::alloc(rdram, 100);
        benchmark::DoNotOptimize(block);
        tivra::free(rdram, block);
    }
}
BENCHMARK(BM_HeapAllocFreePair);

// Keeps 1024 live blocks and replaces a random one per iteration.
void BM_HeapChurn(benchmark::State& state) {
    uint8_t* rdram = memory().rdram;
    std::mt19937 random(7);
    std::vector<void*> live(1024);
    for (void*& block : live) {
        block = tivra::alloc(rdram, 16 + random() % 4096);
    }
    for (auto _ : state) {
        void*& block = live[random() % live.size()];
        tivra::free(rdram, block);
        block = tivra::alloc(rdram, 16 + random() % 4096);
        benchmark::DoNotOptimize(block);
    }
    for (void* block : live) {
        tivra::free(rdram, block);
    }
}
BENCHMARK(BM_HeapChurn);

} // namespace
