// Texture memory on one core: decoding a full tile of each format into RGBA8 (bytes
// processed = decoded RGBA8 bytes; "tmem_bytes" = texel bytes read), next to a memcpy of
// the same RGBA8 bytes as the ceiling, plus the tile hash, a 4 KB tile load, and the
// texture cache's upload rate on the Vulkan device (decode, staging copy, GPU copy, wait).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "lumira/texcache/texture_cache.h"
#include "lumira/tmem/decode.h"
#include "lumira/tmem/hash.h"
#include "lumira/tmem/loads.h"
#include "velt/vulkan.h"

namespace {

using namespace Lumira;

struct Format {
    // fmt and siz are copied straight into the tile descriptor; width and height are in texels.
    uint8_t fmt, siz;
    uint32_t tlut;
    uint32_t width, height;
};

TMEM randomTMEM() {
    // A fixed seed gives every benchmark, and every upload, identical TMEM contents.
    std::mt19937 random(1);
    TMEM tmem;
    for (uint8_t &byte : tmem) {
        byte = uint8_t(random());
    }
    return tmem;
}

TileDescriptor tileFor(const Format &f) {
    TileDescriptor tile;
    tile.fmt = f.fmt;
    tile.siz = f.siz;
    // 4 << siz gives 4, 8, 16 or 32 bits per texel, but fmt 0 with siz 3 is counted at 16 for the
    // line width.
    const uint32_t bits = (f.fmt == 0 && f.siz == 3) ? 16 : (4u << f.siz);
    // Line width is in 64-bit units. A 32-wide RGBA16 tile gives 32 * 16 / 64 = 8.
    tile.line = uint16_t(f.width * bits / 64);
    return tile;
}

void decode(benchmark::State &state, Format f) {
    const TMEM tmem = randomTMEM();
    const TileDescriptor tile = tileFor(f);
    // Declared outside the loop so every iteration decodes into the same vector.
    std::vector<uint32_t> out;
    for (auto _ : state) {
        decodeTMEMTile(tmem, tile, f.width, f.height, f.tlut, out);
        benchmark::DoNotOptimize(out.data());
    }
    // This uses 4 << siz without the RGBA32 exception, so RGBA32 counts 32 bits per texel here.
    const uint32_t texelBits = 4u << f.siz;
    state.SetBytesProcessed(int64_t(state.iterations()) * f.width * f.height * 4);
    // The counter is a rate: the per-iteration value times iterations, divided by time. For CI4 at
    // 64 x 64 that is 64 * 64 * 4 / 8 = 2,048 bytes per iteration.
    state.counters["tmem_bytes"] = benchmark::Counter(double(f.width * f.height * texelBits / 8),
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

void copyOutput(benchmark::State &state) {
    // 2,048 words, or 8,192 bytes, equal to the RGBA8 output of a 2,048-texel tile such as RGBA16
    // at 32 x 64.
    std::vector<uint32_t> in(64 * 32, 0x12345678), out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size() * 4);
        benchmark::DoNotOptimize(out.data());
        // ClobberMemory stops the compiler from dropping the copy as a dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()) * 4);
}

void hashTile(benchmark::State &state, uint32_t tlut) {
    const TMEM tmem = randomTMEM();
    // A nonzero tlut hashes a 64 x 32 CI8 tile; zero hashes a 32 x 64 RGBA16 tile.
    const Format f = tlut ? Format{2, 1, tlut, 64, 32} : Format{0, 2, 0, 32, 64};
    const TileDescriptor tile = tileFor(f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(hashTMEM(tmem, tile, uint16_t(f.width), uint16_t(f.height), f.tlut));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2048);
}

void loadTile(benchmark::State &state) {
    std::vector<uint8_t> rdram(1 << 16, 0x5A);
    LoadOperation load;
    load.kind = LoadKind::Tile;
    load.textureImage = {0x1000, 0, 2, 32};
    load.tile = tileFor({0, 2, 0, 32, 64});
    // Lower-right coordinates are shifted left by 2, so 31 and 63 mark the last texel. That makes
    // a 32 x 64 RGBA16 tile, or 4,096 bytes.
    load.tile.lrs = 31 << 2;
    load.tile.lrt = 63 << 2;
    TMEM tmem{};
    for (auto _ : state) {
        // The 64 KiB of RDRAM is filled with one byte, so every load copies the same data.
        applyLoad(load, {rdram.data(), uint32_t(rdram.size())}, tmem);
        benchmark::DoNotOptimize(tmem.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
}

// Batches of 64 distinct 32 x 32 RGBA16 tiles per frame.
void textureUploads(benchmark::State &state) {
    auto renderInterface = velt::createVulkanInterface();
    auto device = renderInterface ? renderInterface->createDevice("") : nullptr;
    if (device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    auto queue = device->createCommandQueue(velt::RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    auto fence = device->createCommandFence();
    TextureCache cache(device.get());
    std::vector<TextureUpload> uploads(64);
    for (size_t i = 0; i < uploads.size(); i++) {
        // All 64 uploads share the same TMEM contents; only their hashes tell them apart.
        uploads[i].tmem = randomTMEM();
        uploads[i].tile = tileFor({0, 2, 0, 32, 32});
        uploads[i].width = 32;
        uploads[i].height = 32;
    }
    uint64_t frame = 0;
    uint64_t hash = 1;
    for (auto _ : state) {
        frame++;
        for (TextureUpload &upload : uploads) {
            // Hashes keep rising across iterations and never repeat, so every upload is new to the
            // cache.
            upload.hash = hash++;
        }
        list->begin();
        cache.uploadTextures(*list, uploads, frame);
        list->end();
        queue->executeCommandList(list.get(), fence.get());
        // Waiting on the fence puts GPU completion inside the timed iteration and happens before
        // eviction.
        queue->waitForCommandFence(fence.get());
        // Both calls receive a frame number 200 ahead of the one just uploaded.
        cache.evict(frame + 200);
        cache.frameCompleted(frame + 200);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(uploads.size()));
    // Each 32 x 32 tile counts as 32 * 32 * 4 = 4,096 decoded RGBA8 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(uploads.size()) * 32 * 32 * 4);
}

// Every format at the largest tile its half of TMEM holds.
BENCHMARK_CAPTURE(decode, RGBA16, Format{0, 2, 0, 32, 64});
BENCHMARK_CAPTURE(decode, RGBA32, Format{0, 3, 0, 32, 64});
// CI4 at 64 x 64 with 4 bits and CI8 at 64 x 32 with 8 bits each come to 2,048 texel bytes, half
// the 4,096 of RGBA16 at 32 x 64.
BENCHMARK_CAPTURE(decode, CI4, Format{2, 0, 0x8000, 64, 64});
BENCHMARK_CAPTURE(decode, CI8, Format{2, 1, 0x8000, 64, 32});
BENCHMARK_CAPTURE(decode, IA4, Format{3, 0, 0, 128, 64});
BENCHMARK_CAPTURE(decode, IA8, Format{3, 1, 0, 64, 64});
BENCHMARK_CAPTURE(decode, IA16, Format{3, 2, 0, 32, 64});
BENCHMARK_CAPTURE(decode, I4, Format{4, 0, 0, 128, 64});
BENCHMARK_CAPTURE(decode, I8, Format{4, 1, 0, 64, 64});
BENCHMARK(copyOutput);
BENCHMARK_CAPTURE(hashTile, RGBA16, 0u);
BENCHMARK_CAPTURE(hashTile, CI8, 0x8000u);
BENCHMARK(loadTile);
BENCHMARK(textureUploads)->Unit(benchmark::kMillisecond);

} // namespace
