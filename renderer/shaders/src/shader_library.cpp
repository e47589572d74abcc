/*
 * Creates the fixed, non-raster shaders and pipelines: an idle compute pipeline, a rectangle
 * pipeline that draws instanced rectangles into the raster targets, and a video-interface pipeline
 * that samples a texture into a BGRA target through a nearest or linear sampler.
 * setupCommonShaders is the entry point and runs the steps in order, stopping at the first
 * failure. The objects stay in ShaderLibrary members, and createVIDescriptorSet builds sets that
 * fit the video-interface layout.
 */
#include "lumira/shaders/shader_library.h"

#include "lumira/shaders/raster_pipeline.h"
#include "velt/render_layout_builders.h"

namespace Lumira {

namespace {

const uint32_t idleComputeSpirv[] =
#include "idle.comp.inc"
    ;
const uint32_t rectVertexSpirv[] =
#include "rect.vert.inc"
    ;
const uint32_t rectPixelSpirv[] =
#include "rect.frag.inc"
    ;
const uint32_t viVertexSpirv[] =
#include "vi.vert.inc"
    ;
const uint32_t viPixelSpirv[] =
#include "vi.frag.inc"
    ;

template <size_t N>
std::unique_ptr<velt::RenderShader> createShader(velt::RenderDevice *device, const uint32_t (&words)[N]) {
    // sizeof on the array reference gives the size in bytes, so each embedded word table is passed
    // whole.
    return device->createShader(words, sizeof(words), "main", velt::RenderShaderFormat::SPIRV);
}

// The picture at binding 0, its sampler at binding 1.
velt::DescriptorSetLayoutBuilder viSetBuilder() {
    velt::DescriptorSetLayoutBuilder builder;
    builder.begin();
    builder.addTexture(0);
    builder.addSampler(1);
    return builder;
}

} // namespace

bool ShaderLibrary::setupCommonShaders(velt::RenderInterface *renderInterface, velt::RenderDevice *device) {
    // Every embedded shader is SPIR-V, so other formats are refused before anything is created.
    if (renderInterface->getCapabilities().shaderFormat != velt::RenderShaderFormat::SPIRV) {
        return false;
    }
    // The idle pipeline has an empty layout: no push constants and no descriptor sets.
    idleLayout = device->createPipelineLayout(velt::RenderPipelineLayoutDesc{});
    auto shader = createShader(device, idleComputeSpirv);
    if (idleLayout == nullptr || shader == nullptr) {
        return false;
    }
    idlePipeline = device->createComputePipeline({idleLayout.get(), shader.get(), nullptr, 0});
    // Short-circuits, so a failed step leaves the later pipelines unbuilt and the whole setup
    // reports false.
    return idlePipeline != nullptr && setupVertexPipelines(device) && setupRectPipeline(device) &&
           setupVIPipeline(device);
}

bool ShaderLibrary::setupRectPipeline(velt::RenderDevice *device) {
    velt::PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin(false, true);
    layoutBuilder.addPushConstant(0, 0, sizeof(RectDrawCB), velt::RenderShaderStageFlag::VERTEX);
    rectLayout = device->createPipelineLayout(layoutBuilder.end());
    auto vertexShader = createShader(device, rectVertexSpirv);
    auto pixelShader = createShader(device, rectPixelSpirv);
    if (rectLayout == nullptr || vertexShader == nullptr || pixelShader == nullptr) {
        return false;
    }
    // Slot 0 advances per vertex with 16-byte positions; slot 1 advances per instance, one
    // RectInstance per rectangle.
    const velt::RenderInputSlot slots[] = {
        {0, 16, velt::RenderInputSlotClassification::PER_VERTEX_DATA},
        {1, sizeof(RectInstance), velt::RenderInputSlotClassification::PER_INSTANCE_DATA}};
    // RECT and COLOR both read the instance slot, at byte offsets 0 and 16 of a RectInstance.
    const velt::RenderInputElement elements[] = {
        {"POSITION", 0, 0, velt::RenderFormat::R32G32B32A32_FLOAT, 0, 0},
        {"RECT", 0, 1, velt::RenderFormat::R32G32B32A32_FLOAT, 1, 0},
        {"COLOR", 0, 2, velt::RenderFormat::R32G32B32A32_FLOAT, 1, 16}};
    velt::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = rectLayout.get();
    desc.vertexShader = vertexShader.get();
    desc.pixelShader = pixelShader.get();
    desc.renderTargetFormat[0] = colorBufferFormat();
    desc.renderTargetCount = 1;
    // Drawn into the render targets beside the raster pipelines: same depth target and samples.
    desc.depthTargetFormat = RasterDepthFormat;
    desc.multisampling = multisampling;
    desc.inputSlots = slots;
    desc.inputSlotsCount = 2;
    desc.inputElements = elements;
    desc.inputElementsCount = 3;
    rectPipeline = device->createGraphicsPipeline(desc);
    return rectPipeline != nullptr;
}

bool ShaderLibrary::setupVIPipeline(velt::RenderDevice *device) {
    velt::RenderSamplerDesc samplerDesc;
    samplerDesc.addressU = samplerDesc.addressV = samplerDesc.addressW = velt::RenderTextureAddressMode::CLAMP;
    samplerDesc.minFilter = samplerDesc.magFilter = velt::RenderFilter::NEAREST;
    // Indexed by VIFilter so createVIDescriptorSet can pick the sampler by value; both samplers
    // clamp at the edges and differ only in filtering.
    viSamplers[uint32_t(VIFilter::Nearest)] = device->createSampler(samplerDesc);
    samplerDesc.minFilter = samplerDesc.magFilter = velt::RenderFilter::LINEAR;
    viSamplers[uint32_t(VIFilter::Linear)] = device->createSampler(samplerDesc);
    velt::PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    layoutBuilder.addPushConstant(0, 0, sizeof(VideoInterfaceCB),
                                  velt::RenderShaderStageFlag::VERTEX | velt::RenderShaderStageFlag::PIXEL);
    velt::DescriptorSetLayoutBuilder setBuilder = viSetBuilder();
    // The same viSetBuilder shape serves this layout and each set from createVIDescriptorSet, so
    // the two stay compatible.
    layoutBuilder.addDescriptorSet(setBuilder.end());
    viLayout = device->createPipelineLayout(layoutBuilder.end());
    auto vertexShader = createShader(device, viVertexSpirv);
    auto pixelShader = createShader(device, viPixelSpirv);
    if (viSamplers[0] == nullptr || viSamplers[1] == nullptr || viLayout == nullptr || vertexShader == nullptr ||
        pixelShader == nullptr) {
        return false;
    }
    velt::RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = viLayout.get();
    desc.vertexShader = vertexShader.get();
    desc.pixelShader = pixelShader.get();
    // With no input slots or depth target, the pipeline reads no vertex buffers and writes one
    // BGRA8 target.
    desc.renderTargetFormat[0] = velt::RenderFormat::B8G8R8A8_UNORM;
    desc.renderTargetCount = 1;
    viPipeline = device->createGraphicsPipeline(desc);
    return viPipeline != nullptr;
}

std::unique_ptr<velt::RenderDescriptorSet> ShaderLibrary::createVIDescriptorSet(velt::RenderDevice *device,
                                                                               VIFilter filter) const {
    auto set = device->createDescriptorSet(viSetBuilder().end());
    if (set != nullptr) {
        // Only the sampler is bound here; the texture at binding 0 is left for the caller, and a
        // failed creation returns nullptr without binding anything.
        set->setSampler(1, viSamplers[uint32_t(filter)].get());
    }
    return set;
}

} // namespace Lumira
