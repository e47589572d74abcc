#version 450
// Screen positions the game wrote into processed vertices, applied in the order written:
// even entries set x and y (s13.2), odd ones the depth (16.16). One invocation walks the
// list so that a later write to the same vertex wins.
layout(local_size_x = 1) in;

layout(push_constant) uniform RSPModifyCB {
    uint modifyCount;
} cb;

layout(std430, set = 0, binding = 1) readonly buffer SrcModifyPos { uint srcModifyPos[]; };
layout(std430, set = 0, binding = 2) buffer ScreenPos { vec4 screenPos[]; };

void main() {
    for (uint m = 0u; m < cb.modifyCount; m++) {
        const uint target = srcModifyPos[m * 2u];
        const uint value = srcModifyPos[m * 2u + 1u];
        const uint vertex = target >> 1;
        if ((target & 1u) == 0u) {
            screenPos[vertex].x = float(int(value) >> 16) / 4.0;
            screenPos[vertex].y = float(int(value << 16) >> 16) / 4.0;
        } else {
            screenPos[vertex].z = float(value) / 65536.0;
        }
    }
}
