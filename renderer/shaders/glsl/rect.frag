#version 450
// Writes the rectangle's colour: the fill colour in fill mode, the copied texel otherwise.

layout(location = 0) flat in vec4 inColor;
layout(location = 0) out vec4 outColor;

void main() {
    outColor = inColor;
}
