#version 450
// Divisions of specialisation constants, which may divide by zero or overflow.
layout(local_size_x = 1) in;
layout(constant_id = 0) const uint numerator = 6u;
layout(constant_id = 1) const uint denominator = 2u;
layout(set = 0, binding = 0) buffer Output {
    uint values[];
} outputBuffer;

void main() {
    if (numerator / denominator == 3u) {
        outputBuffer.values[0] = 1u;
    }
    if (int(numerator) / int(denominator) == 5) {
        outputBuffer.values[1] = 2u;
    }
}
