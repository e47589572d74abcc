// Resources of every raster program: the per-draw words and colours in set 0 with the
// sampler and the workload's draw tiles, the textures in set 1, and the push constants that
// pick the draw.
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

// A tile descriptor as the State records it (64 bytes).
struct RDPTile {
    uint fmt;
    uint siz;
    uint stride;
    uint address;
    uint palette;
    uint masks; // wrap size in texels, 0 without a mask
    uint maskt;
    float shifts; // factor the shift applies
    float shiftt;
    float uls; // quarter texels
    float ult;
    float lrs;
    float lrt;
    uint cms; // bit 0 mirror, bit 1 clamp
    uint cmt;
    uint nativeSampler;
};

// What the tile samples (52 bytes): the texture array entry and how its image relates to
// the tile.
struct GPUTile {
    float ulScaleS;
    float ulScaleT;
    float tcScaleS;
    float tcScaleT;
    uint texelShiftS;
    uint texelShiftT;
    uint texelMaskS;
    uint texelMaskT;
    uint textureIndex;
    float textureWidth;
    float textureHeight;
    float textureLevels;
    uint flags;
};

layout(std430, set = 0, binding = 3) readonly buffer RDPTiles { RDPTile rdpTiles[]; };
layout(std430, set = 0, binding = 4) readonly buffer GPUTiles { GPUTile gpuTiles[]; };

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
