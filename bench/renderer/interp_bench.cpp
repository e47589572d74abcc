// Frame interpolation figures: the matching of one game frame against the previous one
// (set-up and matching) for 500 draw calls over 200 world transforms with 8 vertices each,
// half paired by group id and half by order inside draw calls, and the CPU blending of one
// drawn frame in between.
#include <benchmark/benchmark.h>

#include <memory>

#include "lumira/interp/frame_match.h"
#include "lumira/interp/interpolation_stages.h"

namespace {

using namespace Lumira;

constexpr uint32_t Transforms = 200;
constexpr uint32_t DrawCalls = 500;
constexpr uint32_t Projections = 4;
constexpr uint32_t VerticesPerTransform = 8;

// One game frame of a scene whose objects move along x by the frame number.
void fillScene(Workload &w, uint32_t frame) {
    // Clears the workload first, so a slot can be refilled for every frame.
    w.reset();
    DrawData &d = w.drawData;
    // Even transforms copy byId with id 100 + t, giving 100 ids from 100 to 298. Odd ones take a
    // default MatrixGroup.
    MatrixGroup byId;
    byId.order = 0;
    byId.vert = 1;
    for (uint32_t t = 0; t < Transforms; t++) {
        MatrixGroup g = t % 2 == 0 ? byId : MatrixGroup();
        g.id = t % 2 == 0 ? 100 + t : g.id;
        d.matrixGroups.push_back(g);
        float4x4 m = float4x4::identity();
        // The translation row moves with the frame: transform 10 in frame 3 sits at x = 13 and y =
        // 10 % 7 = 3.
        m[3] = {float(t) + float(frame), float(t % 7), 0.0f, 1.0f};
        d.worldTransforms.push_back(m);
        // Each transform adds its own group, so its group index equals t.
        d.worldGroupIndices.push_back(uint32_t(d.matrixGroups.size() - 1));
        // This value is read before the transform's vertices are appended, so it marks where they
        // begin.
        d.worldVertexStarts.push_back(d.vertexCount());
        for (uint32_t k = 0; k < VerticesPerTransform; k++) {
            d.posVector.push_back({m[3][0] + float(k), m[3][1], 0.0f});
            d.velVector.push_back({});
            d.tcVector.push_back({float(k), float(frame)});
            d.tcVelVector.push_back({});
            // World index t + 1 is one above the transform's position, which is the same 1 + c %
            // Transforms form the draw calls use.
            d.worldIndices.push_back(uint16_t(t + 1));
            d.lookAtIndices.push_back(0);
        }
    }
    w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    FramebufferPair &pair = w.currentFramebufferPair();
    // Draw call c goes to projection c % 4, so each projection gets 125 of the 500 calls.
    for (uint32_t p = 0; p < Projections; p++) {
        float4x4 view = float4x4::identity();
        view[3][2] = float(p) * 10.0f + float(frame) * 0.1f;
        d.viewTransforms.push_back(view);
        d.projTransforms.push_back(float4x4::identity());
        d.viewProjTransforms.push_back(view);
        d.viewProjGroupIndices.push_back(0);
        d.viewportOriginVector.push_back(2048);
        d.rspViewportVector.push_back({{160, 120, 511}, {160, 120, 511}});
        d.viewportClipRatios.push_back({1, 1, -1, -1});
        pair.addProjection(uint32_t(d.viewProjTransforms.size() - 1), ProjectionType::Perspective);
        pair.lastProjection().scissorUnionRect = {0, 0, 1280, 960};
        for (uint32_t c = p; c < DrawCalls; c += Projections) {
            DrawCall call;
            // Calls 5 and 205 both use world index 6, since 205 % 200 = 5.
            call.minWorldIndex = call.maxWorldIndex = uint16_t(1 + c % Transforms);
            call.faceCount = 1 + c % 3;
            call.combine = c % 5;
            pair.addDrawCall(call);
        }
    }
    pair.scissorUnionRect = {0, 0, 1280, 960};
}

struct Scene {
    std::array<std::unique_ptr<Workload>, WorkloadSlotCount> workloads;
    WorkloadSlots slots;
    FrameMatch records[2];
    uint32_t frame = 0;

    Scene() {
        for (uint32_t i = 0; i < WorkloadSlotCount; i++) {
            workloads[i] = std::make_unique<Workload>();
            slots.workloads[i] = workloads[i].get();
        }
        // Fills slot 1 with frame 0 and sets up its record before anything is timed.
        fillScene(*workloads[1], 0);
        const uint32_t slot = 1;
        records[1].setup(slots, &slot, 1);
    }
    // Fills the next game frame (not timed) and returns its slot.
    uint32_t nextFrame() {
        frame++;
        // Frames alternate slots: frame 2 goes to slot 0 and frame 3 to slot 1.
        const uint32_t slot = frame % 2;
        fillScene(*workloads[slot], frame);
        return slot;
    }
    MatchResult match(uint32_t slot) {
        // Sets up this slot's record from its new workload, then matches it against the other
        // slot's record, slot ^ 1.
        records[slot].setup(slots, &slot, 1);
        return records[slot].match(slots, records[slot ^ 1]);
    }
};

void BM_MatchFrame(benchmark::State &state) {
    Scene scene;
    uint32_t paired = 0;
    for (auto _ : state) {
        // Filling the frame is left out of the timing, so only set-up and matching are measured.
        state.PauseTiming();
        const uint32_t slot = scene.nextFrame();
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene.match(slot));
        // Only the last iteration's count of matched world transforms reaches the counter.
        paired = 0;
        for (const TransformMatch &m : scene.records[slot].workloadMatches[slot].worldMatches) {
            paired += m.matched;
        }
    }
    state.counters["paired"] = paired;
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMicrosecond);

void BM_InterpolateDrawnFrame(benchmark::State &state) {
    Scene scene;
    // Fills and matches one frame before the loop, so the loop times only the four blending
    // stages.
    const uint32_t slot = scene.nextFrame();
    scene.match(slot);
    const StageContext context{scene.slots, scene.records[slot], &scene.records[slot ^ 1], 0.5f, 0.25f, 1.0f};
    for (auto _ : state) {
        // The same matched frame is blended in this stage order on every iteration.
        interpolateViewProjections(context);
        interpolateWorldTransforms(context);
        interpolateTiles(context);
        interpolateLookAts(context);
        benchmark::DoNotOptimize(scene.workloads[slot]->drawData.interpolatedWorldTransforms.data());
    }
}
BENCHMARK(BM_InterpolateDrawnFrame)->Unit(benchmark::kMicrosecond);

} // namespace
