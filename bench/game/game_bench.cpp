// ns per slot-map operation, per data-API native call through its handle (registry lock,
// container lock), and MB/s of inflating a code stream.
#include "tivra/context.hpp"
#include "tivra/data_api.hpp"
#include "tivra/game_entry.hpp"
#include "tivra/host_services.hpp"
#include "tivra/slot_map.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

// The data API reports misuse through the UI; nothing here misuses it.
void tivraui::message_box(const char* message) {
    std::fprintf(stderr, "%s\n", message);
}

namespace {

// Each iteration creates 1024 entries and then erases all of them, counted as 2048 items.
void BM_SlotMapCreateErase(benchmark::State& state) {
    tivra::SlotMap<uint32_t> map;
    std::vector<uint32_t> keys(1024);
    for (auto _ : state) {
        for (uint32_t& key : keys) {
            key = map.create(1u);
        }
        for (uint32_t key : keys) {
            map.erase(key);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()) * 2);
}
BENCHMARK(BM_SlotMapCreateErase);

void BM_SlotMapFind(benchmark::State& state) {
    tivra::SlotMap<uint32_t> map;
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < 10000; i++) {
        keys.push_back(map.create(i));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[next]));
        // 7919 shares no factor with 10000, so the index visits every key once before repeating,
        // in a scattered order.
        next = (next + 7919) % keys.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlotMapFind);

void BM_ValueHashmapInsertGetThroughNatives(benchmark::State& state) {
    // Only registers are used: the out argument of get is not exercised.
    tivra_context ctx;
    tivra::reset_context(ctx);
    // Natives take their arguments in r4 to r6; create leaves the new map's handle in r2.
    tivrautil_create_u32_value_hashmap(nullptr, &ctx);
    const gpr map = ctx.r2;
    uint32_t key = 0;
    for (auto _ : state) {
        ctx.r4 = map;
        // Keys wrap at 0x1000, so after 4096 iterations inserts hit existing keys. The value is
        // the incremented key, one more than the unmasked key used.
        ctx.r5 = key++ & 0xFFF;
        ctx.r6 = key;
        tivrautil_u32_value_hashmap_insert(nullptr, &ctx);
        tivrautil_u32_value_hashmap_contains(nullptr, &ctx);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ValueHashmapInsertGetThroughNatives);

void BM_InflateCodeStream(benchmark::State& state) {
    std::vector<uint8_t> code(0xCAEA0);
    for (std::size_t i = 0; i < code.size(); i++) {
        code[i] = static_cast<uint8_t>((i * 2654435761u) >> (i % 13));
    }
    // compressBound gives the worst-case size; compress2 writes the real length back into size,
    // and the stream is trimmed to it.
    uLongf size = compressBound(static_cast<uLong>(code.size()));
    std::vector<uint8_t> stream(size);
    compress2(stream.data(), &size, code.data(), static_cast<uLong>(code.size()), Z_BEST_COMPRESSION);
    stream.resize(size);
    for (auto _ : state) {
        std::string out;
        tivra::inflate_to_string(tivra::inflate_output_limit, out, stream.data(), stream.size());
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput counts the 0xCAEA0 inflated bytes, not the compressed stream.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(code.size()));
}
BENCHMARK(BM_InflateCodeStream);

} // namespace
