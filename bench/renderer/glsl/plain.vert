#version 450
// The floor of the raster benchmark: processed screen positions into clip space, nothing else.
layout(location = 0) in vec4 inPosition;
void main() {
    const float w = inPosition.w;
    gl_Position = vec4((inPosition.xy * vec2(2.0 / 320.0, 2.0 / 240.0) - 1.0) * w, inPosition.z * w, w);
}
