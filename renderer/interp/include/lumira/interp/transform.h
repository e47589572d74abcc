// Transform maths of the frame interpolation: splitting a 4x4 matrix into perspective,
// translation, rotation (a quaternion x, y, z, w), skew and scale, blending two splits
// component by component, rebuilding a matrix, and direct matrix blends for transforms that
// cannot be split. Single precision and free of allocation; pure functions, any thread.
#pragma once

#include <cstdint>

#include "lumira/workload/matrix.h"

namespace Lumira {

using quaternion = float4;

struct DecomposedTransform {
    quaternion rotation{};
    float3 scale{};
    // x: share of basis row 1 in row 2; y: of row 0 in row 2; z: of row 0 in row 1.
    float3 skew{};
    float4 translation{};
    float4 perspective{};
    // The basis had negative orientation and was negated (all three scales negative).
    bool flipped = false;
    bool valid = false;

    DecomposedTransform() = default;
    explicit DecomposedTransform(const float4x4 &m);
};

bool nearlyEqual(float a, float b);

// False (outputs untouched) when element (3,3) or the upper 3x3 is nearly singular.
bool decomposeTransform(const float4x4 &m, quaternion &rotation, float3 &scale, float3 &skew, float4 &translation,
                        float4 &perspective, bool &flipped);
float4x4 composeTransform(const quaternion &rotation, const float3 &scale, const float3 &skew,
                          const float4 &translation, const float4 &perspective);
// Blends the flagged components from previous towards current; the others come from current.
// Rotation takes the shortest arc.
DecomposedTransform interpolateDecomposed(const DecomposedTransform &previous, const DecomposedTransform &current,
                                          float t, bool translation, bool rotation, bool scale, bool skew,
                                          bool perspective, bool spherical);

float4x4 lerpMatrix(const float4x4 &a, const float4x4 &b, float t);
// Rows 0-2: first three elements blended, the fourth and row 3 from current.
float4x4 lerpMatrixRotation(const float4x4 &previous, const float4x4 &current, float t);
// Element-wise blend of the flagged parts of current: the basis, the translation row and the
// projective column.
float4x4 lerpTransform(const float4x4 &previous, const float4x4 &current, bool translation, bool rotation,
                       bool perspective, float t);

bool isIdentityMatrix(const float4x4 &m);
bool matrixHasNaN(const float4x4 &m);
// Sum of the absolute differences of all sixteen elements.
float matrixDifference(const float4x4 &a, const float4x4 &b);
float4x4 translationMatrix(float x, float y, float z);
float4x4 scaleMatrix(float x, float y, float z);
float4x4 rotationMatrixX(float angle);
float4x4 rotationMatrixY(float angle);

// The upper 3x3 as three row vectors.
using Basis = std::array<float3, 3>;
Basis rotationBasis(const float4x4 &m);
Basis normalizeBasis(const Basis &b);
float basisDiagonalSum(const Basis &b);

// Parameters of a perspective projection, for display.
float projectionNear(const float4x4 &m);
float projectionFar(const float4x4 &m);
float projectionFieldOfView(const float4x4 &m);

// A small linear congruential generator; returns values in [0, 1).
float RandomFloat(uint32_t &state);

// (u, v) with a = b + u (c - b) + v (d - b).
std::array<float, 2> triangleCoordinates(const std::array<float, 2> &a, const std::array<float, 2> &b,
                                         const std::array<float, 2> &c, const std::array<float, 2> &d);

// The approximations the blending uses, so results agree on every host.
float approximateAcos(float x);
float approximateSin(float x);

} // namespace Lumira
