#version 450
// Converts rows of a colour render target into the console's pixel format, packed as the
// 32-bit words of emulated memory in host order: one invocation per word. 16-bit pixels are
// RGBA 5-5-5-1 with each channel rounded to the nearest level, two to a word (the first
// pixel in the high half); 32-bit pixels are RGBA with red in the top byte. Pixels run on
// from the end of one row to the start of the next, as they lie in memory.
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 64) in;

layout(push_constant) uniform FbCommonCB {
    uvec2 offset;     // first pixel read from the target
    uvec2 resolution; // pixels per row and rows
    uint fmt;
    uint siz;
    uint ditherPattern;
    uint ditherRandomSeed;
    uint usesHDR;
} cb;

layout(set = 0, binding = 0) uniform texture2D gInput;
layout(set = 0, binding = 1) writeonly buffer Output {
    uint words[];
} gOutput;

uvec4 pixelAt(uint index) {
    const ivec2 at = ivec2(cb.offset) + ivec2(index % cb.resolution.x, index / cb.resolution.x);
    return uvec4(round(clamp(texelFetch(gInput, at, 0), 0.0, 1.0) * 255.0));
}

uint rgba16(uvec4 c) {
    const uvec3 level = (c.rgb * 31u + 127u) / 255u;
    return (level.r << 11) | (level.g << 6) | (level.b << 1) | (c.a >> 7);
}

void main() {
    const uint word = gl_GlobalInvocationID.x;
    const uint pixels = cb.resolution.x * cb.resolution.y;
    if (cb.siz == 3u) {
        if (word < pixels) {
            const uvec4 c = pixelAt(word);
            gOutput.words[word] = (c.r << 24) | (c.g << 16) | (c.b << 8) | c.a;
        }
        return;
    }
    const uint first = word * 2u;
    if (first >= pixels) {
        return;
    }
    const uint second = first + 1u < pixels ? rgba16(pixelAt(first + 1u)) : 0u;
    gOutput.words[word] = (rgba16(pixelAt(first)) << 16) | second;
}
