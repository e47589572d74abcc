// One transform tracked across game frames: the decompositions of its two latest matrices
// and which components may be blended. The frame matching owns one per matched transform;
// per game frame it runs the three checks with the previous and current matrices and then
// pushes the current one; every drawn frame then asks for the blend at its weight.
#pragma once

#include <array>
#include <cstdint>

#include "lumira/interp/transform.h"

namespace Lumira {

// Per-component modes a matrix group gives.
enum InterpolationMode : uint8_t { ModeOff = 0, ModeBlend = 1, ModeAutomatic = 2 };

struct TransformInterpolator {
    std::array<DecomposedTransform, 2> slots{};
    float4 lastTranslationDelta{};
    float rotationAngle = 0.0f;
    uint8_t currentSlot = 0;
    bool interpolateTranslation = false;
    bool interpolateRotation = false;
    bool interpolateScale = false;
    bool interpolateSkew = false;
    bool interpolatePerspective = false;
    bool decomposed = true;

    // Makes the other slot current, holding the matrix's decomposition or nothing.
    void pushMatrix(const float4x4 &current, bool decompose);
    // Automatic mode blends unless the movement jumps or reverses; returns the measured delta.
    float4 checkTranslation(const float4x4 &previous, const float4x4 &current, uint8_t mode);
    void checkRotation(const float4x4 &previous, const float4x4 &current, uint8_t rotationMode, uint8_t scaleMode,
                       uint8_t skewMode);
    void checkPerspective(const float4x4 &previous, const float4x4 &current, uint8_t mode);
    // The transform at weight t (0 previous, 1 current).
    void interpolate(float4x4 &output, float t, const float4x4 &previous, const float4x4 &current,
                     bool spherical) const;
};

} // namespace Lumira
