/*
 * Draws the VI output texture into the window. getViewportAndScissor scales the picture, fits it
 * inside the window keeping its aspect and centres it; render uses that area, caches a descriptor
 * set for the current filtering mode, fills the push constants and draws a single three-vertex
 * instance. Both use the VI's own output size only when useVISize is set and 320×240 otherwise.
 */
#include "lumira/frame/vi_renderer.h"

#include <cmath>

namespace Lumira {

VIRenderer::ViewportAndScissor VIRenderer::getViewportAndScissor(uint32_t windowWidth, uint32_t windowHeight,
                                                                 const VI &vi, const float (&scale)[2],
                                                                 uint32_t multiplier, bool useVISize) {
    const float W = float(windowWidth);
    const float H = float(windowHeight);
    float dx = 320.0f;
    float dy = 240.0f;
    if (useVISize) {
        const VI::Size size = vi.outputSize();
        dx = float(size.width);
        dy = float(size.height);
    }
    const float m = float(multiplier);
    // The picture size after resolution scale and downsampling: scale 2 on 320 with multiplier 1
    // gives 640.
    const float ex = scale[0] * dx / m;
    const float ey = scale[1] * dy / m;
    ViewportAndScissor result{};
    // A zero or negative scale yields an all-zero area, which render treats as nothing to draw.
    if (ex <= 0.0f || ey <= 0.0f) {
        return result;
    }
    const float kx = ex / dx;
    const float ky = ey / dy;
    // The picture fills the window in height when it is narrower in aspect, and in width
    // otherwise. For a 1920×1080 window and a 640×480 picture, 1.33 < 1.78 gives g = 2.25, so x
    // runs from 240 to 1680.
    const float g = ex / ey < W / H ? H / ey : W / ex;
    const auto mapX = [&](float q) { return (q * kx - ex / 2.0f) * g + W / 2.0f; };
    const auto mapY = [&](float q) { return (q * ky - ey / 2.0f) * g + H / 2.0f; };
    // The whole picture: the VI's viewport and scissor areas are {0, 0, 1, 1}.
    const float x0 = mapX(0.0f), y0 = mapY(0.0f), x1 = mapX(dx), y1 = mapY(dy);
    result.viewport = {x0, y0, x1 - x0, y1 - y0, 0.0f, 1.0f};
    // The scissor holds the rounded corners in the order x0, y0, x1, y1.
    result.scissor = {int32_t(std::lround(x0)), int32_t(std::lround(y0)), int32_t(std::lround(x1)),
                      int32_t(std::lround(y1))};
    return result;
}

bool VIRenderer::render(const RenderParams &params) {
    const ShaderLibrary &library = *params.shaderLibrary;
    // The set is rebuilt when the filtering mode changes. descriptorFilter is updated even on
    // failure, but the set is then null, so the next call tries again.
    if (descriptorSet == nullptr || descriptorFilter != params.filtering) {
        descriptorSet = library.createVIDescriptorSet(params.device, params.filtering);
        descriptorFilter = params.filtering;
        if (descriptorSet == nullptr) {
            return false;
        }
    }
    // The texture is bound anew each call, since it can differ between frames.
    descriptorSet->setTexture(0, params.texture, velt::RenderTextureLayout::SHADER_READ);

    const ViewportAndScissor area =
        getViewportAndScissor(params.windowWidth, params.windowHeight, params.vi, params.resolutionScale,
                              params.downsampleMultiplier, params.useVISize);
    // An empty area still counts as success; only a failure to build the descriptor set returns
    // false.
    if (area.viewport.width <= 0.0f || area.viewport.height <= 0.0f) {
        return true;
    }
    velt::RenderCommandList &list = *params.commandList;
    list.setViewports(&area.viewport, 1);
    list.setScissors(&area.scissor, 1);

    // Chosen the same way as in getViewportAndScissor, so the shader sees the same scaled size
    // that was fitted to the window.
    const VI::Size output = params.useVISize ? params.vi.outputSize() : VI::Size{320, 240};
    VideoInterfaceCB constants = {};
    constants.videoResolution[0] = float(output.width) * params.resolutionScale[0] / float(params.downsampleMultiplier);
    constants.videoResolution[1] = float(output.height) * params.resolutionScale[1] / float(params.downsampleMultiplier);
    constants.textureResolution[0] = float(params.textureResolution[0]);
    constants.textureResolution[1] = float(params.textureResolution[1]);
    constants.gamma = params.vi.gamma();

    list.setPipeline(library.viPipeline.get());
    list.setGraphicsPipelineLayout(library.viLayout.get());
    list.setGraphicsPushConstants(0, &constants);
    list.setGraphicsDescriptorSet(descriptorSet.get(), 0);
    // No vertex buffer is bound, so the three vertices' positions must come from the vertex shader
    // itself.
    list.setVertexBuffers(0, nullptr, 0, nullptr);
    list.drawInstanced(3, 1, 0, 0);
    return true;
}

} // namespace Lumira
