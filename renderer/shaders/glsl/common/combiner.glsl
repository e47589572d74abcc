// The colour combiner: per cycle (a - b) * c + d on colour and alpha, each input chosen by
// a field of the combine words.
#ifndef COMBINER_GLSL
#define COMBINER_GLSL

#include "render_params.glsl"

struct CombinerInputs {
    vec4 combined;
    vec4 texel0;
    vec4 texel1;
    vec4 prim;
    vec4 shade;
    vec4 env;
    float lodFraction;
    float primLodFraction;
};

// Field positions of one cycle in the high (H) and low (L) words.
struct CombinerCycle {
    uint rgbA, rgbB, rgbC, rgbD, alphaA, alphaB, alphaC, alphaD;
};

CombinerCycle combinerCycle(RenderParams p, uint cycle) {
    CombinerCycle c;
    if (cycle == 0u) {
        c.rgbA = bitsOf(p.ccH, 20u, 4u);
        c.rgbC = bitsOf(p.ccH, 15u, 5u);
        c.alphaA = bitsOf(p.ccH, 12u, 3u);
        c.alphaC = bitsOf(p.ccH, 9u, 3u);
        c.rgbB = bitsOf(p.ccL, 28u, 4u);
        c.rgbD = bitsOf(p.ccL, 15u, 3u);
        c.alphaB = bitsOf(p.ccL, 12u, 3u);
        c.alphaD = bitsOf(p.ccL, 9u, 3u);
    } else {
        c.rgbA = bitsOf(p.ccH, 5u, 4u);
        c.rgbC = bitsOf(p.ccH, 0u, 5u);
        c.rgbB = bitsOf(p.ccL, 24u, 4u);
        c.alphaA = bitsOf(p.ccL, 21u, 3u);
        c.alphaC = bitsOf(p.ccL, 18u, 3u);
        c.rgbD = bitsOf(p.ccL, 6u, 3u);
        c.alphaB = bitsOf(p.ccL, 3u, 3u);
        c.alphaD = bitsOf(p.ccL, 0u, 3u);
    }
    return c;
}

// Inputs 0-5 are shared by every slot: combined, texel 0, texel 1, primitive, shade, environment.
vec3 commonRgb(CombinerInputs i, uint s) {
    switch (s) {
    case 0u: return i.combined.rgb;
    case 1u: return i.texel0.rgb;
    case 2u: return i.texel1.rgb;
    case 3u: return i.prim.rgb;
    case 4u: return i.shade.rgb;
    case 5u: return i.env.rgb;
    default: return vec3(0.0);
    }
}

vec3 rgbA(CombinerInputs i, uint s) {
    return s == 6u ? vec3(1.0) : (s == 7u ? vec3(0.5) : commonRgb(i, s));
}

vec3 rgbB(CombinerInputs i, uint s) {
    return commonRgb(i, s);
}

vec3 rgbC(CombinerInputs i, uint s) {
    switch (s) {
    case 7u: return vec3(i.combined.a);
    case 8u: return vec3(i.texel0.a);
    case 9u: return vec3(i.texel1.a);
    case 10u: return vec3(i.prim.a);
    case 11u: return vec3(i.shade.a);
    case 12u: return vec3(i.env.a);
    case 13u: return vec3(i.lodFraction);
    case 14u: return vec3(i.primLodFraction);
    default: return s < 6u ? commonRgb(i, s) : vec3(0.0);
    }
}

vec3 rgbD(CombinerInputs i, uint s) {
    return s == 6u ? vec3(1.0) : commonRgb(i, s);
}

float commonAlpha(CombinerInputs i, uint s) {
    switch (s) {
    case 0u: return i.combined.a;
    case 1u: return i.texel0.a;
    case 2u: return i.texel1.a;
    case 3u: return i.prim.a;
    case 4u: return i.shade.a;
    case 5u: return i.env.a;
    case 6u: return 1.0;
    default: return 0.0;
    }
}

float alphaC(CombinerInputs i, uint s) {
    return s == 0u ? i.lodFraction : (s == 6u ? i.primLodFraction : commonAlpha(i, s));
}

vec4 combineCycle(CombinerInputs i, CombinerCycle c) {
    const vec3 rgb = (rgbA(i, c.rgbA) - rgbB(i, c.rgbB)) * rgbC(i, c.rgbC) + rgbD(i, c.rgbD);
    const float alpha = (commonAlpha(i, c.alphaA) - commonAlpha(i, c.alphaB)) * alphaC(i, c.alphaC) +
                        commonAlpha(i, c.alphaD);
    return clamp(vec4(rgb, alpha), 0.0, 1.0);
}

// One cycle uses the first cycle's fields; two cycles feed the first result to the second.
vec4 combine(RenderParams p, CombinerInputs i) {
    i.combined = vec4(0.0);
    vec4 result = combineCycle(i, combinerCycle(p, 0u));
    if (cycleTypeOf(p) == 1u) {
        i.combined = result;
        result = combineCycle(i, combinerCycle(p, 1u));
    }
    return result;
}

#endif
