// Throughput of cartridge reads into the emulated memory: the boot segment and the game's
// asset transfers go through this copy.
#include "platform/platform.h"
#include "tivra/cartridge.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

uint8_t* emulated_memory() {
    static uint8_t* rdram = [] {
        auto* base = static_cast<uint8_t*>(platform::reserve_memory(std::size_t{1} << 32));
        platform::commit_memory(base, std::size_t{512} << 20);
        std::vector<uint8_t> image(8 << 20);
        for (size_t i = 0; i < image.size(); i++) {
            image[i] = static_cast<uint8_t>(i * 31);
        }
        tivra::set_rom_contents(std::move(image));
        return base;
    }();
    return rdram;
}

// Argument: 0 for an aligned destination, 1 for an odd one.
void BM_RomRead64KiB(benchmark::State& state) {
    uint8_t* rdram = emulated_memory();
    const uint32_t destination = 0x80100000u + static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        tivra::do_rom_read(rdram, destination, 0x10001000u, 0x10000);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 0x10000);
}
BENCHMARK(BM_RomRead64KiB)->Arg(0)->Arg(1);

} // namespace
