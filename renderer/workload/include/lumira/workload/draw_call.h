// What the display-list side records for one draw: the rasteriser state it was drawn with,
// where its triangles lie in the workload's draw data, and the change set that tells the
// State which of those attributes to rebuild before the next draw.
#pragma once

#include <array>
#include <cstdint>

#include "lumira/workload/fixed_rect.h"

namespace Lumira {

enum class DrawAttribute : uint32_t {
    Zero = 0,
    UID = 1,
    Tris = 2,
    Scissor = 5,
    Combine = 7,
    Texture = 8,
    OtherMode = 9,
    GeometryMode = 11,
    PrimColor = 12,
    EnvColor = 13,
    FogColor = 14,
    FillColor = 15,
    BlendColor = 16,
    Lights = 18,
    FramebufferPair = 21,
    PrimDepth = 22,
    Convert = 23,
    Key = 24,
    ObjectRenderMode = 25,
    Extended = 26,
    ExtendedFlags = 27,
};

// The name the inspector shows for an attribute id.
const char *drawAttributeName(uint32_t id);

class DrawAttributeChanges {
public:
    DrawAttributeChanges() = default;
    explicit DrawAttributeChanges(uint32_t bits) : bits(bits) {}
    void set(DrawAttribute attribute) { bits |= 1u << uint32_t(attribute); }
    bool test(uint32_t id) const { return (bits >> (id % 32)) & 1; }
    bool any() const { return bits != 0; }
    uint32_t value() const { return bits; }

private:
    uint32_t bits = 0;
};

// A rectangle's texture steps are exactly one texel per pixel, forwards or backwards.
bool isUnitTextureStep(uint16_t dsdx, uint16_t dtdy);

// Cycle types of the other-mode high word's bits 20-21.
enum class CycleType : uint32_t { OneCycle = 0, TwoCycle = 1, Copy = 2, Fill = 3 };

inline CycleType cycleTypeOf(uint32_t otherModeHigh) {
    return CycleType((otherModeHigh >> 20) & 3);
}

struct TileSelection {
    bool active = false;
    uint8_t first = 0;
    uint8_t count = 0;
    bool operator==(const TileSelection &) const = default;
};

struct DrawCall {
    // Rasteriser state.
    uint32_t otherModeLow = 0;
    uint32_t otherModeHigh = 0;
    uint64_t combine = 0;
    uint32_t fillColor = 0;
    std::array<float, 4> primColor{};
    std::array<float, 4> envColor{};
    std::array<float, 4> blendColor{};
    std::array<float, 4> fogColor{};
    FixedRect scissor;
    uint8_t scissorMode = 0;
    TileSelection tiles;

    // Rectangle attributes: the rectangle the unit quad is placed on, its texture steps
    // (s5.10), its alignment origins and extend modes.
    FixedRect rect;
    int16_t rectDsdx = 0;
    int16_t rectDtdy = 0;
    uint16_t rectLeftOrigin = 0x800;
    uint16_t rectRightOrigin = 0x800;
    uint8_t rectExtendMode = 0;
    uint8_t scissorExtendMode = 0;
    uint32_t rectFlags = 0xFFFF;

    // Rectangle triangles [firstTriangle, firstTriangle + triangleCount) of the draw data.
    uint32_t firstTriangle = 0;
    uint32_t triangleCount = 0;
    // Geometry: faces [firstFace, firstFace + faceCount) of the draw data's faceIndices, the
    // geometry mode they were drawn with and the microcode's culling and shading bits.
    uint32_t firstFace = 0;
    uint32_t faceCount = 0;
    uint32_t geometryMode = 0;
    uint32_t cullBothMask = 0;
    uint32_t shadingSmoothMask = 0;
    bool noN = false;
    // Vertex depth test: 1 starts, 2 ends a group drawn when the vertex at this draw index
    // passes the depth test.
    uint8_t vertexTestZMode = 0;
    uint32_t vertexTestZIndex = 0;
    uint16_t minWorldIndex = UINT16_MAX;
    uint16_t maxWorldIndex = 0;
    // The draw's entries [tileIndex, tileIndex + tileCount) of the draw data's rdpTiles.
    uint32_t tileIndex = 0;
    uint32_t tileCount = 0;
    // Texel bounds sampled by the draw, per selected tile.
    std::array<std::array<int32_t, 2>, 8> texcoordMin{};
    std::array<std::array<int32_t, 2>, 8> texcoordMax{};
    // The colour the draw's pixels are mixed toward (RGB) by the amount in A: a material
    // preset's diffuse colour mix, or the inspector's highlight. Set on the workload thread.
    std::array<float, 4> colorMix{};

    CycleType cycleType() const { return cycleTypeOf(otherModeHigh); }
    bool depthCompare() const { return (otherModeLow >> 4) & 1; }
    bool depthUpdate() const { return (otherModeLow >> 5) & 1; }
};

} // namespace Lumira
