/*
 * Uploads a frame's draw-data lists into growable GPU buffers. Each buffer is recreated only when
 * a list outgrows it. DrawDataBuffers::upload picks the interpolated or game version of each list
 * and recomputes inverse transposes when the supplied ones can't be used. It then uploads every
 * list in a fixed order and stops at the first failure with a message. OutputBuffers::reserve
 * sizes the per-vertex output buffers for a vertex count without writing to them. A smaller later
 * upload reuses the earlier allocation and only changes used.
 */
#include "lumira/frame/draw_data_buffers.h"

#include <cstring>

namespace Lumira {

namespace {

static_assert(sizeof(RSPViewport) == 24 && sizeof(RSPFog) == 8 && sizeof(RSPLight) == 48 && sizeof(RSPLookAt) == 24,
              "records are uploaded as the shaders read them");
static_assert(sizeof(float4x4) == 64);

// Growing buffers take 1.5 times what is needed, in whole 256-byte blocks, 256 at least so
// that an empty list still binds.
uint64_t grownCapacity(uint64_t needed) {
    // For needed 1000: 1000 + 500 = 1500, plus 255 is 1755, masked down to 1536. For needed 0 the
    // result is 0, which is raised to 256.
    return std::max<uint64_t>(((needed + needed / 2) + 255) & ~uint64_t(255), 256);
}

// Every draw-data list is created usable as a storage, vertex and index buffer, so any list may be
// bound in any of those ways.
constexpr velt::RenderBufferFlags ListFlags =
    velt::RenderBufferFlag::STORAGE | velt::RenderBufferFlag::VERTEX | velt::RenderBufferFlag::INDEX;

// Takes the transpose of the full inverse, with t[r][c] = inv[c][r]. Normals transformed by the
// result stay perpendicular to surfaces transformed by m.
float4x4 inverseTranspose(const float4x4 &m) {
    const float4x4 inv = inverse(m);
    float4x4 t;
    for (uint32_t r = 0; r < 4; r++) {
        for (uint32_t c = 0; c < 4; c++) {
            t[r][c] = inv[c][r];
        }
    }
    return t;
}

} // namespace

// Keeps the existing buffer when it already holds size bytes. Otherwise the old buffer is dropped
// before creating the new one, so a failed creation leaves no buffer and zero capacity, and the
// next call tries again.
bool GrowableBuffer::reserve(velt::RenderDevice *device, uint64_t size, const velt::RenderBufferDesc &kind) {
    if (size <= capacity && buffer != nullptr) {
        return true;
    }
    buffer.reset();
    capacity = 0;
    // Only the size of the caller's description is replaced, and it becomes the grown capacity
    // rather than the exact request.
    velt::RenderBufferDesc desc = kind;
    desc.size = grownCapacity(size);
    buffer = device->createBuffer(desc);
    if (buffer == nullptr) {
        return false;
    }
    capacity = desc.size;
    return true;
}

bool GrowableBuffer::upload(velt::RenderDevice *device, const void *data, uint64_t size,
                            velt::RenderBufferFlags flags) {
    // The description carries size 0 because reserve overwrites the size anyway.
    if (!reserve(device, size, velt::RenderBufferDesc::UploadBuffer(0, flags))) {
        return false;
    }
    // An empty list skips mapping but still gets a buffer from reserve, and used is recorded as
    // zero.
    if (size > 0) {
        void *mapped = buffer->map();
        if (mapped == nullptr) {
            return false;
        }
        std::memcpy(mapped, data, size);
        buffer->unmap();
    }
    used = size;
    return true;
}

bool DrawDataBuffers::upload(velt::RenderDevice *device, const DrawData &data, bool interpolated,
                             std::string &failure) {
    // Blended lists stand in for the game's only when the stages wrote one entry per record.
    const auto blended = [&]<typename T>(const std::vector<T> &list, const std::vector<T> &game)
        -> const std::vector<T> & { return interpolated && list.size() == game.size() ? list : game; };
    const std::vector<float4x4> &world = blended(data.interpolatedWorldTransforms, data.worldTransforms);
    const std::vector<float4x4> *inverses = &data.invTWorldTransforms;
    // The supplied inverse transposes are used only when interpolating and when their count
    // matches the chosen world list. Otherwise they are recomputed into the member scratch vector,
    // which keeps its storage across frames.
    if (!interpolated || data.invTWorldTransforms.size() != world.size()) {
        inverseTransposes.resize(world.size());
        for (size_t i = 0; i < world.size(); i++) {
            inverseTransposes[i] = inverseTranspose(world[i]);
        }
        inverses = &inverseTransposes;
    }
    // Each list goes to its fixed DrawDataBuffer slot at its element size times its count, so an
    // empty list uploads zero bytes.
    const auto put = [&](DrawDataBuffer which, const auto &list, const char *name) {
        const uint64_t size = uint64_t(list.size()) * sizeof(list[0]);
        if (!buffers[uint32_t(which)].upload(device, list.data(), size, ListFlags)) {
            failure = std::string("unable to upload the ") + name + " list";
            return false;
        }
        return true;
    };
    using B = DrawDataBuffer;
    // The && chain stops at the first failed upload. Later buffers keep their previous contents,
    // and failure names the list that failed.
    return put(B::PosVector, data.posVector, "position") && put(B::VelVector, data.velVector, "velocity") &&
           put(B::TcVector, data.tcVector, "texture-coordinate") &&
           put(B::TcVelVector, data.tcVelVector, "texture-velocity") &&
           put(B::NormColVector, data.normColVector, "colour") &&
           put(B::ViewProjIndices, data.viewProjIndices, "view-projection index") &&
           put(B::WorldIndices, data.worldIndices, "world index") && put(B::FogIndices, data.fogIndices, "fog index") &&
           put(B::LightIndices, data.lightIndices, "light index") && put(B::LightCounts, data.lightCounts, "light count") &&
           put(B::LookAtIndices, data.lookAtIndices, "look-at index") &&
           put(B::ModifyPosUints, data.modifyPosUints, "vertex modification") &&
           put(B::FaceIndices, data.faceIndices, "face") && put(B::ViewportVector, data.rspViewportVector, "viewport") &&
           put(B::FogVector, data.rspFogVector, "fog") && put(B::LightVector, data.rspLightVector, "light") &&
           put(B::LookAtVector, blended(data.interpolatedLookAtVector, data.rspLookAtVector), "look-at") &&
           put(B::ViewProjTransforms, blended(data.interpolatedViewProjTransforms, data.viewProjTransforms),
               "view-projection") &&
           put(B::WorldTransforms, world, "world transform") &&
           put(B::InvTWorldTransforms, *inverses, "inverse-transpose") &&
           put(B::PrevWorldTransforms, blended(data.prevWorldTransforms, data.worldTransforms),
               "previous world transform");
}

bool OutputBuffers::reserve(velt::RenderDevice *device, uint32_t vertexCount, std::string &failure) {
    for (uint32_t i = 0; i < uint32_t(OutputBuffer::Count); i++) {
        GrowableBuffer &output = buffers[i];
        // Each output buffer is sized as vertexCount times that output's stride. A vertexCount of
        // 0 still yields 256-byte buffers.
        const uint64_t size = uint64_t(vertexCount) * strideOf(OutputBuffer(i));
        if (!output.reserve(device, size,
                            velt::RenderBufferDesc::DefaultBuffer(
                                0, velt::RenderBufferFlag::STORAGE | velt::RenderBufferFlag::VERTEX))) {
            failure = "unable to create a vertex output buffer";
            return false;
        }
        // used is reset because nothing has been written to the outputs yet.
        output.used = 0;
    }
    return true;
}

} // namespace Lumira
