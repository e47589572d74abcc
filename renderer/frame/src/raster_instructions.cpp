/*
 * Converts a draw call's state into the blocks the rasterizer uses: render parameters with the
 * combiner split into two 32-bit words, the RDP colors, an uber pipeline choice decoded from
 * other-mode bits, and the screen transform for a target size.
 */
#include "lumira/frame/raster_instructions.h"

#include <algorithm>

namespace Lumira {

RenderParams renderParamsOf(const DrawCall &drawCall, bool usesHDR) {
    RenderParams params;
    params.ccH = uint32_t(drawCall.combine);
    params.ccL = uint32_t(drawCall.combine >> 32);
    params.omL = drawCall.otherModeLow;
    params.omH = drawCall.otherModeHigh;
    // Faces arrive culled by the geometry processor, so the pipeline culls nothing.
    params.flags = RenderFlag::NoDepthClip;
    // Smooth shading is on only when the geometry mode has a bit in common with the draw call's
    // own smooth mask.
    if ((drawCall.geometryMode & drawCall.shadingSmoothMask) != 0) {
        params.flags |= RenderFlag::SmoothShade;
    }
    if (usesHDR) {
        params.flags |= RenderFlag::HighPrecision;
    }
    return params;
}

RDPParams rdpParamsOf(const DrawCall &drawCall) {
    RDPParams params{};
    std::copy(drawCall.primColor.begin(), drawCall.primColor.end(), params.primColor);
    std::copy(drawCall.envColor.begin(), drawCall.envColor.end(), params.envColor);
    std::copy(drawCall.fogColor.begin(), drawCall.fogColor.end(), params.fogColor);
    std::copy(drawCall.blendColor.begin(), drawCall.blendColor.end(), params.blendColor);
    std::copy(drawCall.colorMix.begin(), drawCall.colorMix.end(), params.colorMix);
    return params;
}

UberPipelineChoice uberPipelineOf(const RenderParams &params) {
    const bool copy = cycleTypeOf(params.omH) == CycleType::Copy;
    // Decal mode is bits 10 and 11 of other-mode low both set. Depth testing needs bit 4 set and
    // neither copy nor decal mode. Depth writing needs bit 5 and no copy mode, so decal draws can
    // still write depth.
    const bool decal = ((params.omL >> 10) & 3) == 3;
    UberPipelineChoice choice;
    choice.depthTest = !copy && ((params.omL >> 4) & 1) != 0 && !decal;
    choice.depthWrite = !copy && ((params.omL >> 5) & 1) != 0;
    choice.alphaAccumulate = ((params.omL >> 8) & 1) != 0;
    return choice;
}

// Maps pixel coordinates to clip space as x * 2 / width - 1. With width 320, x = 0 gives -1 and x
// = 320 gives 1. A zero size is treated as 1, so the scale never divides by zero.
RasterParams rasterParamsOf(uint32_t renderIndex, uint32_t targetWidth, uint32_t targetHeight) {
    RasterParams params{};
    params.renderIndex = renderIndex;
    params.screenScale[0] = 2.0f / float(std::max(targetWidth, 1u));
    params.screenScale[1] = 2.0f / float(std::max(targetHeight, 1u));
    params.screenOffset[0] = -1.0f;
    params.screenOffset[1] = -1.0f;
    return params;
}

} // namespace Lumira
