#version 450
// A composite specialisation constant, which the specialiser does not take.
layout(local_size_x = 1) in;
layout(constant_id = 0) const uint first = 1u;
const uvec2 pair = uvec2(first, 2u);
layout(set = 0, binding = 0) buffer Output {
    uvec2 values[];
} outputBuffer;

void main() {
    outputBuffer.values[0] = pair;
}
