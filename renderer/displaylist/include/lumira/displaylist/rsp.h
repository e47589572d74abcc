// The renderer's model of the console's geometry processor: segments, the matrix stacks and
// viewports, lights, fog and look-at, the table of 256 loaded vertices, the geometry mode
// and the texture state. Vertex loads and triangles turn this state into records of the
// current workload's draw data; only positions are transformed here (for culling, covered
// areas, branch tests and lines), lighting and fog are left to the vertex shader.
// Indices that commands carry are checked or clamped so no table is indexed past its end.
// Runs on the graphics thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lumira/displaylist/display_list.h"
#include "lumira/workload/matrix.h"
#include "lumira/workload/workload.h"

namespace Lumira {

class State;
struct GBI;

class RSP {
public:
    static constexpr uint32_t SegmentCount = 16;
    static constexpr int32_t ModelViewStackCapacity = 32;
    static constexpr int32_t ProjectionStackCapacity = 16;
    static constexpr int32_t ViewportStackCapacity = 16;
    static constexpr int32_t GeometryModeStackCapacity = 16;
    static constexpr int32_t OtherModeStackCapacity = 16;
    static constexpr int32_t MatrixGroupStackCapacity = 256;
    static constexpr uint16_t NoViewportOrigin = 2048;
    static constexpr uint32_t VertexCount = 256;
    static constexpr uint32_t LightCount = 8;

    // Geometry-mode bits the same in every microcode.
    static constexpr uint32_t GeometryFog = 0x10000;
    static constexpr uint32_t GeometryLighting = 0x20000;
    static constexpr uint32_t GeometryTextureGen = 0x40000;
    static constexpr uint32_t GeometryTextureGenLinear = 0x80000;
    static constexpr uint32_t GeometryPointLighting = 0x400000;

    // A loaded vertex in the console's 16-byte layout, decoded.
    struct Vertex {
        int16_t x = 0, y = 0, z = 0;
        int16_t s = 0, t = 0;
        std::array<uint8_t, 4> color{}; // r, g, b, a, or normal x, y, z and alpha
    };

    // A light record in the console's 16-byte layout, as bytes in console order.
    using Light = std::array<uint8_t, 16>;

    struct OtherMode {
        uint32_t low = 0;
        uint32_t high = 0;
    };

    struct VertexOverride {
        bool enabled = false;
        uint32_t bufferAddress = 0;
        uint32_t baseAddress = 0;
    };

    struct Texture {
        uint8_t tile = 0;
        uint8_t levels = 0;
        uint8_t on = 0;
        uint16_t scaleS = 0;
        uint16_t scaleT = 0;
    };

    explicit RSP(State *state) : state(state) {}

    void reset();
    // Restores what extended commands set.
    void resetExtended();
    // Takes over the microcode's flags and flag constants when its table becomes current.
    void setGBI(GBI *gbi);
    void setNoN(bool value);

    // Segments.
    void setSegment(uint32_t segment, uint32_t address);
    // Segment base plus offset (24 bits), or the physical address itself when extended
    // addressing is on and bit 31 is set.
    uint32_t fromSegmented(uint32_t address) const;
    uint32_t maskPhysicalAddress(uint32_t address) const;
    // The same, rounded down to 8 bytes: the address of a command, matrix or vertex.
    uint32_t fromSegmentedMasked(uint32_t address) const { return maskPhysicalAddress(fromSegmented(address)); }
    // Rounded down to 4 bytes: the 12-byte vertices.
    uint32_t fromSegmentedMaskedWord(uint32_t address) const;

    // Geometry mode and texture.
    void setGeometryMode(uint32_t mask);
    void clearGeometryMode(uint32_t mask);
    void modifyGeometryMode(uint32_t andMask, uint32_t orMask);
    uint32_t geometryMode() const { return geometryModeStack[geometryModeStackSize - 1]; }
    void pushGeometryMode();
    void popGeometryMode();
    // Other mode: the RSP keeps its own copy and hands every change to the RDP.
    void setOtherMode(uint32_t high, uint32_t low);
    void setOtherModeL(uint32_t length, uint32_t shift, uint32_t value);
    void setOtherModeH(uint32_t length, uint32_t shift, uint32_t value);
    void pushOtherMode();
    void popOtherMode();
    const OtherMode &otherMode() const { return otherModeStack[otherModeStackSize - 1]; }
    void setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t scaleS, uint16_t scaleT);

    // Matrices and viewports.
    void matrix(uint32_t address, uint8_t params);
    void applyMatrix(const float4x4 &m, uint32_t address, uint8_t params);
    void popMatrix(uint32_t count);
    void pushProjectionMatrix();
    void popProjectionMatrix();
    void insertMatrix(uint16_t offset, uint32_t value);
    void forceMatrix(uint32_t address);
    void computeModelViewProj();
    void setModelViewProjChanged(bool changed) { modelViewProjChanged = changed; }
    ProjectionType projectionKind() const;
    void setViewport(uint32_t address);
    void setViewportOrigin(uint32_t address, uint16_t origin, int16_t offsetX, int16_t offsetY);
    void setViewportAlignment(uint16_t origin, int16_t offsetX, int16_t offsetY);
    void pushViewport();
    void popViewport();
    // View and projection given directly as float matrices by extended commands.
    void setExtendedViewMatrix(uint32_t address);
    void setExtendedProjectionMatrix(uint32_t address);
    void setClipRatio(uint32_t index, int16_t value);
    void setClipRatios(int16_t ratio);
    const RSPViewport &viewport() const { return viewportStack[viewportStackSize - 1]; }
    const float4x4 &modelView() const { return modelViewStack[modelViewStackSize - 1]; }
    // The projection as the game set it (view and projection merged) and its estimated parts.
    const float4x4 &viewProjection() const { return viewProjectionMatrixStack[projectionStackSize - 1]; }
    const float4x4 &viewEstimate() const { return viewMatrixStack[projectionStackSize - 1]; }
    const float4x4 &projectionEstimate() const { return projectionMatrixStack[projectionStackSize - 1]; }

    // Lights, fog and look-at.
    void setLight(uint32_t index, uint32_t address);
    void setLightColor(uint32_t index, uint32_t color);
    void setLightCount(uint32_t count);
    void setLookAt(uint32_t index, uint32_t address);
    void setLookAtVectors(const float3 &x, const float3 &y);
    void setFog(int16_t multiplier, int16_t offset);
    // What the sprite (object) commands keep: the render mode word, and the object texture load
    // that is skipped when its status word already holds the wanted value.
    void setObjectRenderMode(uint32_t mode);
    void objectLoadTexture(uint32_t w0, uint32_t w1);
    void resetObjects();

    // Brings the world, projection, light, fog and look-at records of the draw data up to
    // date before vertices are added.
    void commitVertexState();
    void commitProjection(ProjectionType kind);
    // Interpolation settings the game declares for the matrices that follow, or changes
    // afterwards by the address a committed matrix came from.
    void matrixGroup(uint32_t id, bool push, bool proj, const MatrixGroup &settings, uint8_t editA, uint8_t editB);
    void popMatrixGroup(uint32_t count, bool proj);

    // Vertices.
    void setVertex(uint32_t address, uint32_t count, uint32_t first);
    void setVertexColorIndexed(uint32_t address, uint32_t count, uint32_t first);
    // 24-byte records that carry the previous position after the vertex.
    void setVertexPrevPos(uint32_t address, uint32_t count, uint32_t first);
    void setVertexColorBase(uint32_t address);
    // Slot 0 replaces the positions of the vertices loaded from the shadowed buffer, slot 1
    // their position deltas, with host floats read from the override buffer.
    void setVertexOverride(bool enabled, uint32_t slot, uint32_t bufferAddress, uint32_t baseAddress);
    void modifyVertex(uint32_t vertex, uint32_t where, uint32_t value);
    // Moves the cursor to the list at address when the test on the vertex passes.
    void branchZ(uint32_t address, uint32_t vertex, uint32_t value, DisplayList **cursor);
    void branchW(uint32_t address, uint32_t vertex, uint32_t value, DisplayList **cursor);

    // Triangles and lines.
    void drawTri(uint32_t a, uint32_t b, uint32_t c) { drawIndexedTri(a, b, c, false); }
    void drawIndexedTri(uint32_t a, uint32_t b, uint32_t c, bool raw);
    void drawLine(uint32_t a, uint32_t b, uint32_t width);
    // Degenerate triangles that delimit the triangles drawn only when a vertex passes the
    // depth test.
    void vertexTestZ(uint32_t vertex);
    void endVertexTestZ();

    State *state;
    std::array<uint32_t, SegmentCount> segments{};
    bool noN = false;
    // The microcode's encoding of the matrix parameter and geometry-mode bits.
    uint32_t projectionMask = 0;
    uint32_t loadMask = 0;
    uint32_t pushMask = 0;
    uint32_t shadingSmoothMask = 0;
    uint32_t cullFrontMask = 0;
    uint32_t cullBothMask = 0;
    bool pointLighting = false;

    std::array<float4x4, ModelViewStackCapacity> modelViewStack{};
    std::array<uint32_t, ModelViewStackCapacity> modelViewSegmentedAddresses{};
    std::array<uint32_t, ModelViewStackCapacity> modelViewPhysicalAddresses{};
    int32_t modelViewStackSize = 1;
    std::array<float4x4, ProjectionStackCapacity> viewMatrixStack{};
    std::array<float4x4, ProjectionStackCapacity> projectionMatrixStack{};
    std::array<float4x4, ProjectionStackCapacity> viewProjectionMatrixStack{};
    std::array<uint32_t, ProjectionStackCapacity> projectionSegmentedAddresses{};
    std::array<uint32_t, ProjectionStackCapacity> projectionPhysicalAddresses{};
    int32_t projectionStackSize = 1;
    float4x4 invProjection;
    bool invProjectionValid = false;
    bool projectionChanged = false;
    bool viewportChanged = false;
    float4x4 modelViewProj;
    bool modelViewProjChanged = false;
    bool modelViewProjForced = false;
    int32_t pairProjectionIndex = -1;
    std::array<RSPViewport, ViewportStackCapacity> viewportStack{};
    std::array<uint16_t, ViewportStackCapacity> viewportOrigins{};
    uint16_t viewportOrigin = NoViewportOrigin;
    int16_t viewportOffsetX = 0;
    int16_t viewportOffsetY = 0;
    int32_t viewportStackSize = 1;
    std::array<int16_t, 4> clipRatios{1, 1, -1, -1};

    uint16_t curViewProjIndex = 0;
    uint16_t curWorldIndex = 0;
    uint16_t curFogIndex = 0;
    uint16_t curLightIndex = 0;
    uint16_t curLookAtIndex = 0;
    uint8_t curLightCount = 0;

    std::array<Vertex, VertexCount> vertices{};
    std::array<uint32_t, VertexCount> vertexIndices{};
    std::array<uint64_t, VertexCount / 64> usedVertices{};
    uint32_t vertexColorBase = 0;

    std::array<Light, LightCount> lights{};
    uint32_t numLights = 0;
    uint32_t fogVectorIndex = 0;
    uint32_t lightVectorIndex = 0;
    uint32_t lightVectorCount = 0;
    uint32_t lookAtVectorIndex = 0;
    bool fogChanged = true;
    bool lightsChanged = false;
    bool lookAtChanged = true;
    std::array<float3, 2> lookAt{};
    RSPFog fog;

    std::array<uint32_t, GeometryModeStackCapacity> geometryModeStack{};
    int32_t geometryModeStackSize = 1;
    std::array<OtherMode, OtherModeStackCapacity> otherModeStack{};
    int32_t otherModeStackSize = 1;

    struct MatrixGroupStack {
        std::array<MatrixGroup, MatrixGroupStackCapacity> groups;
        int32_t size = 1;
        bool changed = false;
        uint32_t index = 0;
    };
    MatrixGroupStack modelViewGroups;
    MatrixGroupStack projectionGroups;

    float4x4 extendedView;
    float4x4 extendedProjection;
    float4x4 extendedViewProjection;
    std::array<float4, 3> extendedViewProjectionRows{};
    float4x4 invExtendedView;
    float4x4 invExtendedProjection;
    float4x4 invExtendedViewProjection;

    std::array<VertexOverride, 2> vertexOverrides{};
    bool forceBranch = false;
    uint8_t vertexTestZMode = 0;
    uint32_t vertexTestZIndex = 0;
    Texture texture;
    uint32_t objectRenderMode = 0;
    // The last object structure read, in emulated memory's host word order.
    std::array<uint8_t, 256> objectBuffer{};
    std::array<uint32_t, 4> objectStatus{};

private:
    // Host pointer to count bytes of emulated memory at a physical address, or null.
    const uint8_t *read(uint32_t address, uint32_t size) const;
    // The records of a load into [first, first + count), or null when the range leaves the
    // table or the records leave emulated memory.
    const uint8_t *vertexRecords(uint32_t physical, uint32_t count, uint32_t first, uint32_t stride) const;
    void loadVertices(uint32_t address, uint32_t count, uint32_t first, uint32_t stride);
    void appendVertices(uint32_t first, uint32_t count, uint32_t physical, uint32_t stride);
    void applyOverride(const VertexOverride &slot, std::vector<float3> &target, uint32_t firstIndex, uint32_t count,
                       uint32_t physical, uint32_t stride);
    void transformVertex(uint32_t drawIndex);
    void growCoveredArea(const std::array<uint32_t, 3> &indices);
    void markUsed(uint32_t vertex) { usedVertices[vertex / 64] |= 1ull << (vertex % 64); }
    bool isUsed(uint32_t vertex) const { return (usedVertices[vertex / 64] >> (vertex % 64)) & 1; }
    uint32_t appendVertexCopy(uint32_t drawIndex);
    void setExtendedMatrix(uint32_t address, float4x4 &matrix, float4x4 &inverseMatrix);
    float3 transformDirection(const float3 &d) const;
    void pushGroup(MatrixGroupStack &stack);
};

} // namespace Lumira
