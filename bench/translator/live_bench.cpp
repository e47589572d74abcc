// Translation speed of the live and C text generators over the differential fixtures, and
// the fixtures' run time through the live path against the C text path.
#include "fixture_harness.hpp"

#include <N64Tivra/translate.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fixture_harness::Harness;
using fixture_harness::Path;

// Builds the shared harness on the first call from FIXTURE_BINARY and FIXTURE_SYMBOLS. main's
// live_succeeded check makes that first call, so loading and translating happen before any
// benchmark is timed.
Harness& harness() {
    static Harness instance(FIXTURE_BINARY, FIXTURE_SYMBOLS);
    return instance;
}

// Counts each word of each function as one instruction. It is recomputed on every set_rate call,
// outside the timed loops.
double instruction_count() {
    double count = 0;
    for (const N64Tivra::FunctionInfo& func : harness().context().functions) {
        count += static_cast<double>(func.words.size());
    }
    return count;
}

void set_rate(benchmark::State& state) {
    // kIsRate divides the value by elapsed seconds, so the result is instructions per millisecond.
    // For example, 10,000 words over 50 iterations in 0.5 s gives 10,000 × 50 / 1000 = 500, and
    // 500 / 0.5 = 1000 per ms.
    state.counters["instructions_per_ms"] = benchmark::Counter(
        instruction_count() * static_cast<double>(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}

void BM_LiveTranslation(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration regenerates the live output for all fixtures. Passing code_length to
        // DoNotOptimize keeps the call from being dropped.
        N64Tivra::LiveGeneratorOutput output = harness().generate_live();
        benchmark::DoNotOptimize(output.code_length);
    }
    set_rate(state);
}

void BM_CTextTranslation(benchmark::State& state) {
    const N64Tivra::SymbolContext& context = harness().context();
    for (auto _ : state) {
        // A fresh stream per iteration stops the text from growing across iterations. tellp is the
        // value kept alive.
        std::ostringstream text;
        for (size_t i = 0; i < context.functions.size(); i++) {
            N64Tivra::translate_function(context, i, text, nullptr, false);
        }
        benchmark::DoNotOptimize(text.tellp());
    }
    set_rate(state);
}

void BM_Run(benchmark::State& state, size_t fixture, Path path) {
    const fixture_harness::Fixture& f = fixture_harness::fixtures()[fixture];
    // One full run with make_inputs(1) comes before the loop. Only run_only, which takes no
    // inputs, is timed.
    harness().run(path, f, fixture_harness::make_inputs(1));
    for (auto _ : state) {
        harness().run_only(path, f);
    }
}

// The best of several timed batches, in nanoseconds per run.
double time_runs(size_t fixture, Path path) {
    const fixture_harness::Fixture& f = fixture_harness::fixtures()[fixture];
    harness().run(path, f, fixture_harness::make_inputs(1));
    // Seven batches of 20,000 runs each. Taking the minimum discards batches slowed by outside
    // interference.
    constexpr int batch = 20000;
    double best = 1e300;
    for (int repeat = 0; repeat < 7; repeat++) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; i++) {
            harness().run_only(path, f);
        }
        std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        // Per-run time of this batch. For example, 3,000,000 ns over 20,000 runs is 150 ns.
        best = std::min(best, elapsed.count() / batch);
    }
    return best;
}

void print_ratios() {
    std::printf("\nRun time of the fixtures, live path against C text path (best of 7 batches):\n");
    std::printf("%-16s %12s %12s %8s\n", "fixture", "C text ns", "live ns", "ratio");
    double product = 1;
    size_t count = fixture_harness::fixtures().size();
    for (size_t i = 0; i < count; i++) {
        double c_text = time_runs(i, Path::CText);
        double live = time_runs(i, Path::Live);
        // The geometric mean of the ratios is the product raised to 1/count. For example, ratios
        // 0.5 and 2.0 give product 1 and mean 1.00.
        product *= live / c_text;
        std::printf("%-16s %12.1f %12.1f %8.2f\n", fixture_harness::fixtures()[i].name, c_text, live, live / c_text);
    }
    std::printf("%-16s %34.2f\n", "geometric mean", std::pow(product, 1.0 / static_cast<double>(count)));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Exits with status 1 before registering anything if the live translation of the fixtures did
    // not succeed.
    if (!harness().live_succeeded()) {
        std::fprintf(stderr, "the fixtures could not be loaded or translated\n");
        return 1;
    }
    benchmark::RegisterBenchmark("LiveTranslation", BM_LiveTranslation);
    benchmark::RegisterBenchmark("CTextTranslation", BM_CTextTranslation);
    for (size_t i = 0; i < fixture_harness::fixtures().size(); i++) {
        std::string name = fixture_harness::fixtures()[i].name;
        // Registers two benchmarks per fixture, named like Run/CText/<name> and Run/Live/<name>.
        // The index and path are forwarded to BM_Run as its extra arguments.
        benchmark::RegisterBenchmark(("Run/CText/" + name).c_str(), BM_Run, i, Path::CText);
        benchmark::RegisterBenchmark(("Run/Live/" + name).c_str(), BM_Run, i, Path::Live);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after the benchmark library finishes, with its own timing loop. That adds 2 × 7 ×
    // 20,000 runs per fixture.
    print_ratios();
    return 0;
}
