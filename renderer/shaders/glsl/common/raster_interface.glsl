// Resources of every raster program: the per-draw words and colours in set 0 with the
// sampler, the textures in set 1, and the push constants that pick the draw.
#ifndef RASTER_INTERFACE_GLSL
#define RASTER_INTERFACE_GLSL

#include "render_params.glsl"

layout(push_constant) uniform RasterParams {
    uint renderIndex;
    uint padding0;
    uint padding1;
    uint padding2;
    vec2 screenScale;
    vec2 screenOffset;
} raster;

layout(std430, set = 0, binding = 0) readonly buffer DynamicRenderParams { RenderParams renderParams[]; };
layout(std430, set = 0, binding = 1) readonly buffer InstanceRDPParams { RDPParams rdpParams[]; };
layout(set = 0, binding = 2) uniform sampler gSampler;

// The texture array: as many entries as the pipeline layout's fixed array holds.
layout(constant_id = 6) const uint TextureArraySize = 1u;
layout(set = 1, binding = 0) uniform texture2D gTextures[TextureArraySize];

// A specialised build sets these to the key's words: other modes, combiner, flags.
layout(constant_id = 0) const uint SpecOmL = 0u;
layout(constant_id = 1) const uint SpecOmH = 0u;
layout(constant_id = 2) const uint SpecCcL = 0u;
layout(constant_id = 3) const uint SpecCcH = 0u;
layout(constant_id = 4) const uint SpecFlags = 0u;
layout(constant_id = 5) const bool Specialized = false;

// Text generated for a key at run time defines RASTER_RENDER_PARAMS as its words.
RenderParams drawParams() {
#ifdef RASTER_RENDER_PARAMS
    return RASTER_RENDER_PARAMS;
#else
    if (Specialized) {
        return RenderParams(SpecCcL, SpecCcH, SpecOmL, SpecOmH, SpecFlags);
    }
    return renderParams[raster.renderIndex];
#endif
}

#endif
