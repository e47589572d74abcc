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
    modelViewStack.fill(float4x4());
    modelViewPhysicalAddresses.fill(0);
    projectionStack[0] = float4x4();
    projectionPhysicalAddresses[0] = 0;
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
    geometryModeStack[0] = 0x800000;
    fogChanged = lookAtChanged = true;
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
        projectionStack[top] = (params & loadMask) != 0 ? m : m * projectionStack[top];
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
        target = &projectionStack[projectionStackSize - 1];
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
    modelViewProj = modelView() * projection();
    modelViewProjChanged = false;
    modelViewProjForced = false;
}

ProjectionType RSP::projectionKind() const {
    const float4x4 &p = projection();
    const bool perspective = p[3][3] == 0.0f && std::fabs(p[1][1]) > 1e-6f;
    return perspective ? ProjectionType::Perspective : ProjectionType::Orthographic;
}

void RSP::setViewport(uint32_t address) {
    const uint8_t *data = read(fromSegmentedMasked(address), 16);
    if (data == nullptr) {
        return;
    }
    RSPViewport &v = viewportStack[viewportStackSize - 1];
    v.scale = {consoleHalf(data, 0) / 4.0f, consoleHalf(data, 2) / 4.0f, consoleHalf(data, 4) / 1024.0f};
    v.translate = {consoleHalf(data, 8) / 4.0f, consoleHalf(data, 10) / 4.0f, consoleHalf(data, 12) / 1024.0f};
    viewportChanged = true;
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
