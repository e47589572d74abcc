#version 450
// Each branch and switch case hangs on the five specialisation constants the raster programs
// use; the invocation index keeps the rest of the arithmetic variable.
layout(local_size_x = 64) in;
layout(constant_id = 0) const uint rpOtherModeL = 0u;
layout(constant_id = 1) const uint rpOtherModeH = 0u;
layout(constant_id = 2) const uint rpColorCombinerL = 0u;
layout(constant_id = 3) const uint rpColorCombinerH = 0u;
layout(constant_id = 4) const uint rpFlagsValue = 0u;
layout(set = 0, binding = 0) buffer Output {
    uint values[];
} outputBuffer;

void main() {
    uint i = gl_GlobalInvocationID.x;
    uint v = i * 2654435761u;
    uint r;
    if ((rpFlagsValue & 8u) != 0u) {
        r = v ^ rpColorCombinerL;
    } else {
        r = v + rpColorCombinerH;
    }
    switch ((rpOtherModeH >> 20) & 3u) {
    case 0u:
        r = r * 3u;
        break;
    case 1u:
        r = r >> 3;
        break;
    case 2u:
        r = ~r;
        break;
    default:
        r = r - rpOtherModeL;
        break;
    }
    if ((rpOtherModeL & 0x10u) != 0u) {
        r += uint(float(r & 0xFFFFu) * 0.5);
    }
    if (int(rpColorCombinerH) < 0 && i > 31u) {
        r = r / ((rpColorCombinerL & 7u) + 1u);
    }
    outputBuffer.values[i] = r;
}
