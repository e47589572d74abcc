#version 450
// World-space position, normal and velocity of each vertex for the passes that work in
// world space: the position at this drawn frame's weight (world matrices blended to it),
// and the velocity against the drawn frame before it (previous matrices, previous weight).
#include "common/packed.glsl"

layout(local_size_x = 64) in;

layout(push_constant) uniform RSPWorldCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
} cb;

layout(std430, set = 0, binding = 1) readonly buffer SrcPos { float srcPos[]; };
layout(std430, set = 0, binding = 2) readonly buffer SrcVel { float srcVel[]; };
layout(std430, set = 0, binding = 3) readonly buffer SrcNorm { uint srcNorm[]; };
layout(std430, set = 0, binding = 4) readonly buffer SrcIndices { uint srcIndices[]; };
layout(std430, set = 0, binding = 5) readonly buffer WorldMats { mat4 worldMats[]; };
layout(std430, set = 0, binding = 6) readonly buffer InvTWorldMats { mat4 invTWorldMats[]; };
layout(std430, set = 0, binding = 7) readonly buffer PrevWorldMats { mat4 prevWorldMats[]; };
layout(std430, set = 0, binding = 8) writeonly buffer DstPos { vec4 dstPos[]; };
layout(std430, set = 0, binding = 9) writeonly buffer DstNorm { vec4 dstNorm[]; };
layout(std430, set = 0, binding = 10) writeonly buffer DstVel { vec4 dstVel[]; };

void main() {
    const uint invocation = gl_GlobalInvocationID.x;
    if (invocation >= cb.vertexCount) {
        return;
    }
    const uint i = cb.vertexStart + invocation;
    const uint m = unpackU16(srcIndices[i >> 1], i);
    const vec3 pos = vec3(srcPos[i * 3u], srcPos[i * 3u + 1u], srcPos[i * 3u + 2u]);
    const vec3 vel = vec3(srcVel[i * 3u], srcVel[i * 3u + 1u], srcVel[i * 3u + 2u]);
    const vec4 current = worldMats[m] * vec4(pos - vel * (1.0 - cb.curFrameWeight), 1.0);
    const vec4 previous = prevWorldMats[m] * vec4(pos - vel * (1.0 - cb.prevFrameWeight), 1.0);
    dstPos[i] = current;
    const vec3 normal = mat3(invTWorldMats[m]) * signedBytes(srcNorm[i]);
    const float length2 = dot(normal, normal);
    dstNorm[i] = vec4(length2 > 0.0 ? normal * inversesqrt(length2) : normal, 0.0);
    dstVel[i] = vec4(current.xyz - previous.xyz, 0.0);
}
