#version 450
// A loop: its back edge makes the instruction graph cyclic.
layout(local_size_x = 1) in;
layout(constant_id = 0) const uint count = 4u;
layout(set = 0, binding = 0) buffer Output {
    uint values[];
} outputBuffer;

void main() {
    uint total = 0u;
    for (uint i = 0u; i < outputBuffer.values[0]; i++) {
        total += i * count;
    }
    outputBuffer.values[1] = total;
}
