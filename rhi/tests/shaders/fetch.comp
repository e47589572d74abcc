#version 450
// Copies the texels of the second of two 8x8 textures into a buffer, packed as RGBA8.
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0) buffer Output {
    uint texels[];
} outputBuffer;
layout(set = 0, binding = 1) uniform texture2D textures[2];
layout(set = 0, binding = 2) uniform sampler pointSampler;

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    vec4 c = texelFetch(sampler2D(textures[1], pointSampler), p, 0);
    outputBuffer.texels[p.y * 8 + p.x] = packUnorm4x8(c);
}
