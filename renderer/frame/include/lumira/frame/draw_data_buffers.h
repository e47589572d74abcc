// GPU copies of a workload's draw data for the vertex passes and the raster draws: one
// growing upload buffer per list, and the buffers the passes write (screen positions,
// texture coordinates, colours, and the world-space streams). Used on the workload thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "lumira/workload/workload.h"
#include "velt/render_interface.h"

namespace Lumira {

// A buffer that grows to fit; `used` counts the bytes handed out in the current workload.
struct GrowableBuffer {
    std::unique_ptr<velt::RenderBuffer> buffer;
    uint64_t capacity = 0;
    uint64_t used = 0;

    // Makes room for `size` bytes (a new buffer loses the old contents); false when the
    // device cannot make it.
    bool reserve(velt::RenderDevice *device, uint64_t size, const velt::RenderBufferDesc &kind);
    // Reserves in the upload heap and copies the bytes in.
    bool upload(velt::RenderDevice *device, const void *data, uint64_t size, velt::RenderBufferFlags flags);
};

// How a drawn frame blends the two latest game frames: the weights of the frame drawn
// before it and of itself (0: the previous game frame, 1: the current one), and whether the
// draw data's interpolated lists hold the blend.
struct FrameBlend {
    float prevFrameWeight = 0.0f;
    float curFrameWeight = 1.0f;
    bool interpolated = false;
};

enum class DrawDataBuffer : uint32_t {
    PosVector, VelVector, TcVector, TcVelVector, NormColVector,
    ViewProjIndices, WorldIndices, FogIndices, LightIndices, LightCounts, LookAtIndices,
    ModifyPosUints, FaceIndices,
    ViewportVector, FogVector, LightVector, LookAtVector,
    ViewProjTransforms, WorldTransforms, InvTWorldTransforms, PrevWorldTransforms,
    Count
};

class DrawDataBuffers {
public:
    // Uploads every list of the draw data. When `interpolated`, the world, previous world,
    // inverse-transposed and view-projection matrices and the look-ats come from the lists
    // the interpolation stages wrote for the drawn frame; otherwise the game's matrices
    // serve as current and previous alike. False, with the reason in `failure`, on failure.
    bool upload(velt::RenderDevice *device, const DrawData &data, bool interpolated, std::string &failure);
    GrowableBuffer &operator[](DrawDataBuffer which) { return buffers[uint32_t(which)]; }

private:
    std::array<GrowableBuffer, uint32_t(DrawDataBuffer::Count)> buffers;
    std::vector<float4x4> inverseTransposes;
};

enum class OutputBuffer : uint32_t { ScreenPos, Texcoords, Colors, WorldPos, WorldNorm, WorldVel, Count };

class OutputBuffers {
public:
    // Room for the workload's vertices in every stream, nothing handed out yet.
    bool reserve(velt::RenderDevice *device, uint32_t vertexCount, std::string &failure);
    GrowableBuffer &operator[](OutputBuffer which) { return buffers[uint32_t(which)]; }
    // Bytes per vertex of a stream.
    static uint32_t strideOf(OutputBuffer which) { return which == OutputBuffer::Texcoords ? 8 : 16; }

private:
    std::array<GrowableBuffer, uint32_t(OutputBuffer::Count)> buffers;
};

} // namespace Lumira
