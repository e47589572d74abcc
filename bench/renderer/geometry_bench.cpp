// Geometry figures: vertices per second through loading and transform on the CPU side, for
// a list that loads 16,000 vertices in batches of 32 under one perspective transform, with
// and without triangles over them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_microcode.h"
#include "lumira/displaylist/interpreter.h"
#include "lumira/displaylist/state.h"

namespace {

using namespace Lumira;
using namespace Lumira::bench;

constexpr uint32_t RDRAMSize = 8 * 1024 * 1024;
constexpr uint32_t MatrixAddress = 0x8000;
constexpr uint32_t VertexAddress = 0x9000;
constexpr uint32_t ListAddress = 0x10000;
constexpr uint32_t Batches = 500;
constexpr uint32_t BatchSize = 32;

// Copying through memcpy stores the word in host byte order at any alignment.
void put(std::vector<uint8_t> &rdram, uint32_t address, uint32_t word) {
    std::memcpy(&rdram[address], &word, 4);
}

// Fixed-point words of a matrix with these whole-number elements.
void writeMatrix(std::vector<uint8_t> &rdram, uint32_t address, const int16_t (&m)[16]) {
    // The first 32 bytes pack two elements per word, with element 2i in the upper half. The next
    // 32 bytes are zeroed. For example, -300 is stored as 0xFED4.
    for (uint32_t i = 0; i < 8; i++) {
        put(rdram, address + i * 4, (uint32_t(uint16_t(m[2 * i])) << 16) | uint16_t(m[2 * i + 1]));
        put(rdram, address + 32 + i * 4, 0);
    }
}

uint32_t writeScene(std::vector<uint8_t> &rdram, bool triangles) {
    writeMatrix(rdram, MatrixAddress, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, -1, 0, 0, -4, 0});
    writeMatrix(rdram, MatrixAddress + 64, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -300, 1});
    put(rdram, MatrixAddress + 128, (640u << 16) | 480u);
    put(rdram, MatrixAddress + 132, 1022u << 16);
    put(rdram, MatrixAddress + 136, (640u << 16) | 480u);
    put(rdram, MatrixAddress + 140, 1022u << 16);
    // One batch of 32 vertices, 16 bytes each, is loaded by all 500 load commands. Vertex 3 gets x
    // = 21 - 100 = -79 and y = 39 - 100 = -61, and z = i - 16 falls in -16..15.
    for (uint32_t i = 0; i < BatchSize; i++) {
        const auto x = uint16_t(int16_t(i * 7 % 200) - 100), y = uint16_t(int16_t(i * 13 % 200) - 100);
        put(rdram, VertexAddress + i * 16, (uint32_t(x) << 16) | y);
        put(rdram, VertexAddress + i * 16 + 4, uint32_t(uint16_t(int16_t(i) - 16)) << 16);
        put(rdram, VertexAddress + i * 16 + 8, (i << 21) | (i << 5));
        put(rdram, VertexAddress + i * 16 + 12, 0xFF8040FFu);
    }
    uint32_t at = ListAddress;
    const auto add = [&](uint32_t w0, uint32_t w1) {
        put(rdram, at, w0);
        put(rdram, at + 4, w1);
        at += 8;
    };
    add(0xFF000000u | (2u << 19) | 319u, 0x100000);
    add(0xED000000u, (1280u << 12) | 960u);
    add(0xDC080008u, MatrixAddress + 128);
    add(0xDA380007u, MatrixAddress);
    add(0xDA380003u, MatrixAddress + 64);
    for (uint32_t b = 0; b < Batches; b++) {
        // Puts BatchSize at bit 12 and twice BatchSize in the low byte, so 32 gives 0x01020040.
        // Changing BatchSize keeps both fields consistent.
        add(0x01000000u | (BatchSize << 12) | (BatchSize * 2), VertexAddress);
        // Each 0x06 command names six vertices with doubled indices. The condition t + 5 < 32
        // admits t = 0 through 24, which is five commands per batch, so vertices 30 and 31 are
        // loaded but never drawn.
        for (uint32_t t = 0; triangles && t + 5 < BatchSize; t += 6) {
            add(0x06000000u | (t * 2 << 16) | ((t + 1) * 2 << 8) | ((t + 2) * 2),
                ((t + 3) * 2 << 16) | ((t + 4) * 2 << 8) | ((t + 5) * 2));
        }
    }
    add(0xE9000000u, 0);
    add(0xDF000000u, 0);
    // Returns the end address of the list, which runScene ignores.
    return at;
}

void runScene(benchmark::State &state, bool triangles) {
    std::vector<uint8_t> rdram(RDRAMSize);
    Interpreter interpreter(prepareMicrocode(rdram));
    writeScene(rdram, triangles);
    uint32_t mi = 0;
    State listState(rdram.data(), RDRAMSize, &mi, [] {});
    DiscardingOutput output;
    output.workload.reset();
    listState.setup(&output, &interpreter);
    for (auto _ : state) {
        // Resetting the RSP and reloading the microcode makes every iteration interpret the list
        // from the same starting state.
        listState.rsp.reset();
        interpreter.loadUCodeGBI(TextAddress, DataAddress, true);
        interpreter.processDisplayLists(ListAddress);
    }
    // Items are vertices: 500 x 32 = 16,000 per iteration. The triangle case counts the same
    // number, and its triangles are not counted.
    state.SetItemsProcessed(int64_t(state.iterations()) * Batches * BatchSize);
    // Marked as a rate, so the library divides this total by elapsed time.
    state.counters["vertices/s"] =
        benchmark::Counter(double(state.iterations()) * Batches * BatchSize, benchmark::Counter::kIsRate);
}

void BM_LoadAndTransformVertices(benchmark::State &state) {
    runScene(state, false);
}

void BM_LoadVerticesAndDrawTriangles(benchmark::State &state) {
    runScene(state, true);
}

BENCHMARK(BM_LoadAndTransformVertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadVerticesAndDrawTriangles)->Unit(benchmark::kMicrosecond);

} // namespace
