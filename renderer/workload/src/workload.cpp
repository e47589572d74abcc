/*
 * Builds the per-frame workload: a list of framebuffer pairs, each holding projections that in
 * turn hold draw calls, plus the shared draw data buffers. Pairs, projections and lights sit in
 * vectors that only grow, with fbPairCount, projectionCount and lightCount marking the live
 * prefix. This lets resets and additions reuse the earlier entries and their allocations instead
 * of freeing them.
 */
#include "lumira/workload/workload.h"

namespace Lumira {

namespace {

template <typename T>
void growTo(std::vector<T> &items, size_t count) {
    if (items.capacity() < count) {
        items.reserve(count * 2);
    }
    if (items.size() < count) {
        items.resize(count);
    }
}

} // namespace

const char *drawAttributeName(uint32_t id) {
    switch (DrawAttribute(id)) {
    case DrawAttribute::Zero: return "Zero";
    case DrawAttribute::UID: return "UID";
    case DrawAttribute::Tris: return "Tris";
    case DrawAttribute::Scissor: return "Scissor";
    case DrawAttribute::Combine: return "Combine";
    case DrawAttribute::Texture: return "Texture";
    case DrawAttribute::OtherMode: return "OtherMode";
    case DrawAttribute::GeometryMode: return "GeometryMode";
    case DrawAttribute::PrimColor: return "PrimColor";
    case DrawAttribute::EnvColor: return "EnvColor";
    case DrawAttribute::FogColor: return "FogColor";
    case DrawAttribute::FillColor: return "FillColor";
    case DrawAttribute::BlendColor: return "BlendColor";
    case DrawAttribute::Lights: return "Lights";
    case DrawAttribute::ObjectRenderMode: return "Object render mode";
    case DrawAttribute::Extended: return "Extended";
    default: return "Unknown";
    }
}

bool isUnitTextureStep(uint16_t dsdx, uint16_t dtdy) {
    // 0x0400 and 0xFC00 are +1024 and -1024 as signed 16-bit steps.
    const auto unit = [](uint16_t step) { return step == 0x0400 || step == 0xFC00; };
    return unit(dsdx) && unit(dtdy);
}

void Projection::reset() {
    type = ProjectionType(0);
    transformIndex = 0;
    drawCalls.clear();
    scissorUnionRect.reset();
    lightCount = 0;
    lightAccumulator.reset();
}

void Projection::addLight(const LightDescription &light) {
    lightCount++;
    // Slots beyond lightCount may still hold lights from an earlier use; the count alone decides
    // which lights are live.
    growTo(lights, lightCount);
    lights[lightCount - 1] = light;
}

void FramebufferPair::reset() {
    projectionCount = 0;
    drawCallCount = 0;
    depthRead = false;
    depthWrite = false;
    fillRectanglesOnly = true;
    for (uint32_t &count : rgbDitherCounts) {
        count = 0;
    }
    drawColorRect.reset();
    drawDepthRect.reset();
    scissorUnionRect.reset();
    endReason = 0;
    colorChanged = false;
    depthChanged = false;
    framebufferDependency = false;
    flags = 0;
    operations.clear();
}

bool FramebufferPair::lastProjectionMatches(uint32_t transformIndex, ProjectionType type) const {
    if (projectionCount == 0) {
        return false;
    }
    const Projection &last = projections[projectionCount - 1];
    return last.transformIndex == transformIndex && last.type == type;
}

uint32_t FramebufferPair::addProjection(uint32_t transformIndex, ProjectionType type) {
    const uint32_t index = projectionCount++;
    growTo(projections, projectionCount);
    Projection &projection = projections[index];
    // The reused slot may still hold an earlier projection's draw calls and lights, so it is reset
    // before it is filled.
    projection.reset();
    projection.transformIndex = transformIndex;
    projection.type = type;
    return index;
}

void FramebufferPair::addDrawCall(const DrawCall &drawCall) {
    Projection &projection = lastProjection();
    projection.drawCalls.push_back(drawCall);
    if (!drawCall.scissor.isNull()) {
        projection.scissorUnionRect.merge(drawCall.scissor);
    }
    depthRead = depthRead || drawCall.depthCompare();
    depthWrite = depthWrite || drawCall.depthUpdate();
    // Stays true only while every draw call is a fill-cycle draw inside a rectangle projection.
    fillRectanglesOnly =
        fillRectanglesOnly && projection.type == ProjectionType::Rectangle && drawCall.cycleType() == CycleType::Fill;
    drawCallCount++;
    // Bits 6-7 of otherModeHigh select one of the four dither counters.
    rgbDitherCounts[(drawCall.otherModeHigh >> 6) & 3]++;
}

void DrawData::clear() {
    positions.clear();
    texcoords.clear();
    colors.clear();
    posVector.clear();
    velVector.clear();
    tcVector.clear();
    tcVelVector.clear();
    normColVector.clear();
    viewProjIndices.clear();
    worldIndices.clear();
    fogIndices.clear();
    lightIndices.clear();
    lightCounts.clear();
    lookAtIndices.clear();
    posTransformed.clear();
    posScreen.clear();
    modifyPosUints.clear();
    faceIndices.clear();
    // The transform and viewport tables restart with one default entry each, so index 0 stays
    // valid after a clear.
    worldTransforms.assign(1, float4x4::identity());
    worldGroupIndices.assign(1, 0);
    worldSegmentedAddresses.assign(1, 0);
    worldPhysicalAddresses.assign(1, 0);
    worldVertexStarts.assign(1, 0);
    viewTransforms.assign(1, float4x4::identity());
    projTransforms.assign(1, float4x4::identity());
    viewProjTransforms.assign(1, float4x4::identity());
    viewProjGroupIndices.assign(1, 0);
    viewportOriginVector.assign(1, 2048);
    rspViewportVector.assign(1, RSPViewport());
    viewportClipRatios.assign(1, {1, 1, -1, -1});
    rspLightVector.clear();
    rspFogVector.clear();
    rspLookAtVector.clear();
    matrixGroups.assign(1, MatrixGroup());
    transformsByAddress.clear();
    rdpTiles.clear();
    textureTiles.clear();
    presetLights.clear();
    texcoordWrap = {};
}

void Workload::reset() {
    // The buffers are moved out before the reassignment so they keep their capacity, then cleared
    // after they are moved back.
    std::vector<FramebufferPair> pairs = std::move(fbPairs);
    DrawData data = std::move(drawData);
    std::vector<LoadOperation> loads = std::move(loadOperations);
    std::vector<TextureUpload> uploads = std::move(textureUploads);
    std::vector<WorkloadWarning> warningList = std::move(warnings);
    std::string failureText = std::move(failure);
    *this = Workload();
    fbPairs = std::move(pairs);
    drawData = std::move(data);
    drawData.clear();
    loadOperations = std::move(loads);
    loadOperations.clear();
    textureUploads = std::move(uploads);
    textureUploads.clear();
    warnings = std::move(warningList);
    warnings.clear();
    failure = std::move(failureText);
    failure.clear();
    // Guarantees at least one pair slot.
    growTo(fbPairs, 1);
}

bool Workload::addFramebufferPair(uint32_t colorAddress, uint8_t colorFormat, uint8_t colorPixelSize,
                                  uint16_t colorWidth, uint32_t depthAddress) {
    bool appended = false;
    // An empty last pair is reused instead of appending a new one. The return value tells whether
    // a slot was appended.
    if (fbPairCount == 0 || !fbPairs[fbPairCount - 1].isEmpty()) {
        fbPairCount++;
        growTo(fbPairs, fbPairCount);
        appended = true;
    }
    FramebufferPair &pair = fbPairs[fbPairCount - 1];
    pair.reset();
    pair.colorAddress = colorAddress;
    pair.colorFormat = colorFormat;
    pair.colorPixelSize = colorPixelSize;
    pair.colorWidth = colorWidth;
    pair.depthAddress = depthAddress;
    return appended;
}

} // namespace Lumira
