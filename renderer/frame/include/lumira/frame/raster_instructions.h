// Pure decisions for drawing a recorded triangle draw call: its rasteriser words, its
// colours, which uber pipeline serves it, and where screen pixels land in clip space.
#pragma once

#include "lumira/shaders/raster_shader_uber.h"
#include "lumira/workload/draw_call.h"

namespace Lumira {

RenderParams renderParamsOf(const DrawCall &drawCall, bool usesHDR);
RDPParams rdpParamsOf(const DrawCall &drawCall);

struct UberPipelineChoice {
    bool depthTest = false;
    bool depthWrite = false;
    bool alphaAccumulate = false;
    bool operator==(const UberPipelineChoice &) const = default;
};
// Copy mode neither tests nor writes depth; a decal depth mode does not test.
UberPipelineChoice uberPipelineOf(const RenderParams &params);

// Screen pixels of a target of this size onto clip space.
RasterParams rasterParamsOf(uint32_t renderIndex, uint32_t targetWidth, uint32_t targetHeight);

} // namespace Lumira
