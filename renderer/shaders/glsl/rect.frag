#version 450
// Writes the rectangle's colour: the fill colour in fill mode, the copied texel otherwise.

layout(push_constant) uniform RectDrawCB {
    vec4 rect;
    vec2 targetSize;
    vec2 padding;
    vec4 color;
} cb;

layout(location = 0) out vec4 outColor;

void main() {
    outColor = cb.color;
}
