// Framebuffer RAM copies: copying read-back console pixels into RDRAM on one core (bytes
// processed = RDRAM bytes written), from a word-aligned start and from halfway into a word,
// next to a memcpy of the same bytes; and a whole frame's read-back on the Vulkan device
// (conversion pass, copy into a read-back buffer, execute and wait, then the copy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "lumira/frame/rdram_transfer.h"
#include "velt/vulkan.h"

namespace {

using namespace Lumira;

constexpr uint32_t RDRAMSize = 8 * 1024 * 1024;

// The fixed seed 1 means every run and every benchmark converts the same full 32-bit pixel words.
std::vector<uint32_t> randomPixels(size_t count) {
    std::mt19937 random(1);
    std::vector<uint32_t> pixels(count);
    for (uint32_t &p : pixels) {
        p = random();
    }
    return pixels;
}

void BM_WriteConsoleWords(benchmark::State &state) {
    const auto siz = uint8_t(state.range(0));
    // Height is three quarters of width, so 320 gives 240 and 640 gives 480.
    const auto width = uint32_t(state.range(1)), height = width * 3 / 4;
    // The third argument is a byte offset past 0x100000. An offset of 2 starts halfway into a
    // 32-bit word.
    const auto address = uint32_t(0x100000 + state.range(2));
    const std::vector<uint32_t> words = randomPixels(size_t(width) * height);
    std::vector<uint8_t> rdram(RDRAMSize);
    size_t written = 0;
    for (auto _ : state) {
        // The byte rate counts what writeConsoleWords reports as written into RDRAM, not the words
        // read.
        written = writeConsoleWords(words.data(), size_t(width) * height, siz, rdram.data(), RDRAMSize, address);
        // Keeps the stores into rdram from being discarded as unused.
        benchmark::DoNotOptimize(rdram.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * written));
}
// Only siz 2 at width 320 is also run from the half-word offset.
BENCHMARK(BM_WriteConsoleWords)
    ->ArgNames({"siz", "width", "offset"})
    ->Args({2, 320, 0})
    ->Args({2, 320, 2})
    ->Args({3, 320, 0})
    ->Args({2, 640, 0})
    ->Args({3, 640, 0});

void BM_MemcpySameBytes(benchmark::State &state) {
    const auto siz = uint8_t(state.range(0));
    const auto width = uint32_t(state.range(1)), height = width * 3 / 4;
    // Uses 4 bytes per pixel for siz 3 and 2 otherwise. At 320x240 that is 153,600 or 307,200
    // bytes.
    const size_t bytes = size_t(width) * height * (siz == 3 ? 4 : 2);
    const std::vector<uint32_t> pixels = randomPixels(size_t(width) * height);
    std::vector<uint8_t> rdram(RDRAMSize);
    for (auto _ : state) {
        std::memcpy(rdram.data() + 0x100000, pixels.data(), bytes);
        benchmark::DoNotOptimize(rdram.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpySameBytes)->ArgNames({"siz", "width"})->Args({2, 320})->Args({3, 320})->Args({2, 640})->Args({3, 640});

void BM_FrameReadbackOnDevice(benchmark::State &state) {
    const auto siz = uint8_t(state.range(0));
    const auto width = uint32_t(state.range(1)), height = width * 3 / 4;
    auto renderInterface = velt::createVulkanInterface();
    // If either step fails, device stays null and the benchmark is skipped rather than aborted.
    auto device = renderInterface == nullptr ? nullptr : renderInterface->createDevice("");
    if (device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    RenderWorker worker(device.get(), "Bench", velt::RenderCommandListType::DIRECT);
    RenderTargetManager targets;
    Workload workload;
    workload.addFramebufferPair(0x100000, 0, siz, uint16_t(width), 0);
    FramebufferPair &pair = workload.currentFramebufferPair();
    // The rectangle is four times the pixel size, for example 1280x960 for 320x240.
    pair.drawColorRect = FixedRect(0, 0, int32_t(width) * 4, int32_t(height) * 4);
    {
        // Sizes the render target in its own execution scope before the loop, so creating it is
        // not timed.
        RenderWorkerExecution execution(&worker);
        targets.get({0x100000, width, siz}).resize(&worker, width, height);
    }
    std::vector<uint8_t> rdram(RDRAMSize);
    RDRAMTransfer transfer(device.get());
    size_t written = 0;
    for (auto _ : state) {
        {
            // This scope closes before transfer.write runs, so write copies a read-back whose
            // commands have already been handed to the worker.
            RenderWorkerExecution execution(&worker);
            transfer.queue(&worker, workload, targets);
        }
        written = transfer.write(rdram.data(), RDRAMSize);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * written));
    // Releases the targets while the worker and device still exist.
    targets.destroyAll();
}
// Uses real time because much of each iteration is spent waiting on the device.
BENCHMARK(BM_FrameReadbackOnDevice)->ArgNames({"siz", "width"})->Args({2, 320})->Args({3, 320})->Args({2, 640})->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
