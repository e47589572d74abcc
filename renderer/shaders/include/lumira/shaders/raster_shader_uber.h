// The general raster pipelines: one vertex and one pixel program that read the five
// rasteriser words of each draw from a buffer, so they draw any state while specialised
// pipelines are built. Owns the pipeline layout every raster pipeline is made and bound
// with. Its eight pipelines, which differ in depth and alpha-accumulate state only, are
// made on background threads; users wait for them once before the first draw.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lumira/shaders/raster_pipeline.h"
#include "velt/render_layout_builders.h"

namespace Lumira {

// The rasteriser words of one draw, in the order of RenderParams in the shaders.
struct RenderParams {
    uint32_t ccL = 0;
    uint32_t ccH = 0;
    uint32_t omL = 0;
    uint32_t omH = 0;
    uint32_t flags = 0;
    bool operator==(const RenderParams &) const = default;
};
static_assert(sizeof(RenderParams) == 20);

namespace RenderFlag {
enum : uint32_t {
    NoDepthClip = 1u << 1,
    Culls = 1u << 2,
    SmoothShade = 1u << 3,
    HighPrecision = 1u << 29,
};
}

// The colours and tiles of one draw, as RDPParams in the shaders.
struct RDPParams {
    static constexpr uint32_t NoTile = UINT32_MAX;
    float primColor[4];
    float envColor[4];
    float fogColor[4];
    float blendColor[4];
    // Entries of the draw's tiles 0 and 1 in the workload's tile lists, NoTile without.
    uint32_t tileIndices[4];
    float colorMix[4]; // combined colour mixed toward RGB by A
};
static_assert(sizeof(RDPParams) == 96);

// Push constants: the draw's entry in the per-draw buffers and the mapping of screen
// pixels onto the target.
struct RasterParams {
    uint32_t renderIndex;
    uint32_t padding[3];
    float screenScale[2];
    float screenOffset[2];
};
static_assert(sizeof(RasterParams) == 32);

// Set 0 of the raster layout: render words, colours, the immutable sampler, and the
// workload's draw tiles with what each samples.
enum class RasterFrameBinding : uint32_t { RenderParams = 0, RDPParams = 1, Sampler = 2, RDPTiles = 3, GPUTiles = 4 };
// Specialisation constants of the raster programs.
enum class RasterConstant : uint32_t { OmL = 0, OmH, CcL, CcH, Flags, Specialized, TextureArraySize };

class RasterShaderUber {
public:
    static constexpr uint32_t PipelineCount = 8;
    static constexpr uint32_t WantedTextureCount = 8192;
    // Without descriptor indexing the array is fixed, and lavapipe's multisampled pixel
    // programs fail with more than 32 textures in it.
    static constexpr uint32_t FixedTextureCount = 32;

    // Starts min(threadBudget, 8) threads that make the pipelines.
    RasterShaderUber(velt::RenderDevice *device, const velt::RenderMultisampling &multisampling, bool usesHDR,
                     uint32_t threadBudget);
    ~RasterShaderUber();
    RasterShaderUber(const RasterShaderUber &) = delete;
    RasterShaderUber &operator=(const RasterShaderUber &) = delete;

    // Joins the pipeline threads; idempotent.
    void waitForPipelineCreation();
    // Valid after waitForPipelineCreation.
    const velt::RenderPipeline *getPipeline(bool depthTest, bool depthWrite, bool alphaAccumulate) const {
        return pipelines[pipelineIndex(depthTest, depthWrite, alphaAccumulate)].get();
    }
    static constexpr uint32_t pipelineIndex(bool depthTest, bool depthWrite, bool alphaAccumulate) {
        return uint32_t(depthTest) + 2 * uint32_t(depthWrite) + 4 * uint32_t(alphaAccumulate);
    }
    // The pipeline indices each thread makes, in order: index j goes to thread j mod budget.
    static std::vector<std::vector<uint32_t>> pipelineLists(uint32_t threadBudget);

    // Descriptor sets of the layout: set 0 (words, colours, sampler, tiles) and set 1 (textures).
    std::unique_ptr<velt::RenderDescriptorSet> createFrameSet() const;
    std::unique_ptr<velt::RenderDescriptorSet> createTextureSet() const;
    // A description for a pipeline of this layout and programs, the switches left off.
    RasterPipelineDesc baseDescription() const;
    bool isComplete() const;
    // Builders of the two sets; the texture set also gives its array size.
    velt::DescriptorSetLayoutBuilder frameSetBuilder() const;
    velt::DescriptorSetLayoutBuilder textureSetBuilder(uint32_t *arraySize) const;

    velt::RenderDevice *device;
    velt::RenderMultisampling multisampling;
    bool usesHDR;
    uint32_t textureArraySize = 1;
    std::unique_ptr<velt::RenderSampler> sampler;
    std::unique_ptr<velt::RenderPipelineLayout> pipelineLayout;
    // Kept for the specialised pipelines, which set constants on the same programs.
    std::unique_ptr<velt::RenderShader> vertexShader;
    std::unique_ptr<velt::RenderShader> pixelShader;

private:
    void pipelineThread(uint32_t thread, std::vector<uint32_t> indices);

    std::array<std::unique_ptr<velt::RenderPipeline>, PipelineCount> pipelines;
    std::mutex firstPipelineMutex;
    std::condition_variable firstPipelineCreated;
    bool firstPipelineStored = false;
    bool pipelinesCreated = false;
    std::vector<std::thread> pipelineThreads;
};

} // namespace Lumira
