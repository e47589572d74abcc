/*
 * 4x4 float matrices use the row-vector convention (p * m). The code provides a closed-form
 * inverse, tests for affine and projective forms, and a split of a combined matrix into view and
 * projection factors. It also converts from the console's 16.16 fixed layout, where all integer
 * halves come first and all fraction halves follow, and can replace one half of a single element.
 */
#include "lumira/workload/matrix.h"

#include <climits>
#include <cmath>

namespace Lumira {

namespace {

// The element as 16.16 fixed point, rounded down as the console stores it; values past
// the format's range saturate.
int32_t toFixed(float value) {
    const double fixed = std::floor(double(value) * 65536.0);
    // The test is negated so that NaN, which fails every comparison, also maps to INT32_MIN.
    if (!(fixed > double(INT32_MIN))) {
        return INT32_MIN;
    }
    return fixed < double(INT32_MAX) ? int32_t(fixed) : INT32_MAX;
}

float fromFixed(int32_t value) {
    return float(double(value) / 65536.0);
}

} // namespace

float4x4 float4x4::identity() {
    float4x4 m;
    for (size_t i = 0; i < 4; i++) {
        m[i][i] = 1.0f;
    }
    return m;
}

float4x4 operator*(const float4x4 &a, const float4x4 &b) {
    float4x4 r;
    for (size_t i = 0; i < 4; i++) {
        // Row i of the product is row i of a times b, using the vector-matrix operator below.
        r[i] = a[i] * b;
    }
    return r;
}

float4 operator*(const float4 &p, const float4x4 &m) {
    float4 r{};
    for (size_t j = 0; j < 4; j++) {
        r[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + p[3] * m[3][j];
    }
    return r;
}

float4x4 inverse(const float4x4 &m) {
    const float a00 = m[0][0], a01 = m[0][1], a02 = m[0][2], a03 = m[0][3];
    const float a10 = m[1][0], a11 = m[1][1], a12 = m[1][2], a13 = m[1][3];
    const float a20 = m[2][0], a21 = m[2][1], a22 = m[2][2], a23 = m[2][3];
    const float a30 = m[3][0], a31 = m[3][1], a32 = m[3][2], a33 = m[3][3];
    const float b00 = a00 * a11 - a01 * a10, b01 = a00 * a12 - a02 * a10, b02 = a00 * a13 - a03 * a10;
    const float b03 = a01 * a12 - a02 * a11, b04 = a01 * a13 - a03 * a11, b05 = a02 * a13 - a03 * a12;
    const float b06 = a20 * a31 - a21 * a30, b07 = a20 * a32 - a22 * a30, b08 = a20 * a33 - a23 * a30;
    const float b09 = a21 * a32 - a22 * a31, b10 = a21 * a33 - a23 * a31, b11 = a22 * a33 - a23 * a32;
    // The determinant is built from the 2x2 minors of rows 0-1 (b00-b05) and rows 2-3 (b06-b11),
    // and the same minors form each cofactor.
    const float invDet = 1.0f / (b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06);
    float4x4 r;
    r[0] = {(a11 * b11 - a12 * b10 + a13 * b09) * invDet, (a02 * b10 - a01 * b11 - a03 * b09) * invDet,
            (a31 * b05 - a32 * b04 + a33 * b03) * invDet, (a22 * b04 - a21 * b05 - a23 * b03) * invDet};
    r[1] = {(a12 * b08 - a10 * b11 - a13 * b07) * invDet, (a00 * b11 - a02 * b08 + a03 * b07) * invDet,
            (a32 * b02 - a30 * b05 - a33 * b01) * invDet, (a20 * b05 - a22 * b02 + a23 * b01) * invDet};
    r[2] = {(a10 * b10 - a11 * b08 + a13 * b06) * invDet, (a01 * b08 - a00 * b10 - a03 * b06) * invDet,
            (a30 * b04 - a31 * b02 + a33 * b00) * invDet, (a21 * b02 - a20 * b04 - a23 * b00) * invDet};
    r[3] = {(a11 * b07 - a10 * b09 - a12 * b06) * invDet, (a00 * b09 - a01 * b07 + a02 * b06) * invDet,
            (a31 * b01 - a30 * b03 - a32 * b00) * invDet, (a20 * b03 - a21 * b01 + a22 * b00) * invDet};
    return r;
}

bool isAffineMatrix(const float4x4 &m) {
    // In row-vector form, a last column of (0,0,0,1) means w passes through unchanged.
    return m[0][3] == 0.0f && m[1][3] == 0.0f && m[2][3] == 0.0f && m[3][3] == 1.0f;
}

bool hasProjectiveW(const float4x4 &m) {
    // True when the bottom-right element is at least 1e-6 away from both 0 and 1.
    return std::fabs(m[3][3]) >= 1e-6f && std::fabs(1.0f - m[3][3]) >= 1e-6f;
}

// Factors m as v * p, where p is a perspective matrix with p[2][3] = -1 and p[3][3] = 0. Column 2
// of v is the negated column 3 of m, columns 0 and 1 are m's columns divided by their xyz lengths
// sx and sy, and a and p[3][2] fit column 2. v * p then reproduces m's columns 0, 1 and 3, and
// column 2 at rows 0 and 3. A NaN, such as 0/0 when m[0][2] and m[0][3] are both zero, falls back
// to an identity view with m as the projection.
void estimateViewProjection(const float4x4 &m, float4x4 &view, float4x4 &projection) {
    float4x4 p = float4x4::identity();
    float4x4 v = float4x4::identity();
    p[2][3] = -1.0f;
    p[3][3] = 0.0f;
    for (size_t k = 0; k < 4; k++) {
        v[k][2] = -m[k][3];
    }
    const float a = m[0][2] / -m[0][3];
    p[2][2] = a;
    p[3][2] = m[3][2] - a * v[3][2];
    const float sx = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0] + m[2][0] * m[2][0]);
    const float sy = std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1] + m[2][1] * m[2][1]);
    p[0][0] = sx;
    p[1][1] = sy;
    for (size_t k = 0; k < 4; k++) {
        v[k][0] = m[k][0] / sx;
        v[k][1] = m[k][1] / sy;
    }
    const auto hasNaN = [](const float4x4 &x) {
        for (const float4 &row : x.rows) {
            for (const float e : row) {
                if (std::isnan(e)) {
                    return true;
                }
            }
        }
        return false;
    };
    if (hasNaN(v) || hasNaN(p)) {
        view = float4x4::identity();
        projection = m;
        return;
    }
    view = v;
    projection = p;
}

// words[0..7] hold integer halves and words[8..15] fraction halves, two elements per word with the
// even element in the high 16 bits. Each element is read as signed 16.16: for example, integer
// 0xFFFF with fraction 0x8000 gives -0.5.
float4x4 decodeFixedMatrix(const uint32_t *words) {
    float4x4 m;
    for (uint32_t i = 0; i < 16; i++) {
        const uint32_t shift = (i & 1) ? 0 : 16;
        const uint32_t integer = (words[i / 2] >> shift) & 0xFFFF;
        const uint32_t fraction = (words[8 + i / 2] >> shift) & 0xFFFF;
        m[i / 4][i % 4] = fromFixed(int32_t((integer << 16) | fraction));
    }
    return m;
}

void setFixedMatrixInteger(float4x4 &m, uint32_t row, uint32_t column, uint16_t integer) {
    float &element = m[row & 3][column & 3];
    // Keeps the low 16 bits of the element's current fixed value and replaces the integer half.
    // Row and column are masked to 0-3.
    const uint32_t fraction = uint32_t(toFixed(element)) & 0xFFFF;
    element = fromFixed(int32_t((uint32_t(integer) << 16) | fraction));
}

void setFixedMatrixFraction(float4x4 &m, uint32_t row, uint32_t column, uint16_t fraction) {
    float &element = m[row & 3][column & 3];
    // Keeps the integer half of the element's current fixed value and replaces the fraction half.
    const uint32_t integer = uint32_t(toFixed(element)) & 0xFFFF0000u;
    element = fromFixed(int32_t(integer | fraction));
}

} // namespace Lumira
