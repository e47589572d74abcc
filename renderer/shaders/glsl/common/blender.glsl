// The blender: per cycle (P * A + M * B) / (A + B), inputs chosen by two-bit fields of the
// other modes' low word. The memory colour is the target's, so a cycle that reads it hands
// its other side and weight to the fixed-function blend (source times the second output's
// alpha plus destination times one minus it).
#ifndef BLENDER_GLSL
#define BLENDER_GLSL

#include "render_params.glsl"

struct BlenderInputs {
    vec4 pixel;     // the combiner's colour and alpha
    float shadeAlpha;
    vec4 blendColor;
    vec4 fogColor;
};

struct BlendResult {
    vec3 color;  // colour to write
    float weight; // its weight against the target's colour (1: replace)
};

const uint BlendInputMemory = 1u;

vec3 blenderColor(BlenderInputs i, vec3 pixel, uint s) {
    switch (s) {
    case 0u: return pixel;
    case 2u: return i.blendColor.rgb;
    case 3u: return i.fogColor.rgb;
    default: return vec3(0.0);
    }
}

float blenderA(BlenderInputs i, uint s) {
    switch (s) {
    case 0u: return i.pixel.a;
    case 1u: return i.fogColor.a;
    case 2u: return i.shadeAlpha;
    default: return 0.0;
    }
}

float blenderB(float a, uint s) {
    switch (s) {
    case 0u: return 1.0 - a;
    case 2u: return 1.0;
    default: return 0.0;
    }
}

// cycle 0 reads the fields at bits 30, 26, 22, 18; cycle 1 those at 28, 24, 20, 16.
BlendResult blendCycle(RenderParams p, BlenderInputs i, vec3 pixel, uint cycle, bool blends) {
    const uint shift = cycle == 0u ? 2u : 0u;
    const uint selP = bitsOf(p.omL, 28u + shift, 2u);
    const uint selA = bitsOf(p.omL, 24u + shift, 2u);
    const uint selM = bitsOf(p.omL, 20u + shift, 2u);
    const uint selB = bitsOf(p.omL, 16u + shift, 2u);
    const vec3 colorP = blenderColor(i, pixel, selP);
    if (!blends) {
        return BlendResult(colorP, 1.0);
    }
    const float a = blenderA(i, selA);
    const float b = blenderB(a, selB);
    if (selM == BlendInputMemory) {
        return BlendResult(colorP, a);
    }
    const vec3 colorM = blenderColor(i, pixel, selM);
    if (selP == BlendInputMemory) {
        return BlendResult(colorM, 1.0 - a);
    }
    const float sum = a + b;
    return BlendResult(sum > 0.0 ? (colorP * a + colorM * b) / sum : colorP, 1.0);
}

// Without force blend the last cycle passes its first input through; a first cycle of two
// always blends.
BlendResult blend(RenderParams p, BlenderInputs i) {
    const bool force = forceBlendOf(p);
    if (cycleTypeOf(p) == 1u) {
        const BlendResult first = blendCycle(p, i, i.pixel.rgb, 0u, true);
        return blendCycle(p, i, first.color, 1u, force);
    }
    return blendCycle(p, i, i.pixel.rgb, 0u, force);
}

#endif
