#include "lumira/displaylist/rsp.h"

#include <cmath>
#include <cstring>

#include "lumira/displaylist/console_memory.h"
#include "lumira/displaylist/gbi.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

void RSP::reset() {
    modelViewStackSize = 1;
    projectionStackSize = 1;
    viewportStackSize = 1;
    geometryModeStackSize = 1;
    otherModeStackSize = 1;
    modelViewStack.fill(float4x4());
    modelViewSegmentedAddresses.fill(0);
    modelViewPhysicalAddresses.fill(0);
    viewMatrixStack[0] = projectionMatrixStack[0] = viewProjectionMatrixStack[0] = float4x4();
    projectionSegmentedAddresses[0] = projectionPhysicalAddresses[0] = 0;
    invProjectionValid = false;
    vertices.fill(Vertex());
    vertexIndices.fill(0);
    usedVertices.fill(0);
    lights.fill(Light());
    segments.fill(0);
    viewportStack[0] = RSPViewport();
    clipRatios = {1, 1, -1, -1};
    texture = Texture();
    curViewProjIndex = curWorldIndex = curFogIndex = curLightIndex = curLookAtIndex = 0;
    curLightCount = 0;
    projectionChanged = viewportChanged = false;
    pairProjectionIndex = -1;
    lightsChanged = false;
    fog = RSPFog();
    modelViewProj = float4x4();
    modelViewProjChanged = modelViewProjForced = false;
    numLights = fogVectorIndex = lightVectorIndex = lightVectorCount = lookAtVectorIndex = 0;
    vertexColorBase = 0;
    lookAt = {};
    otherModeStack[0] = {0, 0x80CFF};
    geometryModeStack[0] = 0x800000;
    fogChanged = lookAtChanged = true;
    resetExtended();
}

void RSP::resetExtended() {
    vertexTestZMode = 0;
    vertexTestZIndex = 0;
    viewportOrigin = NoViewportOrigin;
    viewportOffsetX = viewportOffsetY = 0;
    viewportOrigins[0] = NoViewportOrigin;
    for (MatrixGroupStack *stack : {&modelViewGroups, &projectionGroups}) {
        stack->size = 1;
        stack->changed = false;
        stack->index = 0;
        stack->groups[0] = MatrixGroup();
    }
    extendedView = extendedProjection = extendedViewProjection = float4x4::identity();
    invExtendedView = invExtendedProjection = invExtendedViewProjection = float4x4::identity();
    extendedViewProjectionRows = {extendedViewProjection[0], extendedViewProjection[1], extendedViewProjection[2]};
    vertexOverrides = {};
    forceBranch = false;
}

void RSP::setGBI(GBI *gbi) {
    noN = gbi->ucodeFlags.noN != 0;
    projectionMask = gbi->constant(GBIConstant::MatrixProjection);
    loadMask = gbi->constant(GBIConstant::MatrixLoad);
    pushMask = gbi->constant(GBIConstant::MatrixPush);
    shadingSmoothMask = gbi->constant(GBIConstant::ShadingSmooth);
    cullFrontMask = gbi->constant(GBIConstant::CullFront);
    cullBothMask = gbi->constant(GBIConstant::CullBoth);
    pointLighting = gbi->pointLighting != 0;
}

void RSP::setNoN(bool value) {
    if (value != noN) {
        state->flushAttributes();
        noN = value;
    }
}

void RSP::setSegment(uint32_t segment, uint32_t address) {
    segments[segment % SegmentCount] = address;
}

uint32_t RSP::fromSegmented(uint32_t address) const {
    if ((address & 0x80000000u) != 0 && state->extendedAddressing) {
        return address;
    }
    return segments[(address >> 24) & 0xF] + (address & 0xFFFFFF);
}

uint32_t RSP::maskPhysicalAddress(uint32_t address) const {
    if ((address & 0x80000000u) != 0 && state->extendedAddressing) {
        return address & 0x7FFFFFFFu;
    }
    return address & 0xFFFFF8u;
}

uint32_t RSP::fromSegmentedMaskedWord(uint32_t address) const {
    const uint32_t physical = fromSegmented(address);
    if ((physical & 0x80000000u) != 0 && state->extendedAddressing) {
        return physical & 0x7FFFFFFFu;
    }
    return physical & 0xFFFFFCu;
}

const uint8_t *RSP::read(uint32_t address, uint32_t size) const {
    return state->rdramPointer(address, size);
}

void RSP::setGeometryMode(uint32_t mask) {
    geometryModeStack[geometryModeStackSize - 1] |= mask;
    state->markAttributeChanged(DrawAttribute::GeometryMode);
}

void RSP::clearGeometryMode(uint32_t mask) {
    geometryModeStack[geometryModeStackSize - 1] &= ~mask;
    state->markAttributeChanged(DrawAttribute::GeometryMode);
}

void RSP::modifyGeometryMode(uint32_t andMask, uint32_t orMask) {
    uint32_t &mode = geometryModeStack[geometryModeStackSize - 1];
    mode = (mode & andMask) | orMask;
    state->markAttributeChanged(DrawAttribute::GeometryMode);
}

void RSP::pushGeometryMode() {
    if (geometryModeStackSize < GeometryModeStackCapacity) {
        geometryModeStack[geometryModeStackSize] = geometryModeStack[geometryModeStackSize - 1];
        geometryModeStackSize++;
    }
}

void RSP::popGeometryMode() {
    if (geometryModeStackSize >= 2) {
        geometryModeStackSize--;
        state->markAttributeChanged(DrawAttribute::GeometryMode);
    }
}

namespace {

// The field's bits are cleared and the value ORed in as it is, as the console does.
uint32_t replaceField(uint32_t word, uint32_t length, uint32_t shift, uint32_t value) {
    const uint64_t bits = length >= 32 ? 0xFFFFFFFFull : ((1ull << length) - 1);
    const uint32_t mask = shift >= 32 ? 0 : uint32_t(bits << shift);
    return (word & ~mask) | value;
}

} // namespace

void RSP::setOtherMode(uint32_t high, uint32_t low) {
    otherModeStack[otherModeStackSize - 1] = {low, high};
    state->rdp.setOtherMode(high, low);
}

void RSP::setOtherModeL(uint32_t length, uint32_t shift, uint32_t value) {
    const OtherMode &top = otherMode();
    setOtherMode(top.high, replaceField(top.low, length, shift, value));
}

void RSP::setOtherModeH(uint32_t length, uint32_t shift, uint32_t value) {
    const OtherMode &top = otherMode();
    setOtherMode(replaceField(top.high, length, shift, value), top.low);
}

void RSP::pushOtherMode() {
    if (otherModeStackSize < OtherModeStackCapacity) {
        otherModeStack[otherModeStackSize] = otherModeStack[otherModeStackSize - 1];
        otherModeStackSize++;
    }
}

void RSP::popOtherMode() {
    if (otherModeStackSize >= 2) {
        otherModeStackSize--;
        state->rdp.setOtherMode(otherMode().high, otherMode().low);
    }
}

void RSP::setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t scaleS, uint16_t scaleT) {
    texture = {tile, uint8_t(level + 1), on, scaleS, scaleT};
}

void RSP::matrix(uint32_t address, uint8_t params) {
    const uint8_t *data = read(fromSegmentedMasked(address), 64);
    if (data == nullptr) {
        return;
    }
    uint32_t words[16];
    std::memcpy(words, data, sizeof(words));
    applyMatrix(decodeFixedMatrix(words), address, params);
}

void RSP::applyMatrix(const float4x4 &m, uint32_t address, uint8_t params) {
    const uint32_t physical = fromSegmentedMasked(address);
    if ((params & projectionMask) != 0) {
        const int32_t top = projectionStackSize - 1;
        if ((params & loadMask) != 0) {
            viewProjectionMatrixStack[top] = m;
            if (hasProjectiveW(m)) {
                estimateViewProjection(m, viewMatrixStack[top], projectionMatrixStack[top]);
            } else {
                projectionMatrixStack[top] = m;
                viewMatrixStack[top] = float4x4::identity();
            }
        } else {
            viewProjectionMatrixStack[top] = m * viewProjectionMatrixStack[top];
            // An affine matrix multiplied onto the projection moves the camera.
            if (!isAffineMatrix(m) || m == float4x4::identity()) {
                projectionMatrixStack[top] = m * projectionMatrixStack[top];
            } else {
                viewMatrixStack[top] = m * viewMatrixStack[top];
            }
        }
        projectionSegmentedAddresses[top] = address;
        projectionPhysicalAddresses[top] = physical;
        projectionChanged = true;
        invProjectionValid = false;
    } else {
        if ((params & pushMask) != 0 && modelViewStackSize < ModelViewStackCapacity) {
            modelViewStack[modelViewStackSize] = modelViewStack[modelViewStackSize - 1];
            modelViewStackSize++;
        }
        const int32_t top = modelViewStackSize - 1;
        modelViewStack[top] = (params & loadMask) != 0 ? m : m * modelViewStack[top];
        modelViewSegmentedAddresses[top] = address;
        modelViewPhysicalAddresses[top] = physical;
    }
    modelViewProjChanged = true;
}

void RSP::popMatrix(uint32_t count) {
    for (uint32_t i = 0; i < count && modelViewStackSize >= 2; i++) {
        modelViewStackSize--;
        modelViewProjChanged = true;
    }
}

void RSP::pushProjectionMatrix() {
    if (projectionStackSize < ProjectionStackCapacity) {
        const int32_t top = projectionStackSize - 1;
        viewMatrixStack[top + 1] = viewMatrixStack[top];
        projectionMatrixStack[top + 1] = projectionMatrixStack[top];
        viewProjectionMatrixStack[top + 1] = viewProjectionMatrixStack[top];
        projectionSegmentedAddresses[top + 1] = projectionSegmentedAddresses[top];
        projectionPhysicalAddresses[top + 1] = projectionPhysicalAddresses[top];
        projectionStackSize++;
    }
}

void RSP::popProjectionMatrix() {
    if (projectionStackSize >= 2) {
        projectionStackSize--;
        modelViewProjChanged = true;
        projectionChanged = true;
        invProjectionValid = false;
    }
}

void RSP::insertMatrix(uint16_t offset, uint32_t value) {
    const uint32_t o = (uint32_t(offset) + 128) & 0xFFFF;
    if (o > 191) {
        return;
    }
    float4x4 *target;
    uint32_t d;
    if (o >= 128) {
        target = &modelViewProj;
        modelViewProjForced = true;
        d = o - 128;
    } else if (o < 64) {
        target = &modelViewStack[modelViewStackSize - 1];
        d = o;
    } else {
        target = &viewProjectionMatrixStack[projectionStackSize - 1];
        projectionChanged = true;
        invProjectionValid = false;
        d = o - 64;
    }
    const uint32_t e = d < 32 ? d : d - 32;
    const uint32_t row = e >> 3;
    const uint32_t column = (d >> 1) & 3;
    const auto set = d < 32 ? setFixedMatrixInteger : setFixedMatrixFraction;
    set(*target, row, column, uint16_t(value >> 16));
    set(*target, row, column + 1, uint16_t(value));
}

void RSP::forceMatrix(uint32_t address) {
    const uint8_t *data = read(fromSegmentedMasked(address), 64);
    if (data == nullptr) {
        return;
    }
    uint32_t words[16];
    std::memcpy(words, data, sizeof(words));
    modelViewProj = decodeFixedMatrix(words);
    modelViewProjChanged = false;
    modelViewProjForced = true;
}

void RSP::computeModelViewProj() {
    modelViewProj = modelView() * viewProjection();
    modelViewProjChanged = false;
    modelViewProjForced = false;
}

ProjectionType RSP::projectionKind() const {
    const float4x4 &p = projectionEstimate();
    const bool perspective = p[3][3] == 0.0f && std::fabs(p[1][1]) > 1e-6f;
    return perspective ? ProjectionType::Perspective : ProjectionType::Orthographic;
}

void RSP::setViewport(uint32_t address) {
    setViewportOrigin(address, viewportOrigin, viewportOffsetX, viewportOffsetY);
}

void RSP::setViewportOrigin(uint32_t address, uint16_t origin, int16_t offsetX, int16_t offsetY) {
    const uint8_t *data = read(fromSegmentedMasked(address), 16);
    if (data == nullptr) {
        return;
    }
    RSPViewport &v = viewportStack[viewportStackSize - 1];
    v.scale = {consoleHalf(data, 0) / 4.0f, consoleHalf(data, 2) / 4.0f, consoleHalf(data, 4) / 1024.0f};
    const int32_t x = state->rdp.applyOrigin(consoleHalf(data, 8), origin);
    v.translate = {float(x + offsetX) / 4.0f, float(consoleHalf(data, 10) + offsetY) / 4.0f,
                   consoleHalf(data, 12) / 1024.0f};
    viewportOrigins[viewportStackSize - 1] = origin;
    viewportChanged = true;
}

void RSP::setViewportAlignment(uint16_t origin, int16_t offsetX, int16_t offsetY) {
    viewportOrigin = origin;
    viewportOffsetX = offsetX;
    viewportOffsetY = offsetY;
}

void RSP::pushViewport() {
    if (viewportStackSize < ViewportStackCapacity) {
        viewportStack[viewportStackSize] = viewportStack[viewportStackSize - 1];
        viewportOrigins[viewportStackSize] = viewportOrigins[viewportStackSize - 1];
        viewportStackSize++;
    }
}

void RSP::popViewport() {
    if (viewportStackSize >= 2) {
        viewportStackSize--;
        viewportChanged = true;
    }
}

void RSP::setExtendedViewMatrix(uint32_t address) {
    setExtendedMatrix(address, extendedView, invExtendedView);
}

void RSP::setExtendedProjectionMatrix(uint32_t address) {
    setExtendedMatrix(address, extendedProjection, invExtendedProjection);
}

void RSP::setExtendedMatrix(uint32_t address, float4x4 &matrix, float4x4 &inverseMatrix) {
    const uint8_t *data = read(fromSegmentedMasked(address), 64);
    if (data == nullptr) {
        return;
    }
    // Sixteen host floats, one per word.
    std::memcpy(&matrix, data, sizeof(float4x4));
    inverseMatrix = inverse(matrix);
    extendedViewProjection = extendedView * extendedProjection;
    extendedViewProjectionRows = {extendedViewProjection[0], extendedViewProjection[1], extendedViewProjection[2]};
    invExtendedViewProjection = inverse(extendedViewProjection);
    projectionChanged = modelViewProjChanged = lightsChanged = lookAtChanged = true;
}

void RSP::setClipRatio(uint32_t index, int16_t value) {
    // The commands derive the index from an offset; anything past the four ratios is dropped.
    if (index >= clipRatios.size()) {
        return;
    }
    clipRatios[index] = value;
    viewportChanged = true;
}

void RSP::setClipRatios(int16_t ratio) {
    clipRatios = {ratio, ratio, int16_t(-ratio), int16_t(-ratio)};
    viewportChanged = true;
}

void RSP::setLight(uint32_t index, uint32_t address) {
    if (index >= LightCount) {
        return;
    }
    const uint8_t *data = read(fromSegmentedMasked(address), 16);
    if (data == nullptr) {
        return;
    }
    for (uint32_t b = 0; b < 16; b++) {
        lights[index][b] = consoleByte(data, b);
    }
    lightsChanged = true;
}

void RSP::setLightColor(uint32_t index, uint32_t color) {
    if (index >= LightCount) {
        return;
    }
    for (uint32_t b = 0; b < 4; b++) {
        lights[index][b] = lights[index][b + 4] = uint8_t(color >> (24 - 8 * b));
    }
    lightsChanged = true;
}

void RSP::setLightCount(uint32_t count) {
    // The table holds the lights and the ambient light after them.
    numLights = std::min(count & 0xFF, LightCount - 1);
    lightsChanged = true;
}

void RSP::setLookAt(uint32_t index, uint32_t address) {
    const uint8_t *data = read(fromSegmentedMasked(address), 16);
    if (data == nullptr) {
        return;
    }
    const float x = int8_t(consoleByte(data, 8));
    const float y = int8_t(consoleByte(data, 9));
    const float z = int8_t(consoleByte(data, 10));
    float3 direction{};
    if (x != 0.0f || y != 0.0f || z != 0.0f) {
        const float length = std::sqrt(x * x + y * y + z * z);
        direction = {x / length, y / length, z / length};
    }
    lookAt[index == 1 ? 1 : 0] = direction;
    lookAtChanged = true;
}

void RSP::setLookAtVectors(const float3 &x, const float3 &y) {
    lookAt = {x, y};
    lookAtChanged = true;
}

void RSP::setFog(int16_t multiplier, int16_t offset) {
    fog = {float(multiplier), float(offset)};
    fogChanged = true;
}

} // namespace Lumira
