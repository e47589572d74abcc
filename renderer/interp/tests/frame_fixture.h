// Builds small workloads the way the display-list side records them: matrix groups, world
// transforms with their vertex ranges, projections in framebuffer pairs and their draw calls.
#pragma once

#include <memory>

#include "lumira/interp/frame_match.h"

namespace Lumira {

struct FrameFixture {
    std::array<std::unique_ptr<Workload>, WorkloadSlotCount> workloads;
    WorkloadSlots slots;

    FrameFixture() {
        for (uint32_t i = 0; i < WorkloadSlotCount; i++) {
            workloads[i] = std::make_unique<Workload>();
            workloads[i]->reset();
            slots.workloads[i] = workloads[i].get();
        }
    }
    Workload &operator[](uint32_t slot) { return *workloads[slot]; }
};

inline MatrixGroup groupWithId(uint32_t id, uint8_t modes = ModeBlend) {
    MatrixGroup g;
    g.id = id;
    g.pos = g.rot = g.sca = g.skew = g.persp = modes;
    g.order = 0;
    return g;
}

inline uint32_t addGroup(Workload &w, const MatrixGroup &g) {
    w.drawData.matrixGroups.push_back(g);
    return uint32_t(w.drawData.matrixGroups.size() - 1);
}

// A world transform with vertexCount vertices at its translation plus k along x.
inline uint32_t addWorld(Workload &w, const float4x4 &m, uint32_t group, uint32_t vertexCount = 0) {
    DrawData &d = w.drawData;
    const uint32_t index = uint32_t(d.worldTransforms.size());
    d.worldTransforms.push_back(m);
    d.worldGroupIndices.push_back(group);
    d.worldVertexStarts.push_back(d.vertexCount());
    for (uint32_t k = 0; k < vertexCount; k++) {
        d.posVector.push_back({m[3][0] + float(k), m[3][1], m[3][2]});
        d.velVector.push_back({});
        d.tcVector.push_back({float(k), 0.0f});
        d.tcVelVector.push_back({});
        d.worldIndices.push_back(uint16_t(index));
        d.lookAtIndices.push_back(0);
    }
    return index;
}

inline float4x4 translated(float x, float y = 0.0f, float z = 0.0f) {
    float4x4 m = float4x4::identity();
    m[3] = {x, y, z, 1.0f};
    return m;
}

// A projection of its own transform into the workload's last framebuffer pair (opened on
// first use at colour image 0x100000).
inline Projection &addProjection(Workload &w, ProjectionType type, const float4x4 &view,
                                 const float4x4 &projection = float4x4::identity(), uint32_t group = 0) {
    DrawData &d = w.drawData;
    if (w.fbPairCount == 0) {
        w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    }
    const uint32_t index = uint32_t(d.viewProjTransforms.size());
    d.viewTransforms.push_back(view);
    d.projTransforms.push_back(projection);
    d.viewProjTransforms.push_back(view * projection);
    d.viewProjGroupIndices.push_back(group);
    d.viewportOriginVector.push_back(2048);
    d.rspViewportVector.push_back({{160, 120, 511}, {160, 120, 511}});
    d.viewportClipRatios.push_back({1, 1, -1, -1});
    FramebufferPair &pair = w.currentFramebufferPair();
    pair.addProjection(index, type);
    pair.scissorUnionRect = {0, 0, 1280, 960};
    Projection &p = pair.lastProjection();
    p.scissorUnionRect = {0, 0, 1280, 960};
    return p;
}

inline DrawCall drawOf(uint32_t minWorld, uint32_t maxWorld, uint32_t faces = 1) {
    DrawCall d;
    d.minWorldIndex = uint16_t(minWorld);
    d.maxWorldIndex = uint16_t(maxWorld);
    d.faceCount = faces;
    return d;
}

// Runs one game frame: sets up current over the given slot and matches it with previous.
inline MatchResult matchFrame(FrameFixture &f, FrameMatch &current, const FrameMatch &previous, uint32_t slot) {
    current.setup(f.slots, &slot, 1);
    return current.match(f.slots, previous);
}

} // namespace Lumira
