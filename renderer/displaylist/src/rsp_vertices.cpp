// The commit of the transform, light, fog and look-at state into the draw data, vertex
// loads with their clip- and screen-space transform, vertex changes and branch tests.
#include <cmath>
#include <cstring>

#include "lumira/displaylist/console_memory.h"
#include "lumira/displaylist/rsp.h"
#include "lumira/displaylist/state.h"

namespace Lumira {

namespace {

// Bytes become 0 to 1: 255 gives 1.0.
float3 colorOf(const RSP::Light &light, uint32_t first) {
    return {light[first] / 255.0f, light[first + 1] / 255.0f, light[first + 2] / 255.0f};
}

} // namespace

// Multiplies by the upper 3x3 of the extended view-projection rows, with no translation and no
// normalisation.
float3 RSP::transformDirection(const float3 &d) const {
    const std::array<float4, 3> &r = extendedViewProjectionRows;
    return {d[0] * r[0][0] + d[1] * r[1][0] + d[2] * r[2][0], d[0] * r[0][1] + d[1] * r[1][1] + d[2] * r[2][1],
            d[0] * r[0][2] + d[1] * r[1][2] + d[2] * r[2][2]};
}

void RSP::pushGroup(MatrixGroupStack &stack) {
    // Unchanged stacks keep their earlier index, so vertices share the last committed group.
    if (stack.changed) {
        std::vector<MatrixGroup> &groups = state->workload().drawData.matrixGroups;
        stack.index = uint32_t(groups.size());
        groups.push_back(stack.groups[stack.size - 1]);
        stack.changed = false;
    }
}

// Must run before vertices are appended, so that each vertex records the indices of the transform,
// light, fog and look-at entries in force.
void RSP::commitVertexState() {
    DrawData &data = state->workload().drawData;
    pushGroup(modelViewGroups);
    const bool changed = modelViewProjChanged;
    const bool forced = modelViewProjForced;
    if (changed) {
        computeModelViewProj();
        curWorldIndex = uint16_t(data.worldTransforms.size());
        // The world matrix is the model-view matrix times the extended view-projection.
        data.worldTransforms.push_back(modelView() * extendedViewProjection);
    } else if (forced) {
        modelViewProjForced = false;
        // The inverse projection is cached until the flag is cleared.
        if (!invProjectionValid) {
            invProjection = inverse(viewProjection());
            invProjectionValid = true;
        }
        curWorldIndex = uint16_t(data.worldTransforms.size());
        // The game set the combined matrix itself: the world matrix is what remains after
        // taking the projection out of it.
        data.worldTransforms.push_back(modelViewProj * invProjection * extendedViewProjection);
    }
    if (changed || forced) {
        const int32_t top = modelViewStackSize - 1;
        // transformsByAddress is keyed by the matrix's physical address and can hold several
        // entries per address. matrixGroup reads all of them with equal_range.
        data.transformsByAddress.emplace(modelViewPhysicalAddresses[top], uint32_t(data.worldGroupIndices.size()));
        data.worldGroupIndices.push_back(modelViewGroups.index);
        data.worldSegmentedAddresses.push_back(modelViewSegmentedAddresses[top]);
        data.worldPhysicalAddresses.push_back(modelViewPhysicalAddresses[top]);
        data.worldVertexStarts.push_back(data.vertexCount());
    }
    // A projection is committed when none has been committed yet, or when the projection or
    // viewport changed.
    if (pairProjectionIndex < 0 || projectionChanged || viewportChanged) {
        state->flushAttributes();
        commitProjection(projectionKind());
    }

    const uint32_t g = geometryMode();
    if ((g & GeometryLighting) != 0) {
        // Light records are rebuilt only after a change. Later vertices reuse the index of the
        // last rebuild.
        if (lightsChanged) {
            const bool usePointLights = (g & GeometryPointLighting) != 0 && pointLighting;
            lightVectorIndex = uint32_t(data.rspLightVector.size());
            lightVectorCount = numLights + 1;
            for (uint32_t k = 0; k <= numLights; k++) {
                const Light &l = lights[k];
                RSPLight record;
                record.col = colorOf(l, 0);
                record.colc = colorOf(l, 4);
                if (usePointLights && l[3] != 0) {
                    // Point positions are signed big-endian halves: bytes 0xFF 0x38 give -200.
                    const auto half = [&](uint32_t b) { return float(int16_t((l[b] << 8) | l[b + 1])); };
                    record.posDir = {half(8), half(10), half(12)};
                    record.kc = l[3];
                    record.kl = l[7];
                    record.kq = l[14];
                } else {
                    record.posDir = transformDirection({float(int8_t(l[8])), float(int8_t(l[9])), float(int8_t(l[10]))});
                }
                data.rspLightVector.push_back(record);
            }
            state->markAttributeChanged(DrawAttribute::Lights);
            lightsChanged = false;
        }
        curLightIndex = uint16_t(lightVectorIndex);
        curLightCount = uint8_t(lightVectorCount);
    } else {
        curLightIndex = 0;
        curLightCount = 0;
    }

    if ((g & GeometryFog) != 0) {
        if (fogChanged) {
            fogVectorIndex = uint32_t(data.rspFogVector.size());
            data.rspFogVector.push_back(fog);
            fogChanged = false;
        }
        // The stored index is offset by one, so 0 marks vertices without fog.
        curFogIndex = uint16_t(fogVectorIndex + 1);
    } else {
        curFogIndex = 0;
    }

    if ((g & GeometryLighting) != 0 && (g & GeometryTextureGen) != 0) {
        if (lookAtChanged) {
            lookAtVectorIndex = uint32_t(data.rspLookAtVector.size());
            data.rspLookAtVector.push_back({transformDirection(lookAt[0]), transformDirection(lookAt[1])});
            lookAtChanged = false;
        }
        // Bit 0 marks the look-at as on, bit 1 copies geometry bit 19, and the rest is the index:
        // index 3 with bit 19 set gives 15.
        curLookAtIndex = uint16_t(1 | ((g >> 18) & 2) | (lookAtVectorIndex << 2));
    } else {
        curLookAtIndex = 0;
    }
}

void RSP::commitProjection(ProjectionType kind) {
    DrawData &data = state->workload().drawData;
    pushGroup(projectionGroups);
    // Transforms are appended only when something changed, but the pair always gains the
    // projection. pairProjectionIndex keeps the index that addProjection returns.
    if (projectionChanged || viewportChanged) {
        const int32_t top = projectionStackSize - 1;
        curViewProjIndex = uint16_t(data.viewTransforms.size());
        data.transformsByAddress.emplace(projectionPhysicalAddresses[top], uint32_t(data.viewProjGroupIndices.size()));
        data.viewTransforms.push_back(invExtendedView * viewEstimate());
        data.projTransforms.push_back(invExtendedProjection * projectionEstimate());
        data.viewProjTransforms.push_back(invExtendedViewProjection * viewProjection());
        data.viewProjGroupIndices.push_back(projectionGroups.index);
        data.rspViewportVector.push_back(viewport());
        data.viewportOriginVector.push_back(viewportOrigins[viewportStackSize - 1]);
        data.viewportClipRatios.push_back(clipRatios);
        projectionChanged = false;
        viewportChanged = false;
    }
    pairProjectionIndex = int32_t(state->currentFramebufferPair().addProjection(curViewProjIndex, kind));
}

void RSP::matrixGroup(uint32_t id, bool push, bool proj, const MatrixGroup &settings, uint8_t editA, uint8_t editB) {
    // Edit mode replaces the settings of earlier committed groups that have edit 1, keeping each
    // group's id. An index outside the view-projection list falls back to the world list.
    if (uint8_t(editA & editB) == 1) {
        // Edit the groups of the matrices committed from this address that allow it.
        DrawData &data = state->workload().drawData;
        const auto [first, last] = data.transformsByAddress.equal_range(fromSegmentedMasked(id));
        for (auto it = first; it != last; ++it) {
            const uint32_t index = it->second;
            uint32_t group;
            if (proj && index < data.viewProjGroupIndices.size()) {
                group = data.viewProjGroupIndices[index];
            } else if (index < data.worldGroupIndices.size()) {
                group = data.worldGroupIndices[index];
            } else {
                continue;
            }
            if (group < data.matrixGroups.size() && data.matrixGroups[group].edit == 1) {
                const uint32_t groupId = data.matrixGroups[group].id;
                data.matrixGroups[group] = settings;
                data.matrixGroups[group].id = groupId;
            }
        }
        return;
    }
    MatrixGroupStack &stack = proj ? projectionGroups : modelViewGroups;
    // Past capacity a push does not grow the stack; it overwrites the top.
    if (push && stack.size < MatrixGroupStackCapacity) {
        stack.size++;
    }
    stack.groups[stack.size - 1] = settings;
    stack.groups[stack.size - 1].id = id;
    stack.changed = true;
}

void RSP::popMatrixGroup(uint32_t count, bool proj) {
    MatrixGroupStack &stack = proj ? projectionGroups : modelViewGroups;
    // Only the low 8 bits count, and the stack never pops below one entry.
    for (uint32_t i = 0; i < (count & 0xFF) && stack.size > 1; i++) {
        stack.size--;
        stack.changed = true;
    }
}

namespace {

// Position and texture coordinates, the same in every vertex layout.
void readPositionAndTexcoord(RSP::Vertex &v, const uint8_t *record) {
    // Offsets are in bytes: x, y and z at 0 to 4, s and t at 8 and 10. Colour bytes follow at 12
    // to 15.
    v.x = consoleHalf(record, 0);
    v.y = consoleHalf(record, 2);
    v.z = consoleHalf(record, 4);
    v.s = consoleHalf(record, 8);
    v.t = consoleHalf(record, 10);
}

void readColor(RSP::Vertex &v, const uint8_t *record) {
    v.color = {consoleByte(record, 12), consoleByte(record, 13), consoleByte(record, 14), consoleByte(record, 15)};
}

} // namespace

const uint8_t *RSP::vertexRecords(uint32_t physical, uint32_t count, uint32_t first, uint32_t stride) const {
    // The test is written as count > VertexCount - first, so first + count cannot overflow.
    if (first >= VertexCount || count > VertexCount - first) {
        return nullptr;
    }
    return read(physical, count * stride);
}

void RSP::setVertex(uint32_t address, uint32_t count, uint32_t first) {
    loadVertices(address, count, first, 16);
}

void RSP::setVertexPrevPos(uint32_t address, uint32_t count, uint32_t first) {
    loadVertices(address, count, first, 24);
}

void RSP::loadVertices(uint32_t address, uint32_t count, uint32_t first, uint32_t stride) {
    const uint32_t physical = fromSegmentedMasked(address);
    const uint8_t *data = vertexRecords(physical, count, first, stride);
    if (data == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        readPositionAndTexcoord(vertices[first + i], data + i * stride);
        readColor(vertices[first + i], data + i * stride);
    }
    appendVertices(first, count, physical, stride);
}

void RSP::setVertexColorIndexed(uint32_t address, uint32_t count, uint32_t first) {
    const uint32_t physical = fromSegmentedMaskedWord(address);
    const uint8_t *data = vertexRecords(physical, count, first, 12);
    if (data == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *record = data + i * 12;
        Vertex &v = vertices[first + i];
        readPositionAndTexcoord(v, record);
        // The colour comes from the table at byte 7's offset. An unreadable entry leaves the
        // slot's previous colour.
        const uint8_t *color = read(vertexColorBase + consoleByte(record, 7), 4);
        if (color != nullptr) {
            // The colour table entry is a word read in host order like the vertex.
            const uint32_t word = consoleWord(color, 0);
            v.color = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
        }
    }
    appendVertices(first, count, physical, 12);
}

void RSP::setVertexColorBase(uint32_t address) {
    vertexColorBase = fromSegmentedMasked(address);
}

void RSP::setVertexOverride(bool enabled, uint32_t slot, uint32_t bufferAddress, uint32_t baseAddress) {
    if (slot >= vertexOverrides.size()) {
        return;
    }
    vertexOverrides[slot] = {enabled, bufferAddress, baseAddress};
}

// Appends one entry to every per-vertex vector for each loaded vertex, then transforms it, so one
// draw index addresses all of them.
void RSP::appendVertices(uint32_t first, uint32_t count, uint32_t physical, uint32_t stride) {
    if (count == 0) {
        return;
    }
    commitVertexState();
    DrawData &data = state->workload().drawData;
    const uint32_t firstIndex = data.vertexCount();
    const uint32_t g = geometryMode();
    const bool textureGen = (g & GeometryLighting) != 0 && (g & GeometryTextureGen) != 0;
    const uint8_t *previous = stride == 24 ? read(physical, count * 24) : nullptr;
    for (uint32_t i = first; i < first + count; i++) {
        const Vertex &v = vertices[i];
        const uint32_t drawIndex = data.vertexCount();
        data.posVector.push_back({float(v.x), float(v.y), float(v.z)});
        if (previous != nullptr) {
            // Records with a previous position carry it after the 16 bytes of the vertex.
            const uint8_t *record = previous + (i - first) * 24;
            // Velocity is the current position minus the previous position at bytes 16 to 20.
            data.velVector.push_back({float(v.x - consoleHalf(record, 16)), float(v.y - consoleHalf(record, 18)),
                                      float(v.z - consoleHalf(record, 20))});
        } else {
            data.velVector.push_back({});
        }
        data.normColVector.push_back(v.color);
        data.viewProjIndices.push_back(curViewProjIndex);
        data.worldIndices.push_back(curWorldIndex);
        data.fogIndices.push_back(curFogIndex);
        data.lightIndices.push_back(curLightIndex);
        data.lightCounts.push_back(curLightCount);
        data.lookAtIndices.push_back(curLookAtIndex);
        data.tcVelVector.push_back({});
        if (textureGen) {
            // With texture generation, the vertex keeps the texture scales instead of scaled
            // coordinates.
            data.tcVector.push_back({float(texture.scaleS), float(texture.scaleT)});
        } else {
            // Example: s 1024 with scaleS 0x8000 gives 1024 * 32768 / 2^21 = 16.
            const double scale = 1.0 / double(1 << 21);
            data.tcVector.push_back({float(double(int32_t(v.s) * int32_t(texture.scaleS)) * scale),
                                     float(double(int32_t(v.t) * int32_t(texture.scaleT)) * scale)});
        }
        vertexIndices[i] = drawIndex;
        // The slot now points at the new entry and counts as unused again.
        usedVertices[i / 64] &= ~(1ull << (i % 64));
    }
    // Overrides replace positions and velocities before the transform, so screen positions follow
    // the overridden values.
    applyOverride(vertexOverrides[0], data.posVector, firstIndex, count, physical, stride);
    applyOverride(vertexOverrides[1], data.velVector, firstIndex, count, physical, stride);
    for (uint32_t i = 0; i < count; i++) {
        transformVertex(firstIndex + i);
    }
}

void RSP::applyOverride(const VertexOverride &slot, std::vector<float3> &target, uint32_t firstIndex, uint32_t count,
                        uint32_t physical, uint32_t stride) {
    if (!slot.enabled) {
        return;
    }
    const uint32_t base = fromSegmentedMasked(slot.baseAddress);
    if (physical < base) {
        return;
    }
    // The floats of the vertex at A in a buffer starting at B lie at (A - B) / stride x 3.
    const uint64_t offset = uint64_t(physical - base) / stride * 12;
    const uint64_t address = uint64_t(fromSegmentedMasked(slot.bufferAddress)) + offset;
    if (address > UINT32_MAX) {
        return;
    }
    const uint8_t *floats = read(uint32_t(address), count * 12);
    if (floats == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        std::memcpy(target[firstIndex + i].data(), floats + i * 12, 12);
    }
}

// The result is pushed, not stored at drawIndex, so calls must come in draw-index order with
// drawIndex equal to the current vector size.
void RSP::transformVertex(uint32_t drawIndex) {
    DrawData &data = state->workload().drawData;
    const float3 &p = data.posVector[drawIndex];
    const float4 c = float4{p[0], p[1], p[2], 1.0f} * modelViewProj;
    const RSPViewport &v = viewport();
    data.posTransformed.push_back(c);
    // Screen y is flipped by negating clip y. The fourth component is stored as 0.
    data.posScreen.push_back({c[0] / c[3] * v.scale[0] + v.translate[0], -c[1] / c[3] * v.scale[1] + v.translate[1],
                              c[2] / c[3] * v.scale[2] + v.translate[2], 0.0f});
}

uint32_t RSP::appendVertexCopy(uint32_t i) {
    DrawData &data = state->workload().drawData;
    const uint32_t copy = data.vertexCount();
    data.posVector.push_back(data.posVector[i]);
    data.velVector.push_back(data.velVector[i]);
    data.normColVector.push_back(data.normColVector[i]);
    data.tcVector.push_back(data.tcVector[i]);
    data.tcVelVector.push_back(data.tcVelVector[i]);
    data.viewProjIndices.push_back(data.viewProjIndices[i]);
    data.worldIndices.push_back(data.worldIndices[i]);
    data.fogIndices.push_back(data.fogIndices[i]);
    data.lightIndices.push_back(data.lightIndices[i]);
    data.lightCounts.push_back(data.lightCounts[i]);
    data.lookAtIndices.push_back(data.lookAtIndices[i]);
    data.posTransformed.push_back(data.posTransformed[i]);
    data.posScreen.push_back(data.posScreen[i]);
    return copy;
}

void RSP::modifyVertex(uint32_t vertex, uint32_t where, uint32_t value) {
    if ((vertex & 0xFFFF) >= VertexCount) {
        return;
    }
    DrawData &data = state->workload().drawData;
    // A vertex never loaded in this workload has no draw entries to change.
    if (vertexIndices[vertex] >= data.vertexCount()) {
        return;
    }
    if (isUsed(vertex)) {
        // Triangles already drawn keep the old values.
        vertexIndices[vertex] = appendVertexCopy(vertexIndices[vertex]);
        usedVertices[vertex / 64] &= ~(1ull << (vertex % 64));
    }
    const uint32_t i = vertexIndices[vertex];
    switch (where & 0xFFFF) {
    case 0x10:
        data.normColVector[i] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
        // Zero fog and light entries make the given colour apply unlit and unfogged.
        data.fogIndices[i] = 0;
        data.lightIndices[i] = 0;
        data.lightCounts[i] = 0;
        break;
    case 0x14:
        // Example: 0x00400020 gives s 2.0 and t 1.0.
        data.tcVector[i] = {int16_t(value >> 16) / 32.0f, int16_t(value) / 32.0f};
        data.lookAtIndices[i] = 0;
        break;
    case 0x18:
        // The raw word is kept at slot 2i for xy and at 2i + 1 for z.
        data.modifyPosUints.push_back({2 * i, value});
        // Example: 0x01400050 gives screen x 80 and y 20.
        data.posScreen[i][0] = int16_t(value >> 16) / 4.0f;
        data.posScreen[i][1] = int16_t(value) / 4.0f;
        break;
    case 0x1C:
        data.modifyPosUints.push_back({2 * i + 1, value});
        data.posScreen[i][2] = float(value) / 65536.0f;
        break;
    default: break;
    }
}

void RSP::branchZ(uint32_t address, uint32_t vertex, uint32_t value, DisplayList **cursor) {
    if (vertex >= VertexCount) {
        return;
    }
    const std::vector<float4> &screen = state->workload().drawData.posScreen;
    const uint32_t i = vertexIndices[vertex];
    // Without a forced branch, the jump needs a loaded vertex whose screen z times 1024 is below
    // value / 65536.
    if (state->options.forceBranch || forceBranch || (i < screen.size() && float(value) / 65536.0f > screen[i][2] * 1024.0f)) {
        state->jumpTo(cursor, fromSegmentedMasked(address));
    }
}

void RSP::branchW(uint32_t address, uint32_t vertex, uint32_t value, DisplayList **cursor) {
    if (vertex >= VertexCount) {
        return;
    }
    const std::vector<float4> &clip = state->workload().drawData.posTransformed;
    const uint32_t i = vertexIndices[vertex];
    // Without a forced branch, the jump needs a loaded vertex whose clip w is below value.
    if (state->options.forceBranch || forceBranch || (i < clip.size() && float(value) > clip[i][3])) {
        state->jumpTo(cursor, fromSegmentedMasked(address));
    }
}

} // namespace Lumira
