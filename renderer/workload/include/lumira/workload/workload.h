// One frame of recorded draw work: the draw data (plain vertex arrays), the framebuffer
// pairs and their projections and draw calls. The display-list side fills it on the
// graphics thread; after the hand-off the workload thread reads it. No GPU handles here.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lumira/tmem/loads.h"
#include "lumira/tmem/upload.h"
#include "lumira/workload/draw_call.h"
#include "lumira/workload/fixed_rect.h"
#include "lumira/workload/framebuffer_operation.h"
#include "lumira/workload/interpolation_records.h"
#include "lumira/workload/matrix.h"

namespace Lumira {

enum class ProjectionType : uint32_t { Perspective = 1, Orthographic = 2, Rectangle = 3, Triangle = 4 };

struct Projection {
    ProjectionType type = ProjectionType(0);
    uint32_t transformIndex = 0;
    std::vector<DrawCall> drawCalls;
    FixedRect scissorUnionRect;
    // Preset and estimated lights of a perspective projection; only the first lightCount
    // are in use.
    std::vector<LightDescription> lights;
    uint32_t lightCount = 0;
    LightAccumulator lightAccumulator;

    void reset();
    void addLight(const LightDescription &light);
};

struct FramebufferPair {
    uint32_t colorAddress = 0;
    uint8_t colorFormat = 0;
    uint8_t colorPixelSize = 0;
    uint16_t colorWidth = 0;
    uint32_t depthAddress = 0;
    // Only the first projectionCount are in use; the rest keep their storage for reuse.
    std::vector<Projection> projections;
    uint32_t projectionCount = 0;
    uint32_t drawCallCount = 0;
    bool depthRead = false;
    bool depthWrite = false;
    bool fillRectanglesOnly = true;
    uint32_t rgbDitherCounts[4] = {};
    FixedRect drawColorRect;
    FixedRect drawDepthRect;
    FixedRect scissorUnionRect;
    // Set when the pair closes: why, whether its images were drawn as something else
    // before (so it depends on framebuffer contents), and bit 0 of flags when the pair
    // cleared the next pair's depth image.
    uint32_t endReason = 0;
    bool colorChanged = false;
    bool depthChanged = false;
    bool framebufferDependency = false;
    uint32_t flags = 0;
    // Done on the GPU before the pair's draws.
    std::vector<FramebufferOperation> operations;

    void reset();
    bool isEmpty() const { return drawCallCount == 0; }
    bool lastProjectionMatches(uint32_t transformIndex, ProjectionType type) const;
    uint32_t addProjection(uint32_t transformIndex, ProjectionType type);
    void addDrawCall(const DrawCall &drawCall);
    Projection &lastProjection() { return projections[projectionCount - 1]; }
};

// A viewport: clip space (x, y, z, w) lands on the screen at
// (x / w * scale.x + translate.x, -y / w * scale.y + translate.y, z / w * scale.z + translate.z).
struct RSPViewport {
    float3 scale{};
    float3 translate{};
    bool operator==(const RSPViewport &) const = default;
};

// A light for the vertex shader: a direction (or a position with attenuation factors for a
// point light), its colour and its second colour.
struct RSPLight {
    float3 posDir{};
    float3 col{};
    float3 colc{};
    uint32_t kc = 0;
    uint32_t kl = 0;
    uint32_t kq = 0;
};

struct RSPFog {
    float mul = 0.0f;
    float offset = 0.0f;
};

struct RSPLookAt {
    float3 x{};
    float3 y{};
};

// How the frame interpolation may blend the matrices of a group: decompose them or not, and
// per component (position, rotation, scale, skew, perspective, vertices, texture coordinates,
// tiles, look-at, order, aspect) a mode; edit = 1 lets later commands change the group.
struct MatrixGroup {
    uint32_t id = 0xFFFFFFFFu;
    uint8_t decompose = 1;
    uint8_t pos = 2, rot = 2, sca = 2, skew = 2, persp = 2;
    uint8_t vert = 0, tc = 0;
    uint8_t tile = 2, lookAt = 2, order = 1, aspect = 0, edit = 0;
    bool operator==(const MatrixGroup &) const = default;
};

// Everything drawn in the frame. Rectangles: four position floats, two texture-coordinate
// floats and four colour floats per vertex, three vertices per triangle. Geometry: one entry
// per loaded vertex in every per-vertex list (a vertex's draw index is its entry number), the
// records those vertices refer to, and three draw indices per triangle in faceIndices.
struct DrawData {
    std::vector<float> positions;
    std::vector<float> texcoords;
    std::vector<float> colors;

    // Per-vertex lists, all in step.
    std::vector<float3> posVector;
    std::vector<float3> velVector;
    std::vector<std::array<float, 2>> tcVector;
    std::vector<std::array<float, 2>> tcVelVector;
    std::vector<std::array<uint8_t, 4>> normColVector;
    std::vector<uint16_t> viewProjIndices;
    std::vector<uint16_t> worldIndices;
    std::vector<uint16_t> fogIndices;
    std::vector<uint16_t> lightIndices;
    std::vector<uint8_t> lightCounts;
    std::vector<uint16_t> lookAtIndices;
    std::vector<float4> posTransformed;
    std::vector<float4> posScreen;
    // Screen positions written directly by the game: (2 x draw index [+1 for z], word).
    std::vector<std::array<uint32_t, 2>> modifyPosUints;
    std::vector<uint32_t> faceIndices;

    // Records the vertices refer to; entry 0 of the transforms and viewports is the default
    // that indices reset to 0 refer to.
    std::vector<float4x4> worldTransforms;
    std::vector<uint32_t> worldGroupIndices;
    std::vector<uint32_t> worldSegmentedAddresses;
    std::vector<uint32_t> worldPhysicalAddresses;
    std::vector<uint32_t> worldVertexStarts;
    std::vector<float4x4> viewTransforms;
    std::vector<float4x4> projTransforms;
    std::vector<float4x4> viewProjTransforms;
    std::vector<uint32_t> viewProjGroupIndices;
    std::vector<uint16_t> viewportOriginVector;
    std::vector<RSPViewport> rspViewportVector;
    std::vector<std::array<int16_t, 4>> viewportClipRatios;
    std::vector<RSPLight> rspLightVector;
    std::vector<RSPFog> rspFogVector;
    std::vector<RSPLookAt> rspLookAtVector;
    std::vector<MatrixGroup> matrixGroups;
    // Physical address a committed matrix came from -> its world or projection record.
    std::multimap<uint32_t, uint32_t> transformsByAddress;
    // Draw tiles in draw-call order (a draw call's tileIndex and tileCount), each with the
    // hash of the texture it samples.
    std::vector<RDPTile> rdpTiles;
    std::vector<TextureTile> textureTiles;
    // Lights of the enabled lights presets and the wrap period (s, t) of texture coordinates.
    std::vector<LightDescription> presetLights;
    std::array<float, 2> texcoordWrap{}; // the State's extended pair; 0: no wrap

    // Written by the frame matching: world transforms by matrix group id (ascending, equal
    // ids in transform order) and those without a group id.
    std::multimap<uint32_t, uint32_t> matrixGroupMap;
    std::vector<uint32_t> ungroupedTransforms;

    // Written for every drawn frame by the interpolation: the records blended to the frame's
    // weight (interpolated*), to the previous drawn frame's weight (prev*), and the
    // inverse-transposed world matrices for normals.
    std::vector<float4x4> interpolatedWorldTransforms;
    std::vector<float4x4> prevWorldTransforms;
    std::vector<float4x4> invTWorldTransforms;
    std::vector<float4x4> interpolatedViewTransforms;
    std::vector<float4x4> interpolatedProjTransforms;
    std::vector<float4x4> interpolatedViewProjTransforms;
    std::vector<float4x4> prevViewTransforms;
    std::vector<float4x4> prevProjTransforms;
    std::vector<float4x4> prevViewProjTransforms;
    std::vector<RDPTile> interpolatedRdpTiles;
    std::vector<RSPLookAt> interpolatedLookAtVector;

    DrawData() { clear(); }
    uint32_t triangleCount() const { return uint32_t(positions.size() / 12); }
    uint32_t vertexCount() const { return uint32_t(worldIndices.size()); }
    uint32_t faceCount() const { return uint32_t(faceIndices.size() / 3); }
    void clear();
};

// A doubtful command the display lists gave, for the developer; kind 0 concerns the load
// operation at index.
struct WorkloadWarning {
    uint32_t kind = 0;
    std::string message;
    uint32_t index = 0;
};

struct Workload {
    uint64_t submissionFrame = 0;
    uint32_t fbPairCount = 0;
    uint32_t closedPairCount = 0;
    uint32_t drawCallCount = 0;
    uint32_t gameRate = 0; // frames per second; 0: unknown
    uint32_t viWidth = 0;
    uint32_t viHeight = 0;
    // Developer limits: the last framebuffer pair and draw call to draw (negative: all),
    // and the interpolation weight of a repeat.
    int32_t lastFramebufferPair = -1;
    int32_t lastDrawCall = -1;
    float interpolationWeight = 0.0f;
    uint64_t id = 0;        // 1 for the first workload, +1 per stamp
    uint64_t presentId = 0; // the present request this workload waits behind
    bool repeat = false;    // re-submitted unchanged; does not release its slot
    uint32_t indexCount = 0;
    float extendedRenderFactor = 1.0f;
    // The free camera as the inspector set it when the workload was finished: its
    // perspective group takes these matrices in place of the game's.
    uint8_t freeCameraEnabled = 0;
    uint32_t freeCameraGroup = 0;
    float4x4 freeCameraView = float4x4::identity();
    float4x4 freeCameraProjection = float4x4::identity();

    // Only the first fbPairCount are in use.
    std::vector<FramebufferPair> fbPairs;
    DrawData drawData;
    // Texture-memory loads in the order the display lists gave them.
    std::vector<LoadOperation> loadOperations;
    // The textures the draw tiles sample, once per hash, as TMEM held them when drawn.
    std::vector<TextureUpload> textureUploads;
    std::vector<WorkloadWarning> warnings;
    // Why the frame's display lists were cut short; empty when they ran to the end.
    std::string failure;

    // Clears the workload, keeping the storage of its arrays.
    void reset();
    // Starts the pair for new images, reusing the last pair when nothing was drawn into
    // it; true when a pair was appended.
    bool addFramebufferPair(uint32_t colorAddress, uint8_t colorFormat, uint8_t colorPixelSize, uint16_t colorWidth,
                            uint32_t depthAddress);
    uint32_t currentFramebufferPairIndex() const { return fbPairCount == 0 ? 0 : fbPairCount - 1; }
    FramebufferPair &currentFramebufferPair() { return fbPairs[currentFramebufferPairIndex()]; }
};

} // namespace Lumira
