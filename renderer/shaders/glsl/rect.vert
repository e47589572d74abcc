#version 450
// Places the unit quad of a rectangle draw call on its rectangle, given in pixels of the
// render target.

layout(location = 0) in vec4 inPosition;

layout(push_constant) uniform RectDrawCB {
    vec4 rect;       // left, top, right, bottom in pixels
    vec2 targetSize; // render target in pixels
    vec2 padding;
    vec4 color;
} cb;

void main() {
    const vec2 corner = vec2(inPosition.x * 0.5 + 0.5, 0.5 - inPosition.y * 0.5);
    const vec2 pixel = mix(cb.rect.xy, cb.rect.zw, corner);
    gl_Position = vec4(pixel / cb.targetSize * 2.0 - 1.0, 0.0, 1.0);
}
