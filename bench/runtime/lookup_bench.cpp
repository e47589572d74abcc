// ns per get_function call over a table the size of the game's (1,417 listed functions
// plus patch and mod entries), looked up in a random order so caches see real traffic.
#include "tivra.h"
#include "tivra/overlays.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

TIVRA_FUNC void bench_native(uint8_t*, tivra_context*) {}

std::vector<uint32_t> fill_lookup(std::size_t count) {
    tivra::overlays::init_overlays();
    std::vector<uint32_t> addresses;
    std::mt19937 random(42);
    uint32_t address = 0x80200000;
    for (std::size_t i = 0; i < count; ++i) {
        address += 4 * (1 + random() % 64); // function sizes vary
        tivra::overlays::add_loaded_function(address, bench_native);
        addresses.push_back(address);
    }
    std::shuffle(addresses.begin(), addresses.end(), random);
    return addresses;
}

void BM_get_function(benchmark::State& state) {
    const std::vector<uint32_t> addresses = fill_lookup(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(get_function(static_cast<int32_t>(addresses[i])));
        i = i + 1 == addresses.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_get_function)->Arg(1500)->Arg(20000);

// The standard node-based map on the same addresses, for comparison.
void BM_unordered_map_baseline(benchmark::State& state) {
    const std::vector<uint32_t> addresses = fill_lookup(static_cast<std::size_t>(state.range(0)));
    std::unordered_map<uint32_t, tivra_func_t*> map;
    for (uint32_t address : addresses) {
        map.emplace(address, bench_native);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(addresses[i])->second);
        i = i + 1 == addresses.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_unordered_map_baseline)->Arg(1500)->Arg(20000);

} // namespace
