#version 450
// Raster pixel program: texture sampling, the colour combiner and the blender of the draw's
// words. The uber build reads the words per draw; a specialised build has them as constants.
#include "common/raster_interface.glsl"
#include "common/texture.glsl"
#include "common/combiner.glsl"
#include "common/blender.glsl"

layout(location = 0) in vec2 inTexcoord;
layout(location = 1) in vec4 inSmoothColor;
layout(location = 2) flat in vec4 inFlatColor;
layout(location = 3) flat in uvec4 inTiles; // tile entries of texel 0 and 1, then their texture slots

layout(location = 0, index = 0) out vec4 outColor;
layout(location = 0, index = 1) out vec4 outBlend;

// The coordinate the console samples for this pixel: the value at its upper-left corner,
// rounded to the 10.5 fixed point of the texture unit.
vec2 consoleTexcoord(vec2 texcoord) {
    const vec2 corner = texcoord - 0.5 * (dFdx(texcoord) + dFdy(texcoord));
    return round(corner * 32.0) / 32.0;
}

void main() {
    const vec2 texcoord = consoleTexcoord(inTexcoord);
    const RenderParams p = drawParams();
    const RDPParams rdp = rdpParams[raster.renderIndex];
    // Copy mode never filters.
    const uint filterMode = cycleTypeOf(p) == 2u ? 0u : bitsOf(p.omH, 12u, 2u);
    CombinerInputs inputs;
    inputs.shade = (p.flags & RenderFlagSmoothShade) != 0u ? inSmoothColor : inFlatColor;
    inputs.texel0 = sampleTile(inTiles.x, inTiles.z, texcoord, filterMode);
    inputs.texel1 = sampleTile(inTiles.y, inTiles.w, texcoord, filterMode);
    inputs.prim = rdp.primColor;
    inputs.env = rdp.envColor;
    inputs.lodFraction = 0.0;
    inputs.primLodFraction = 0.0;
    vec4 pixel = combine(p, inputs);
    pixel.rgb = mix(pixel.rgb, rdp.colorMix.rgb, rdp.colorMix.a);

    // Threshold alpha compare against the blend colour's alpha.
    if (bitsOf(p.omL, 0u, 2u) == 1u && pixel.a < rdp.blendColor.a) {
        discard;
    }

    BlenderInputs blender;
    blender.pixel = pixel;
    blender.shadeAlpha = inputs.shade.a;
    blender.blendColor = rdp.blendColor;
    blender.fogColor = rdp.fogColor;
    const BlendResult result = blend(p, blender);
    outColor = vec4(result.color, pixel.a);
    outBlend = vec4(0.0, 0.0, 0.0, result.weight);
}
