#version 450
// Writes values[i] = i * 3 + base for the first count entries.
layout(local_size_x = 64) in;
layout(push_constant) uniform Push {
    uint base;
    uint count;
} pc;
layout(set = 0, binding = 0) buffer Output {
    uint values[];
} outputBuffer;

void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i < pc.count) {
        outputBuffer.values[i] = i * 3u + pc.base;
    }
}
