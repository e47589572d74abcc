// How every raster pipeline is made, uber or specialised: a small description of the
// shaders and seven switches from the rasteriser state, expanded into the full pipeline
// state; the vertex layout all raster pipelines share; and the multisampling description.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "velt/render_interface.h"

namespace Lumira {

struct RasterPipelineDesc {
    velt::RenderDevice *device = nullptr;
    const velt::RenderPipelineLayout *pipelineLayout = nullptr;
    const velt::RenderShader *vertexShader = nullptr;
    const velt::RenderShader *pixelShader = nullptr;
    bool alphaBlend = false;       // source by the second output's alpha, target by one minus it
    bool culling = false;          // cull front faces
    bool disableDepthClip = false;
    bool depthTest = false;        // "less"
    bool depthWrite = false;
    bool alphaAccumulate = false;  // target alpha is added to
    bool usesHDR = false;
    std::vector<velt::RenderSpecConstant> specConstants;
    velt::RenderMultisampling multisampling;
};

// Depth target of every raster pipeline and render target.
constexpr velt::RenderFormat RasterDepthFormat = velt::RenderFormat::D32_FLOAT;

// Screen position (x, y, depth, w), texture coordinate and colour, one buffer slot each.
struct RasterInputLayout {
    static const velt::RenderInputSlot slots[3];
    static const velt::RenderInputElement elements[3];
};

// The full pipeline state of a description; pointers in it refer to the description and to
// static arrays.
velt::RenderGraphicsPipelineDesc rasterPipelineState(const RasterPipelineDesc &desc);
// Null, after the device's message, when the device cannot make it.
std::unique_ptr<velt::RenderPipeline> createRasterPipeline(const RasterPipelineDesc &desc);

// Sample count and positions for the antialiasing setting. Without programmable positions
// the count is kept and the device's standard positions are used.
velt::RenderMultisampling buildMultisampling(uint32_t sampleCount, bool sampleLocationsSupported);

} // namespace Lumira
