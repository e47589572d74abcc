#version 450
// One triangle over the viewport; texture coordinates cover the VI's picture in texels.

layout(push_constant) uniform VideoInterfaceCB {
    vec2 videoResolution;
    vec2 textureResolution;
    float gamma;
} cb;

layout(location = 0) out vec2 outUV;

void main() {
    const vec2 corner = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
    outUV = corner * cb.videoResolution / cb.textureResolution;
}
