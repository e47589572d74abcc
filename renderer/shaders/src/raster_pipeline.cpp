/*
 * Translates a RasterPipelineDesc into the graphics-pipeline description the device API takes, and
 * builds multisampling state with optional custom sample locations. rasterPipelineState fills each
 * field from the desc plus fixed choices: triangle lists, clockwise front faces, one colour target
 * and the shared three-slot vertex layout. createRasterPipeline hands that straight to the device,
 * which matters because the result points into the desc's spec-constant vector and the static
 * layout tables. buildMultisampling stands alone and returns the kind of value carried in
 * desc.multisampling.
 */
#include "lumira/shaders/raster_pipeline.h"

namespace Lumira {

// Three vertex streams with one attribute each: slot 0 carries 16-byte positions (four floats),
// slot 1 carries 8-byte texture coordinates (two floats) and slot 2 carries 16-byte colours.
const velt::RenderInputSlot RasterInputLayout::slots[3] = {
    {0, 16, velt::RenderInputSlotClassification::PER_VERTEX_DATA},
    {1, 8, velt::RenderInputSlotClassification::PER_VERTEX_DATA},
    {2, 16, velt::RenderInputSlotClassification::PER_VERTEX_DATA}};

// Each element reads offset 0 of its own slot (the fifth field is the slot number), so the three
// attributes come from separate buffers rather than one interleaved vertex.
const velt::RenderInputElement RasterInputLayout::elements[3] = {
    {"POSITION", 0, 0, velt::RenderFormat::R32G32B32A32_FLOAT, 0, 0},
    {"TEXCOORD", 0, 1, velt::RenderFormat::R32G32_FLOAT, 1, 0},
    {"COLOR", 0, 2, velt::RenderFormat::R32G32B32A32_FLOAT, 2, 0}};

velt::RenderGraphicsPipelineDesc rasterPipelineState(const RasterPipelineDesc &desc) {
    velt::RenderGraphicsPipelineDesc state;
    state.pipelineLayout = desc.pipelineLayout;
    state.vertexShader = desc.vertexShader;
    state.pixelShader = desc.pixelShader;
    // Without the test the comparison is ALWAYS, so with only depthWrite set every fragment passes
    // and overwrites depth.
    state.depthFunction = desc.depthTest ? velt::RenderComparisonFunction::LESS : velt::RenderComparisonFunction::ALWAYS;
    // A write-only pipeline still needs the test enabled to write every fragment.
    state.depthEnabled = desc.depthTest || desc.depthWrite;
    state.depthWriteEnabled = desc.depthWrite;
    state.depthClipEnabled = !desc.disableDepthClip;
    state.depthTargetFormat = RasterDepthFormat;
    state.multisampling = desc.multisampling;
    state.primitiveTopology = velt::RenderPrimitiveTopology::TRIANGLE_LIST;
    // Culling removes front faces, which under the clockwise setting below are the clockwise-wound
    // triangles.
    state.cullMode = desc.culling ? velt::RenderCullMode::FRONT : velt::RenderCullMode::NONE;
    state.frontFace = velt::RenderFrontFace::CLOCKWISE;
    // HDR switches the single colour target from 8 to 16 bits per channel; both formats are UNORM.
    state.renderTargetFormat[0] =
        desc.usesHDR ? velt::RenderFormat::R16G16B16A16_UNORM : velt::RenderFormat::R8G8B8A8_UNORM;
    state.renderTargetCount = 1;
    velt::RenderBlendDesc &blend = state.renderTargetBlend[0];
    if (desc.alphaBlend) {
        blend.blendEnabled = true;
        // Dual-source blending: the pixel shader's second output alpha weights the new colour, and
        // its inverse weights the existing colour.
        blend.srcBlend = velt::RenderBlend::SRC1_ALPHA;
        blend.dstBlend = velt::RenderBlend::INV_SRC1_ALPHA;
    }
    // Applied on top of any alphaBlend setting; when alphaBlend is off, blending is enabled with
    // only the destination alpha factor changed, and the other factors keep RenderBlendDesc's
    // defaults.
    if (desc.alphaAccumulate) {
        blend.blendEnabled = true;
        blend.dstBlendAlpha = velt::RenderBlend::ONE;
    }
    state.inputSlots = RasterInputLayout::slots;
    state.inputSlotsCount = 3;
    state.inputElements = RasterInputLayout::elements;
    state.inputElementsCount = 3;
    // Borrowed pointer into desc.specConstants: desc must stay alive and unchanged until the
    // pipeline is created.
    state.specConstants = desc.specConstants.data();
    state.specConstantsCount = uint32_t(desc.specConstants.size());
    return state;
}

std::unique_ptr<velt::RenderPipeline> createRasterPipeline(const RasterPipelineDesc &desc) {
    return desc.device->createGraphicsPipeline(rasterPipelineState(desc));
}

velt::RenderMultisampling buildMultisampling(uint32_t sampleCount, bool sampleLocationsSupported) {
    velt::RenderMultisampling multisampling;
    // A count of 0 is treated as 1; e.g. buildMultisampling(0, true) returns single sampling with
    // no custom locations.
    multisampling.sampleCount = sampleCount == 0 ? 1 : sampleCount;
    if (!sampleLocationsSupported || multisampling.sampleCount < 2) {
        return multisampling;
    }
    multisampling.sampleLocationsEnabled = true;
    // One sample per row and per column of the sub-pixel grid.
    static const velt::RenderMultisamplingLocation two[] = {{2, 2}, {6, 6}};
    static const velt::RenderMultisamplingLocation four[] = {{3, 1}, {7, 3}, {1, 5}, {5, 7}};
    static const velt::RenderMultisamplingLocation eight[] = {{4, 2}, {3, 5}, {6, 4}, {2, 1},
                                                              {1, 6}, {0, 3}, {5, 7}, {7, 0}};
    const velt::RenderMultisamplingLocation *pattern = nullptr;
    switch (multisampling.sampleCount) {
    case 2: pattern = two; break;
    case 4: pattern = four; break;
    case 8: pattern = eight; break;
    default: return multisampling;
    }
    // Copies exactly sampleCount entries, which equals the length of the chosen table (2, 4 or 8).
    for (uint32_t i = 0; i < multisampling.sampleCount; i++) {
        multisampling.sampleLocations[i] = pattern[i];
    }
    return multisampling;
}

} // namespace Lumira
