// Bytes per second of BPS patching: a whole 8 MiB image copied from the source, and 8 MiB
// of target built by one target copy repeating a run of 1 or 7 bytes.
#include "tivra/mods/bps_patch.hpp"

#include <benchmark/benchmark.h>

#include <string_view>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t image_size = uint64_t{8} << 20;

// BPS number: 7 bits per byte, low bits first, with 1 subtracted after each continuing byte and
// the high bit marking the last. For example, 128 encodes as 0x00, 0x80.
void number(Bytes& out, uint64_t value) {
    for (;;) {
        uint8_t x = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            out.push_back(0x80 | x);
            return;
        }
        out.push_back(x);
        value--;
    }
}

// Magic BPS1, the source and target sizes, and a metadata length of 0.
Bytes header(uint64_t source, uint64_t target) {
    Bytes out{'B', 'P', 'S', '1'};
    number(out, source);
    number(out, target);
    number(out, 0);
    return out;
}

// Twelve zero bytes fill the three trailing 32-bit checksum fields.
void finish(Bytes& patch) { patch.insert(patch.end(), 12, 0); }

void run(benchmark::State& state, const Bytes& source, const Bytes& patch) {
    Bytes target;
    for (auto _ : state) {
        if (tivra::mods::apply_bps_patch(source, patch, target) != tivra::mods::BpsPatchResult::Good) {
            state.SkipWithError("patch refused");
            return;
        }
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image_size));
}

void SourceRead(benchmark::State& state) {
    const Bytes source(image_size, 0x5A);
    Bytes patch = header(image_size, image_size);
    // One command with action 0 in its low two bits and length minus one above them: the whole 8
    // MiB is read from the source.
    number(patch, (image_size - 1) << 2);
    finish(patch);
    run(state, source, patch);
}

void TargetCopyRun(benchmark::State& state) {
    const uint64_t period = uint64_t(state.range(0));
    Bytes patch = header(0, image_size);
    // Action 1 writes period literal bytes. Action 3 then copies the remaining 8388608 - period
    // bytes at relative offset 0, repeating that run.
    number(patch, ((period - 1) << 2) | 1);
    for (uint64_t i = 0; i < period; i++) {
        patch.push_back(uint8_t(i));
    }
    number(patch, ((image_size - period - 1) << 2) | 3);
    number(patch, 0);
    finish(patch);
    run(state, {}, patch);
}

BENCHMARK(SourceRead)->Unit(benchmark::kMillisecond);
BENCHMARK(TargetCopyRun)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
