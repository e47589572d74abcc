// 4x4 float matrices as the geometry pipeline keeps them: four rows of four, points as row
// vectors multiplied from the left (p' = p x M), so A x B applies A first. Also the
// console's 64-byte 16.16 fixed-point matrix layout (integer halves, then fraction halves,
// two 16-bit elements per host-order word).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Lumira {

using float3 = std::array<float, 3>;
using float4 = std::array<float, 4>;

struct float4x4 {
    std::array<float4, 4> rows{};

    static float4x4 identity();
    float4 &operator[](size_t row) { return rows[row]; }
    const float4 &operator[](size_t row) const { return rows[row]; }
    bool operator==(const float4x4 &) const = default;
};

float4x4 operator*(const float4x4 &a, const float4x4 &b);
float4 operator*(const float4 &p, const float4x4 &m);
// Adjugate over determinant in single precision; a singular matrix gives non-finite values.
float4x4 inverse(const float4x4 &m);
// No perspective division left in the last column: (0, 0, 0, 1).
bool isAffineMatrix(const float4x4 &m);

// Element (3,3) is neither 0 nor 1: a merged view and perspective projection.
bool hasProjectiveW(const float4x4 &m);
// Splits a merged view-projection into a view (rotation and translation) and a
// perspective projection; falls back to an identity view when the split gives NaN.
void estimateViewProjection(const float4x4 &merged, float4x4 &view, float4x4 &projection);

// The console's fixed-point matrix from its sixteen host-order words.
float4x4 decodeFixedMatrix(const uint32_t *words);
// Replace the integer or fraction half of one element, keeping the other half.
void setFixedMatrixInteger(float4x4 &m, uint32_t row, uint32_t column, uint16_t integer);
void setFixedMatrixFraction(float4x4 &m, uint32_t row, uint32_t column, uint16_t fraction);

} // namespace Lumira
