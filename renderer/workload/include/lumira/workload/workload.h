// One frame of recorded draw work: the draw data (plain vertex arrays), the framebuffer
// pairs and their projections and draw calls. The display-list side fills it on the
// graphics thread; after the hand-off the workload thread reads it. No GPU handles here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumira/workload/draw_call.h"
#include "lumira/workload/fixed_rect.h"

namespace Lumira {

enum class ProjectionType : uint32_t { Perspective = 1, Orthographic = 2, Rectangle = 3, Triangle = 4 };

struct Projection {
    ProjectionType type = ProjectionType(0);
    uint32_t transformIndex = 0;
    std::vector<DrawCall> drawCalls;
    FixedRect scissorUnionRect;

    void reset();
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

    void reset();
    bool isEmpty() const { return drawCallCount == 0; }
    bool lastProjectionMatches(uint32_t transformIndex, ProjectionType type) const;
    uint32_t addProjection(uint32_t transformIndex, ProjectionType type);
    void addDrawCall(const DrawCall &drawCall);
    Projection &lastProjection() { return projections[projectionCount - 1]; }
};

// Vertex arrays of every draw in the frame: four position floats, two texture-coordinate
// floats and four colour floats per vertex, three vertices per triangle.
struct DrawData {
    std::vector<float> positions;
    std::vector<float> texcoords;
    std::vector<float> colors;

    uint32_t triangleCount() const { return uint32_t(positions.size() / 12); }
    void clear();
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

    // Only the first fbPairCount are in use.
    std::vector<FramebufferPair> fbPairs;
    DrawData drawData;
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
