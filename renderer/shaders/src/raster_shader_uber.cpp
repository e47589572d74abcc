/*
 * Owns the generic raster programs and what they share: a nearest-filter sampler, the two SPIR-V
 * shaders, and a pipeline layout with a push-constant block and two descriptor sets. It also holds
 * a fixed array of pipelines covering combinations of depth test, depth write and alpha
 * accumulate. The constructor builds the layout and then starts threads that each create a share
 * of the pipelines; pipeline 0 is made first and the other threads wait for it. baseDescription
 * supplies the fields the cache's specialised descriptions start from, and the destructor joins
 * the threads before members are destroyed.
 */
#include "lumira/shaders/raster_shader_uber.h"

#include <algorithm>

namespace Lumira {

namespace {

const uint32_t rasterVertexSpirv[] =
#include "raster.vert.inc"
    ;
const uint32_t rasterPixelSpirv[] =
#include "raster.frag.inc"
    ;

} // namespace

RasterShaderUber::RasterShaderUber(velt::RenderDevice *device, const velt::RenderMultisampling &multisampling,
                                   bool usesHDR, uint32_t threadBudget)
    : device(device), multisampling(multisampling), usesHDR(usesHDR) {
    velt::RenderSamplerDesc samplerDesc;
    samplerDesc.minFilter = samplerDesc.magFilter = velt::RenderFilter::NEAREST;
    sampler = device->createSampler(samplerDesc);
    vertexShader = device->createShader(rasterVertexSpirv, sizeof(rasterVertexSpirv), "main",
                                        velt::RenderShaderFormat::SPIRV);
    pixelShader = device->createShader(rasterPixelSpirv, sizeof(rasterPixelSpirv), "main",
                                       velt::RenderShaderFormat::SPIRV);
    // On failure no threads start, and pipelinesCreated is set so waitForPipelineCreation returns
    // at once; the pipelines stay null, so isComplete reports false.
    if (sampler == nullptr || vertexShader == nullptr || pixelShader == nullptr) {
        pipelinesCreated = true;
        return;
    }
    velt::DescriptorSetLayoutBuilder frameSet = frameSetBuilder();
    // Fills textureArraySize, which baseDescription passes to every pipeline as a spec constant,
    // so this runs before the threads start.
    velt::DescriptorSetLayoutBuilder textureSet = textureSetBuilder(&textureArraySize);
    velt::PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin(false, true);
    layoutBuilder.addPushConstant(0, 0, sizeof(RasterParams),
                                  velt::RenderShaderStageFlag::VERTEX | velt::RenderShaderStageFlag::PIXEL);
    layoutBuilder.addDescriptorSet(frameSet.end());
    layoutBuilder.addDescriptorSet(textureSet.end());
    pipelineLayout = device->createPipelineLayout(layoutBuilder.end());
    if (pipelineLayout == nullptr) {
        pipelinesCreated = true;
        return;
    }
    const std::vector<std::vector<uint32_t>> lists = pipelineLists(threadBudget);
    for (uint32_t t = 0; t < lists.size(); t++) {
        pipelineThreads.emplace_back(&RasterShaderUber::pipelineThread, this, t, lists[t]);
    }
}

RasterShaderUber::~RasterShaderUber() {
    waitForPipelineCreation();
}

std::vector<std::vector<uint32_t>> RasterShaderUber::pipelineLists(uint32_t threadBudget) {
    // A budget of 0 still gives one thread, and there are never more threads than pipelines.
    const uint32_t threads = std::clamp(threadBudget, 1u, PipelineCount);
    std::vector<std::vector<uint32_t>> lists(threads);
    for (uint32_t j = 0; j < PipelineCount; j++) {
        // Round-robin: with 3 threads, thread 0 gets 0, 3, 6, … and thread 1 gets 1, 4, 7, …;
        // index 0 is always first on thread 0, which is what releases the waiting threads.
        lists[j % threads].push_back(j);
    }
    return lists;
}

RasterPipelineDesc RasterShaderUber::baseDescription() const {
    RasterPipelineDesc desc;
    desc.device = device;
    desc.pipelineLayout = pipelineLayout.get();
    desc.vertexShader = vertexShader.get();
    desc.pixelShader = pixelShader.get();
    desc.usesHDR = usesHDR;
    desc.multisampling = multisampling;
    // Replaces any spec constants, leaving only the texture array size recorded at construction.
    desc.specConstants = {{uint32_t(RasterConstant::TextureArraySize), textureArraySize}};
    return desc;
}

void RasterShaderUber::pipelineThread(uint32_t thread, std::vector<uint32_t> indices) {
    // Only thread 0 proceeds at once; the others block until pipeline 0 has been stored.
    if (thread != 0) {
        std::unique_lock lock(firstPipelineMutex);
        firstPipelineCreated.wait(lock, [&] { return firstPipelineStored; });
    }
    for (const uint32_t j : indices) {
        RasterPipelineDesc desc = baseDescription();
        desc.alphaBlend = true;
        desc.disableDepthClip = true;
        // Bits 0, 1 and 2 of the index choose depth test, depth write and alpha accumulate; e.g. j
        // = 5 tests depth, does not write it and accumulates alpha.
        desc.depthTest = (j & 1) != 0;
        desc.depthWrite = (j & 2) != 0;
        desc.alphaAccumulate = (j & 4) != 0;
        if (j == 0) {
            // Every other pipeline is made after the first.
            std::lock_guard lock(firstPipelineMutex);
            // Created while the mutex is held, so a waiting thread cannot see the flag before the
            // pointer is stored.
            pipelines[0] = createRasterPipeline(desc);
            firstPipelineStored = true;
            firstPipelineCreated.notify_all();
        } else {
            pipelines[j] = createRasterPipeline(desc);
        }
    }
}

void RasterShaderUber::waitForPipelineCreation() {
    // Repeated calls, including the destructor's call after an explicit one, do nothing.
    if (pipelinesCreated) {
        return;
    }
    for (std::thread &thread : pipelineThreads) {
        thread.join();
    }
    pipelineThreads.clear();
    pipelinesCreated = true;
}

bool RasterShaderUber::isComplete() const {
    // False until the threads are joined, and also when any pipeline failed to be created.
    return pipelinesCreated && std::all_of(pipelines.begin(), pipelines.end(), [](const auto &p) { return p != nullptr; });
}

velt::DescriptorSetLayoutBuilder RasterShaderUber::frameSetBuilder() const {
    velt::DescriptorSetLayoutBuilder builder;
    builder.begin();
    builder.addStructuredBuffer(uint32_t(RasterFrameBinding::RenderParams));
    builder.addStructuredBuffer(uint32_t(RasterFrameBinding::RDPParams));
    // Baked into the layout as an immutable sampler, so the sampler is created before the layout.
    const velt::RenderSampler *samplers[] = {sampler.get()};
    builder.addImmutableSampler(uint32_t(RasterFrameBinding::Sampler), samplers);
    builder.addStructuredBuffer(uint32_t(RasterFrameBinding::RDPTiles));
    builder.addStructuredBuffer(uint32_t(RasterFrameBinding::GPUTiles));
    return builder;
}

velt::DescriptorSetLayoutBuilder RasterShaderUber::textureSetBuilder(uint32_t *arraySize) const {
    velt::DescriptorSetLayoutBuilder builder;
    builder.begin();
    const velt::RenderDeviceCapabilities &capabilities = device->getCapabilities();
    // Devices with descriptor indexing ask for WantedTextureCount slots; others ask for
    // FixedTextureCount.
    const uint32_t wanted = capabilities.descriptorIndexing ? WantedTextureCount : FixedTextureCount;
    const uint32_t first = builder.addTextureArray(0, wanted, capabilities);
    // The fixed-array path may cut the array; the programs are told its size.
    if (arraySize != nullptr) {
        *arraySize = builder.descriptorCount() - first;
    }
    return builder;
}

std::unique_ptr<velt::RenderDescriptorSet> RasterShaderUber::createFrameSet() const {
    velt::DescriptorSetLayoutBuilder builder = frameSetBuilder();
    return device->createDescriptorSet(builder.end());
}

std::unique_ptr<velt::RenderDescriptorSet> RasterShaderUber::createTextureSet() const {
    velt::DescriptorSetLayoutBuilder builder = textureSetBuilder(nullptr);
    // Passes nullptr because the size was recorded at construction; the set matches the layout's
    // texture set since both come from this builder.
    return device->createDescriptorSet(builder.end());
}

} // namespace Lumira
