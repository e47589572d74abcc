// Figures of the preset pass over a workload of 2,000 draw calls (50 distinct
// descriptions, 20 draw-call presets of which 10 match, cache warm) and of TMEM texel
// decoding (16-bit RGBA and 4-bit palette tiles).
#include <benchmark/benchmark.h>

#include <array>

#include "lumira/frame/draw_presets.h"
#include "lumira/inspector/texture_dump.h"

namespace {

using namespace Lumira;

// Builds callCount draw calls in one rectangle projection. Combine and tileIndex cycle through 50
// values, and tile i has hash 0x1000 + i, so hashes span 0x1000 to 0x1031.
Workload makeWorkload(uint32_t callCount) {
    Workload workload;
    workload.fbPairCount = 1;
    workload.fbPairs.resize(1);
    FramebufferPair &pair = workload.fbPairs[0];
    pair.projectionCount = 1;
    pair.projections.resize(1);
    pair.projections[0].type = ProjectionType::Rectangle;
    for (uint32_t i = 0; i < callCount; i++) {
        DrawCall call;
        call.combine = 0xFC121824'FF33FFFFull + (i % 50);
        call.otherModeHigh = 0x00100000;
        call.tileIndex = i % 50;
        call.tileCount = 1;
        pair.projections[0].drawCalls.push_back(call);
    }
    for (uint64_t i = 0; i < 50; i++) {
        workload.drawData.textureTiles.push_back({0x1000 + i});
    }
    return workload;
}

void BM_PresetPass(benchmark::State &state) {
    DrawPresets presets;
    PresetMaterial tint;
    tint.description.diffuseColorMix = {1.0f, 0.0f, 0.0f, 0.5f};
    tint.description.enabledAttributes = 1u << 16;
    presets.materials.presetMap["tint"] = tint;
    for (uint32_t i = 0; i < 20; i++) {
        PresetDrawCall preset;
        // Preset i keys on hash 0x1000 + 5i. Only i = 0 to 9 (up to 0x102D) fall among the tile
        // hashes; 0x1032 for i = 10 is already past 0x1031.
        preset.key.tmemHashes[0] = 0x1000 + i * 5;
        preset.mask.attribute = MatchAttribute::Texture;
        preset.materialPresetName = "tint";
        presets.drawCalls.presetMap["preset " + std::to_string(i)] = preset;
    }
    Workload workload = makeWorkload(uint32_t(state.range(0)));
    // One pass before timing warms the cache, so the loop measures the warm case.
    presets.apply(workload);
    for (auto _ : state) {
        presets.apply(workload);
        benchmark::DoNotOptimize(workload.fbPairs[0].projections[0].drawCalls.back().colorMix);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PresetPass)->Arg(2000);

void BM_DecodeTexels(benchmark::State &state) {
    std::array<uint8_t, 4096> tmem;
    for (size_t i = 0; i < tmem.size(); i++) {
        // A fixed byte pattern fills all 4096 bytes of TMEM, so every read is defined.
        tmem[i] = uint8_t(i * 29 + 3);
    }
    const uint32_t size = uint32_t(state.range(0));
    // Argument 2 decodes size 2, format 0 without a palette; argument 0 uses format 2 with tlut
    // 0x8000.
    const uint32_t format = size == 0 ? 2 : 0;
    const uint32_t tlut = size == 0 ? 0x8000 : 0;
    for (auto _ : state) {
        for (uint32_t y = 0; y < 32; y++) {
            for (uint32_t x = 0; x < 32; x++) {
                benchmark::DoNotOptimize(decodeTMEMTexel(x, y, size, format, 0, 64, tlut, 1, tmem));
            }
        }
    }
    // Each iteration decodes a 32 by 32 tile, which is 1024 texels.
    state.SetItemsProcessed(state.iterations() * 32 * 32);
}
BENCHMARK(BM_DecodeTexels)->Arg(2)->Arg(0);

} // namespace
