#version 450
// Raster pixel program: the colour combiner and the blender of the draw's words. The uber
// build reads the words per draw; a specialised build has them as constants.
#include "common/raster_interface.glsl"
#include "common/combiner.glsl"
#include "common/blender.glsl"

layout(location = 0) in vec2 inTexcoord;
layout(location = 1) in vec4 inSmoothColor;
layout(location = 2) flat in vec4 inFlatColor;

layout(location = 0, index = 0) out vec4 outColor;
layout(location = 0, index = 1) out vec4 outBlend;

// Point sampling: the texel under the coordinate (in texels from the tile's corner),
// wrapped at the texture's size.
vec4 sampleTexture(uint index, vec2 texcoord) {
    const uint slot = min(index, TextureArraySize - 1u);
    const ivec2 size = textureSize(sampler2D(gTextures[slot], gSampler), 0);
    const ivec2 texel = ((ivec2(floor(texcoord)) % size) + size) % size;
    return texelFetch(sampler2D(gTextures[slot], gSampler), texel, 0);
}

void main() {
    const RenderParams p = drawParams();
    const RDPParams rdp = rdpParams[raster.renderIndex];
    CombinerInputs inputs;
    inputs.shade = (p.flags & RenderFlagSmoothShade) != 0u ? inSmoothColor : inFlatColor;
    inputs.texel0 = sampleTexture(rdp.textureIndices.x, inTexcoord);
    inputs.texel1 = sampleTexture(rdp.textureIndices.y, inTexcoord);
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
