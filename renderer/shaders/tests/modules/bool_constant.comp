#version 450
// A boolean specialisation constant, which the specialiser does not take.
layout(local_size_x = 1) in;
layout(constant_id = 0) const bool enabled = true;
layout(set = 0, binding = 0) buffer Output {
    uint values[];
} outputBuffer;

void main() {
    if (enabled) {
        outputBuffer.values[0] = 1u;
    }
}
