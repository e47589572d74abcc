#version 450
// Samples the picture and applies the VI's gamma.

layout(push_constant) uniform VideoInterfaceCB {
    vec2 videoResolution;
    vec2 textureResolution;
    float gamma;
} cb;

layout(set = 0, binding = 0) uniform texture2D gPicture;
layout(set = 0, binding = 1) uniform sampler gSampler;

layout(location = 0) in vec2 inUV;
layout(location = 0) out vec4 outColor;

void main() {
    const vec3 color = texture(sampler2D(gPicture, gSampler), inUV).rgb;
    outColor = vec4(pow(color, vec3(cb.gamma)), 1.0);
}
