// Run-time shader figures: writing one specialised raster pipeline's modules with the SPIR-V
// specialiser, parsing the raster programs once per set-up, compiling one generated raster
// program with the run-time compiler, and making one specialised pipeline on the Vulkan
// device (lavapipe) from specialised modules or from the uber programs with the words as the
// driver's specialisation constants.
#include <benchmark/benchmark.h>

#include <vector>

#include "lumira/shaders/raster_shader_cache.h"
#include "lumira/shaders/raster_shader_text.h"
#include "lumira/shaders/raster_specialisers.h"
#include "velt/vulkan/vulkan_device.h"

namespace {

using namespace Lumira;

// A textured, shaded, fogged two-cycle key that blends with memory.
ShaderDescription benchKey() {
    ShaderDescription key;
    key.ccH = 0x00127E24;
    key.ccL = 0xFFFFF3F9;
    key.omL = 0xC8112078;
    key.omH = 0x00102C00;
    key.flags = RenderFlag::SmoothShade;
    return key;
}

// The description a compiler thread specialises, without a device.
RasterPipelineDesc benchDescription(const ShaderDescription &key) {
    RasterPipelineDesc desc;
    desc.specConstants = {{uint32_t(RasterConstant::OmL), key.omL},     {uint32_t(RasterConstant::OmH), key.omH},
                          {uint32_t(RasterConstant::CcL), key.ccL},     {uint32_t(RasterConstant::CcH), key.ccH},
                          {uint32_t(RasterConstant::Flags), key.flags}, {uint32_t(RasterConstant::Specialized), 1},
                          {uint32_t(RasterConstant::TextureArraySize), 8192}};
    return desc;
}

void SpecialiseRasterPipeline(benchmark::State &state) {
    RasterSpecialisers specialisers;
    specialisers.parse();
    const RasterPipelineDesc desc = benchDescription(benchKey());
    std::vector<uint32_t> vertexWords;
    std::vector<uint32_t> pixelWords;
    for (auto _ : state) {
        benchmark::DoNotOptimize(specialisers.specialise(desc, vertexWords, pixelWords));
    }
    state.counters["pixel words"] = double(pixelWords.size());
}
BENCHMARK(SpecialiseRasterPipeline)->Unit(benchmark::kMicrosecond);

void ParseRasterPrograms(benchmark::State &state) {
    for (auto _ : state) {
        RasterSpecialisers specialisers;
        benchmark::DoNotOptimize(specialisers.parse());
    }
}
BENCHMARK(ParseRasterPrograms)->Unit(benchmark::kMicrosecond);

void CompileGeneratedRasterShader(benchmark::State &state) {
    const ShaderCompiler compiler(rasterShaderSources());
    const RasterShaderText text = generateRasterShaderText(benchKey());
    const std::string &program = state.range(0) == 0 ? text.vertex : text.pixel;
    const ShaderStage stage = state.range(0) == 0 ? ShaderStage::Vertex : ShaderStage::Pixel;
    for (auto _ : state) {
        benchmark::DoNotOptimize(compiler.compile(program, stage));
    }
}
BENCHMARK(CompileGeneratedRasterShader)->ArgName("pixel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Pipeline creation on the device: arg 1 from specialised modules, 0 from the uber programs
// with the driver's specialisation constants.
void CreateSpecialisedPipeline(benchmark::State &state) {
    auto renderInterface = velt::createVulkanInterface();
    auto device = renderInterface ? renderInterface->createDevice("") : nullptr;
    if (device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    {
        RasterShaderCache cache(1, 1);
        cache.setupUberShader(device.get(), buildMultisampling(1, false), false);
        cache.getUberShader()->waitForPipelineCreation();
        RasterSpecialisers specialisers;
        specialisers.parse();
        uint32_t salt = 0;
        for (auto _ : state) {
            // A new key each time, so no driver cache answers.
            ShaderDescription key = benchKey();
            key.ccL ^= ++salt << 3;
            const RasterPipelineDesc desc = specializedPipelineDesc(key, *cache.getUberShader());
            auto pipeline = state.range(0) == 1 ? specialisers.createPipeline(desc) : createRasterPipeline(desc);
            benchmark::DoNotOptimize(pipeline.get());
        }
    }
    device.reset();
}
BENCHMARK(CreateSpecialisedPipeline)->ArgName("specialised")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
