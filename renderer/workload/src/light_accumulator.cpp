/*
 * Condenses the console lights seen during a pass into one estimated light. Directional lights are
 * grouped by exact direction, with each color weighted by its squared brightness, and ambient
 * colors are summed with a count. estimateLight picks the group with the largest total weight and
 * turns its weighted mean color into a light placed at a given distance along that direction.
 * reset empties every group and sum.
 */
#include <cmath>

#include "lumira/workload/interpolation_records.h"

namespace Lumira {

namespace {

float3 colorOf(const LightAccumulator::ConsoleLight &light) {
    return {light[0] / 255.0f, light[1] / 255.0f, light[2] / 255.0f};
}

} // namespace

void LightAccumulator::reset() {
    directions.clear();
    pointLights.clear();
    ambientSum = {};
    ambientCount = 0;
}

void LightAccumulator::addDirectionalLight(const ConsoleLight &light, bool pointLightingOn) {
    // With point lighting on, entries whose byte 3 is nonzero are left out.
    if (pointLightingOn && light[3] != 0) {
        return;
    }
    const float3 color = colorOf(light);
    // e is the squared length of the color, so dividing colorSum by weight later gives a mean that
    // favors bright lights. Black lights add zero weight and are never picked.
    const float e = color[0] * color[0] + color[1] * color[1] + color[2] * color[2];
    // Bytes 8-10 are signed components divided by 127. Only exactly equal directions merge into
    // one entry.
    const float4 direction{int8_t(light[8]) / 127.0f, int8_t(light[9]) / 127.0f, int8_t(light[10]) / 127.0f, 0.0f};
    const float4 weighted{color[0] * e, color[1] * e, color[2] * e, 0.0f};
    for (DirectionalEntry &entry : directions) {
        if (entry.direction == direction) {
            for (size_t i = 0; i < 3; i++) {
                entry.colorSum[i] += weighted[i];
            }
            entry.weight += e;
            return;
        }
    }
    directions.push_back({direction, weighted, e});
}

void LightAccumulator::addAmbientLight(const ConsoleLight &light) {
    const float3 color = colorOf(light);
    for (size_t i = 0; i < 3; i++) {
        ambientSum[i] += color[i];
    }
    ambientCount++;
}

LightDescription LightAccumulator::estimateLight(float intensity, float distance) const {
    const DirectionalEntry *best = nullptr;
    for (const DirectionalEntry &entry : directions) {
        if (entry.weight > 0.0f && (best == nullptr || entry.weight > best->weight)) {
            best = &entry;
        }
    }
    // This fallback direction and color are used when no group has positive weight.
    float3 d{0.5f, 1.0f, 0.0f};
    float3 c{0.8f, 0.7f, 0.6f};
    if (best != nullptr) {
        d = {best->direction[0], best->direction[1], best->direction[2]};
        c = {best->colorSum[0] / best->weight, best->colorSum[1] / best->weight, best->colorSum[2] / best->weight};
    }
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    LightDescription light;
    for (size_t i = 0; i < 3; i++) {
        // The position lies along the normalized direction at the given distance, while direction
        // keeps the raw, unnormalized vector.
        light.position[i] = d[i] / length * distance;
        light.direction[i] = d[i];
        light.diffuseColor[i] = intensity * c[i];
        light.specularColor[i] = 0.5f * intensity * c[i];
    }
    light.attenuationRadius = 1e11f;
    light.pointRadius = 0.01f * distance;
    light.spotFalloffCosine = 1.0f;
    light.spotMaxCosine = 1.0f;
    light.shadowOffset = 0.0f;
    light.attenuationExponent = 1.0f;
    light.flickerIntensity = 0.0f;
    light.groupBits = 1;
    return light;
}

} // namespace Lumira
