// The compute passes that do the geometry processor's per-vertex work on the GPU: the
// vertex process pass (transform, viewport, lighting, texture-coordinate generation, fog),
// the modify pass (screen positions the game wrote) and the world-space pass. Every binding
// is a storage buffer holding a draw-data list or record list as the host lays it out.
#pragma once

#include <cstdint>

#include "velt/render_layout_builders.h"

namespace Lumira {

// Push constants of the process and world passes.
struct RSPProcessCB {
    uint32_t vertexStart;
    uint32_t vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};
static_assert(sizeof(RSPProcessCB) == 16);
using RSPWorldCB = RSPProcessCB;

struct RSPModifyCB {
    uint32_t modifyCount;
};

// Bindings of the process pass, numbered as in rsp_process.comp; a set's descriptor index is
// its binding less one.
enum class RSPProcessBinding : uint32_t {
    SrcPos = 1, SrcVel, SrcTc, SrcTcVel, SrcCol, SrcNorm,
    SrcViewProjIndices, SrcWorldIndices, SrcFogIndices, SrcLightIndices, SrcLightCounts, SrcLookAtIndices,
    RSPViewportVector, RSPFogVector, RSPLightVector, RSPLookAtVector,
    ViewProjTransforms, WorldTransforms,
    DstPos, DstTc, DstCol,
};
constexpr uint32_t RSPProcessBindingCount = 21;

enum class RSPModifyBinding : uint32_t { SrcModifyPos = 1, ScreenPos };
constexpr uint32_t RSPModifyBindingCount = 2;

enum class RSPWorldBinding : uint32_t {
    SrcPos = 1, SrcVel, SrcNorm, SrcIndices, WorldMats, InvTWorldMats, PrevWorldMats, DstPos, DstNorm, DstVel,
};
constexpr uint32_t RSPWorldBindingCount = 10;

// A set of `count` storage buffers at bindings 1 to count; the last `writable` are written.
// The caller ends the builder.
velt::DescriptorSetLayoutBuilder storageSetBuilder(uint32_t count, uint32_t writable);

// Vertices per work group of the process and world passes.
constexpr uint32_t VertexGroupSize = 64;
constexpr uint32_t vertexGroupCount(uint32_t vertices) {
    return (vertices + VertexGroupSize - 1) / VertexGroupSize;
}

} // namespace Lumira
