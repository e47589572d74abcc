// The five rasteriser words of a draw and the colours it reads, as the uber and the
// specialised raster programs share them. A specialised build fixes the words as constants.
#ifndef RENDER_PARAMS_GLSL
#define RENDER_PARAMS_GLSL

struct RenderParams {
    uint ccL;   // colour combiner, low word
    uint ccH;   // colour combiner, high word
    uint omL;   // other modes, low word
    uint omH;   // other modes, high word
    uint flags; // renderer flags
};

struct RDPParams {
    vec4 primColor;
    vec4 envColor;
    vec4 fogColor;
    vec4 blendColor;
    uvec4 tileIndices; // entries of tile 0 (x) and tile 1 (y) in the tile lists, NoTile without
    vec4 colorMix;        // combined colour mixed toward rgb by a
};

// Renderer flag bits.
const uint RenderFlagNoDepthClip = 1u << 1;
const uint RenderFlagCulls = 1u << 2;
const uint RenderFlagSmoothShade = 1u << 3;
const uint RenderFlagHighPrecision = 1u << 29;

uint bitsOf(uint word, uint shift, uint width) {
    return (word >> shift) & ((1u << width) - 1u);
}

uint cycleTypeOf(RenderParams p) {
    return bitsOf(p.omH, 20u, 2u);
}

bool forceBlendOf(RenderParams p) {
    return bitsOf(p.omL, 14u, 1u) != 0u;
}

#endif
