#version 450
// The geometry processor's per-vertex work for the vertices a workload recorded: transform
// by the world and view-projection matrices, viewport, lighting, texture-coordinate
// generation and fog. Writes screen position (x, y, depth, w), texture coordinate and colour.
#include "common/packed.glsl"

layout(local_size_x = 64) in;

layout(push_constant) uniform RSPProcessCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
} cb;

layout(std430, set = 0, binding = 1) readonly buffer SrcPos { float srcPos[]; };
layout(std430, set = 0, binding = 2) readonly buffer SrcVel { float srcVel[]; };
layout(std430, set = 0, binding = 3) readonly buffer SrcTc { float srcTc[]; };
layout(std430, set = 0, binding = 4) readonly buffer SrcTcVel { float srcTcVel[]; };
layout(std430, set = 0, binding = 5) readonly buffer SrcCol { uint srcCol[]; };
layout(std430, set = 0, binding = 6) readonly buffer SrcNorm { uint srcNorm[]; };
layout(std430, set = 0, binding = 7) readonly buffer SrcViewProjIndices { uint srcViewProjIndices[]; };
layout(std430, set = 0, binding = 8) readonly buffer SrcWorldIndices { uint srcWorldIndices[]; };
layout(std430, set = 0, binding = 9) readonly buffer SrcFogIndices { uint srcFogIndices[]; };
layout(std430, set = 0, binding = 10) readonly buffer SrcLightIndices { uint srcLightIndices[]; };
layout(std430, set = 0, binding = 11) readonly buffer SrcLightCounts { uint srcLightCounts[]; };
layout(std430, set = 0, binding = 12) readonly buffer SrcLookAtIndices { uint srcLookAtIndices[]; };
// Records as the host lays them out: viewports of six floats (scale, translate), fog of two
// (mul, offset), lights of twelve words (direction or position, colour, second colour,
// constant, linear and quadratic factors), look-at of six floats (x, y).
layout(std430, set = 0, binding = 13) readonly buffer RSPViewports { float rspViewportVector[]; };
layout(std430, set = 0, binding = 14) readonly buffer RSPFogs { float rspFogVector[]; };
layout(std430, set = 0, binding = 15) readonly buffer RSPLights { uint rspLightVector[]; };
layout(std430, set = 0, binding = 16) readonly buffer RSPLookAts { float rspLookAtVector[]; };
// Row-major host matrices for row vectors read as column-major: M * v is v x M.
layout(std430, set = 0, binding = 17) readonly buffer ViewProjTransforms { mat4 viewProjTransforms[]; };
layout(std430, set = 0, binding = 18) readonly buffer WorldTransforms { mat4 worldTransforms[]; };
layout(std430, set = 0, binding = 19) writeonly buffer DstPos { vec4 dstPos[]; };
layout(std430, set = 0, binding = 20) writeonly buffer DstTc { vec2 dstTc[]; };
layout(std430, set = 0, binding = 21) writeonly buffer DstCol { vec4 dstCol[]; };

vec3 vec3At(uint word) {
    return vec3(uintBitsToFloat(rspLightVector[word]), uintBitsToFloat(rspLightVector[word + 1]),
                uintBitsToFloat(rspLightVector[word + 2]));
}

vec3 safeNormalize(vec3 v) {
    const float length2 = dot(v, v);
    return length2 > 0.0 ? v * inversesqrt(length2) : v;
}

// Ambient light (the last of the set) plus each light's colour by the cosine of its angle.
// Point lights fall off with their constant, linear and quadratic factors.
vec3 lightColor(uint first, uint count, vec3 normal, vec3 worldPos) {
    vec3 color = vec3At((first + count - 1u) * 12u + 3u);
    for (uint k = 0u; k + 1u < count; k++) {
        const uint base = (first + k) * 12u;
        const vec3 posDir = vec3At(base);
        const vec3 col = vec3At(base + 3u);
        const uint kc = rspLightVector[base + 9u];
        if (kc == 0u) {
            color += col * max(dot(normal, safeNormalize(posDir)), 0.0);
        } else {
            const vec3 toLight = posDir - worldPos;
            const float distance = length(toLight);
            const float kl = float(rspLightVector[base + 10u]);
            const float kq = float(rspLightVector[base + 11u]);
            const float falloff = float(kc) + kl * distance / 8.0 + kq * distance * distance / 65536.0;
            const float attenuation = min(8.0 / max(falloff, 1e-6), 1.0);
            color += col * attenuation * max(dot(normal, safeNormalize(toLight)), 0.0);
        }
    }
    return min(color, vec3(1.0));
}

void main() {
    const uint invocation = gl_GlobalInvocationID.x;
    if (invocation >= cb.vertexCount) {
        return;
    }
    const uint i = cb.vertexStart + invocation;
    // Velocities are the change since the previous game frame: a drawn frame at weight t
    // lies the remaining share (1 - t) of it behind the current values.
    const float behind = 1.0 - cb.curFrameWeight;
    const vec3 pos = vec3(srcPos[i * 3u], srcPos[i * 3u + 1u], srcPos[i * 3u + 2u]);
    const vec3 vel = vec3(srcVel[i * 3u], srcVel[i * 3u + 1u], srcVel[i * 3u + 2u]);
    const vec3 blendedPos = pos - vel * behind;
    const vec2 tc = vec2(srcTc[i * 2u], srcTc[i * 2u + 1u]);
    const vec2 tcVel = vec2(srcTcVel[i * 2u], srcTcVel[i * 2u + 1u]);

    const mat4 world = worldTransforms[unpackU16(srcWorldIndices[i >> 1], i)];
    const uint viewProjIndex = unpackU16(srcViewProjIndices[i >> 1], i);
    const vec4 worldPos = world * vec4(blendedPos, 1.0);
    const vec4 clip = viewProjTransforms[viewProjIndex] * worldPos;
    const float w = abs(clip.w) < 1e-6 ? (clip.w < 0.0 ? -1e-6 : 1e-6) : clip.w;
    const uint v = viewProjIndex * 6u;
    const vec3 scale = vec3(rspViewportVector[v], rspViewportVector[v + 1u], rspViewportVector[v + 2u]);
    const vec3 translate = vec3(rspViewportVector[v + 3u], rspViewportVector[v + 4u], rspViewportVector[v + 5u]);
    const vec3 ndc = clip.xyz / w;
    dstPos[i] = vec4(ndc.x * scale.x + translate.x, -ndc.y * scale.y + translate.y, ndc.z * scale.z + translate.z, w);

    const uint colorWord = srcCol[i];
    vec4 color = unpackUnorm4x8(colorWord);
    const vec3 normal = safeNormalize(mat3(world) * signedBytes(srcNorm[i]));
    const uint lightCount = unpackU8(srcLightCounts[i >> 2], i);
    if (lightCount > 0u) {
        color.rgb = lightColor(unpackU16(srcLightIndices[i >> 1], i), lightCount, normal, worldPos.xyz);
    }

    vec2 texcoord = tc - tcVel * behind;
    const uint lookAtIndex = unpackU16(srcLookAtIndices[i >> 1], i);
    if ((lookAtIndex & 1u) != 0u) {
        // Texture coordinates from the normal against the look-at vectors; the recorded
        // coordinates hold the texture scales. Bit 1 asks for the linear mapping.
        const uint l = (lookAtIndex >> 2) * 6u;
        const vec3 x = vec3(rspLookAtVector[l], rspLookAtVector[l + 1u], rspLookAtVector[l + 2u]);
        const vec3 y = vec3(rspLookAtVector[l + 3u], rspLookAtVector[l + 4u], rspLookAtVector[l + 5u]);
        vec2 st = vec2(dot(normal, x), dot(normal, y));
        if ((lookAtIndex & 2u) != 0u) {
            st = vec2(1.0) - acos(clamp(st, -1.0, 1.0)) * (2.0 / 3.14159265);
        }
        texcoord = (st * 0.5 + 0.5) * tc / 64.0;
    }
    dstTc[i] = texcoord;

    const uint fogIndex = unpackU16(srcFogIndices[i >> 1], i);
    if (fogIndex != 0u) {
        const uint f = (fogIndex - 1u) * 2u;
        color.a = clamp(ndc.z * rspFogVector[f] + rspFogVector[f + 1u], 0.0, 255.0) / 255.0;
    }
    dstCol[i] = color;
}
