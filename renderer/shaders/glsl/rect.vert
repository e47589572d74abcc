#version 450
// Places the unit quad of a rectangle draw call on its rectangle, given per instance in
// pixels of the render target, with the colour it writes.

layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec4 inRect; // left, top, right, bottom in pixels
layout(location = 2) in vec4 inColor;

layout(push_constant) uniform RectDrawCB {
    vec2 targetSize; // render target in pixels
} cb;

layout(location = 0) flat out vec4 outColor;

void main() {
    const vec2 corner = vec2(inPosition.x * 0.5 + 0.5, 0.5 - inPosition.y * 0.5);
    const vec2 pixel = mix(inRect.xy, inRect.zw, corner);
    gl_Position = vec4(pixel / cb.targetSize * 2.0 - 1.0, 0.0, 1.0);
    outColor = inColor;
}
