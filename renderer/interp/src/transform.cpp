/*
 * Supplies the 4x4 matrix math for blending transforms between two frames, on matrices whose
 * translation sits in the last row. decomposeTransform splits a matrix into a rotation quaternion,
 * scale, skew, translation and perspective; interpolateDecomposed blends two such records
 * component by component, and composeTransform rebuilds a matrix from the result. lerpTransform is
 * the element-wise alternative when no decomposition is used. The other helpers build basic
 * matrices, read camera values out of projection matrices, and supply a small random generator
 * plus the polynomial acos and sine that the spherical rotation blend calls.
 */
#include "lumira/interp/transform.h"

#include <algorithm>
#include <cmath>

namespace Lumira {

namespace {

constexpr float Pi = 3.14159265f;

float dot3(const float3 &a, const float3 &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float length3(const float3 &a) {
    return std::sqrt(dot3(a, a));
}

float3 cross3(const float3 &a, const float3 &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float3 scaled(const float3 &a, float s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}

float3 minus(const float3 &a, const float3 &b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Turns an orthonormal basis in row layout into an (x, y, z, w) quaternion. When the trace is
// positive, w is the largest component and is solved for first; otherwise the largest diagonal
// entry picks which of x, y, z to solve for, so the square root and the 0.5/root divisor stay away
// from zero.
float4 quaternionFromRows(const Basis &r) {
    float4 q{};
    const float g = r[0][0] + r[1][1] + r[2][2];
    if (g > 0.0f) {
        const float root = std::sqrt(g + 1.0f);
        const float s = 0.5f / root;
        q[3] = 0.5f * root;
        q[0] = s * (r[1][2] - r[2][1]);
        q[1] = s * (r[2][0] - r[0][2]);
        q[2] = s * (r[0][1] - r[1][0]);
        return q;
    }
    // Next cycles i to j and k, so (i, j, k) is always an even permutation such as (1, 2, 0) and
    // the signs below stay correct.
    constexpr uint32_t Next[3] = {1, 2, 0};
    uint32_t i = 0;
    if (r[0][0] < r[1][1]) {
        i = 1;
    }
    if (r[2][2] > r[i][i]) {
        i = 2;
    }
    const uint32_t j = Next[i];
    const uint32_t k = Next[j];
    const float root = std::sqrt(r[i][i] - r[j][j] - r[k][k] + 1.0f);
    const float s = 0.5f / root;
    q[i] = 0.5f * root;
    q[j] = s * (r[i][j] + r[j][i]);
    q[k] = s * (r[i][k] + r[k][i]);
    q[3] = s * (r[j][k] - r[k][j]);
    return q;
}

// The inverse of quaternionFromRows for unit quaternions: writes the rotation into the upper 3x3
// in the same row layout and leaves translation and perspective as identity.
float4x4 rotationMatrix(const quaternion &q) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    float4x4 m;
    m[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0};
    m[1] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0};
    m[2] = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0};
    m[3] = {0, 0, 0, 1};
    return m;
}

float determinant3(const float4x4 &m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

} // namespace

// The threshold is absolute, not relative to the inputs, so it only behaves as a tolerance for
// values near the scale of 1.
bool nearlyEqual(float a, float b) {
    return std::fabs(a - b) < 1.1920929e-7f;
}

// valid records whether decomposition succeeded; on failure decomposeTransform returns before
// writing, so the other fields keep whatever they held.
DecomposedTransform::DecomposedTransform(const float4x4 &m) {
    valid = decomposeTransform(m, rotation, scale, skew, translation, perspective, flipped);
}

// Splits m so that composeTransform on the outputs gives m back. It rejects a zero m[3][3] and a
// singular upper 3x3, and writes its outputs only on success.
bool decomposeTransform(const float4x4 &m, quaternion &rotation, float3 &scale, float3 &skew, float4 &translation,
                        float4 &perspective, bool &flipped) {
    if (nearlyEqual(m[3][3], 0.0f)) {
        return false;
    }
    // Divides by m[3][3] so the homogeneous corner becomes 1; for example a matrix with m[3][3] =
    // 2 and translation (4, 0, 0) yields translation 2.
    float4x4 l = m;
    for (float4 &row : l.rows) {
        for (float &e : row) {
            e /= m[3][3];
        }
    }
    float4x4 p = l;
    p[0][3] = p[1][3] = p[2][3] = 0.0f;
    p[3][3] = 1.0f;
    // With the last column (0, 0, 0, 1) the determinant is the upper 3x3's.
    if (nearlyEqual(determinant3(p), 0.0f)) {
        return false;
    }
    float4 persp{0.0f, 0.0f, 0.0f, 1.0f};
    // Perspective is extracted only when the last column has non-zero entries above the corner;
    // otherwise persp stays (0, 0, 0, 1).
    if (!nearlyEqual(l[0][3], 0.0f) || !nearlyEqual(l[1][3], 0.0f) || !nearlyEqual(l[2][3], 0.0f)) {
        const float4x4 inv = inverse(p);
        for (size_t r = 0; r < 4; r++) {
            persp[r] = 0.0f;
            for (size_t c = 0; c < 4; c++) {
                // inv[c][r] walks the inverse transposed, so persp is the transposed inverse of p
                // applied to l's last column.
                persp[r] += inv[c][r] * l[c][3];
            }
        }
    }
    // Gram-Schmidt on the three basis rows: each row's length is a scale, and its projection onto
    // the earlier rows is a skew term. Rows (2,0,0) and (1,1,0) give s[0] = 2, k[2] = 1 and s[1] =
    // 1.
    Basis rows = rotationBasis(l);
    float3 s{};
    float3 k{};
    s[0] = length3(rows[0]);
    rows[0] = scaled(rows[0], 1.0f / s[0]);

    // k[2] is divided by s[1] only after rows[1] is normalised, so it is measured relative to the
    // second row's own scale.
    k[2] = dot3(rows[0], rows[1]);
    rows[1] = minus(rows[1], scaled(rows[0], k[2]));
    s[1] = length3(rows[1]);
    rows[1] = scaled(rows[1], 1.0f / s[1]);
    k[2] /= s[1];

    k[1] = dot3(rows[0], rows[2]);
    rows[2] = minus(rows[2], scaled(rows[0], k[1]));
    k[0] = dot3(rows[1], rows[2]);
    rows[2] = minus(rows[2], scaled(rows[1], k[0]));
    s[2] = length3(rows[2]);
    rows[2] = scaled(rows[2], 1.0f / s[2]);
    k[1] /= s[2];
    k[0] /= s[2];

    bool flip = false;
    // A negative triple product means the basis is mirrored; negating every scale and row makes it
    // a proper rotation so quaternionFromRows can read it, and flipped marks the record.
    if (dot3(rows[0], cross3(rows[1], rows[2])) < 0.0f) {
        flip = true;
        s = scaled(s, -1.0f);
        for (float3 &row : rows) {
            row = scaled(row, -1.0f);
        }
    }
    rotation = quaternionFromRows(rows);
    scale = s;
    skew = k;
    // The w component is forced to 1 because l was already divided by its corner.
    translation = {l[3][0], l[3][1], l[3][2], 1.0f};
    perspective = persp;
    flipped = flip;
    return true;
}

// Builds the perspective column first, then left-multiplies translation, rotation, the three
// shears and finally scale; with row vectors a point is therefore scaled first and projected last,
// mirroring the order decomposeTransform peels them off.
float4x4 composeTransform(const quaternion &rotation, const float3 &scale, const float3 &skew,
                          const float4 &translation, const float4 &perspective) {
    float4x4 m = float4x4::identity();
    for (size_t i = 0; i < 4; i++) {
        m[i][3] = perspective[i];
    }
    m = translationMatrix(translation[0], translation[1], translation[2]) * m;
    m = rotationMatrix(rotation) * m;
    // Zero skew terms are skipped, so an unskewed record costs no extra matrix product.
    const auto applyShear = [&m](size_t row, size_t column, float value) {
        if (value != 0.0f) {
            float4x4 shear = float4x4::identity();
            shear[row][column] = value;
            m = shear * m;
        }
    };
    applyShear(2, 1, skew[0]);
    applyShear(2, 0, skew[1]);
    applyShear(1, 0, skew[2]);
    return scaleMatrix(scale[0], scale[1], scale[2]) * m;
}

// Blends from p at t = 0 to c at t = 1, but only for the enabled components; every other
// component, and the w of perspective-free fields, keeps c's value because r starts as a copy of
// c.
DecomposedTransform interpolateDecomposed(const DecomposedTransform &p, const DecomposedTransform &c, float t,
                                          bool translation, bool rotation, bool scale, bool skew, bool perspective,
                                          bool spherical) {
    DecomposedTransform r = c;
    if (translation) {
        for (size_t i = 0; i < 3; i++) {
            r.translation[i] = lerp(p.translation[i], c.translation[i], t);
        }
        // The translation w is taken from p rather than blended.
        r.translation[3] = p.translation[3];
    }
    if (rotation) {
        quaternion target = c.rotation;
        const auto dot4 = [](const float4 &a, const float4 &b) {
            return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
        };
        float d = dot4(target, p.rotation);
        // q and -q are the same rotation; negating the target when the dot product is not positive
        // makes the blend take the shorter arc.
        if (d <= 0.0f) {
            for (float &e : target) {
                e = -e;
            }
            d = dot4(target, p.rotation);
        }
        float weight = t;
        if (spherical) {
            // With spherical set, the weight becomes sin(t·θ)/sin(θ) instead of t; for θ = π/2 and
            // t = 0.5 that is about 0.707. When sinθ is zero the inputs coincide and t is kept.
            const float theta = approximateAcos(std::clamp(d, -1.0f, 1.0f));
            const float sinTheta = approximateSin(theta);
            if (sinTheta != 0.0f) {
                weight = approximateSin(t * theta) / sinTheta;
            }
        }
        quaternion q{};
        for (size_t i = 0; i < 4; i++) {
            q[i] = p.rotation[i] + weight * (target[i] - p.rotation[i]);
        }
        // The linear mix of two unit quaternions is shorter than 1 in between, so it is
        // renormalised.
        const float length = std::sqrt(dot4(q, q));
        for (float &e : q) {
            e /= length;
        }
        r.rotation = q;
    }
    for (size_t i = 0; i < 3; i++) {
        if (scale) {
            r.scale[i] = lerp(p.scale[i], c.scale[i], t);
        }
        if (skew) {
            r.skew[i] = lerp(p.skew[i], c.skew[i], t);
        }
    }
    if (perspective) {
        for (size_t i = 0; i < 4; i++) {
            r.perspective[i] = lerp(p.perspective[i], c.perspective[i], t);
        }
    }
    // The blended record is always marked valid and unflipped, since its scales and rotation
    // already carry any mirroring.
    r.flipped = false;
    r.valid = true;
    return r;
}

float4x4 lerpMatrix(const float4x4 &a, const float4x4 &b, float t) {
    float4x4 r;
    for (size_t i = 0; i < 4; i++) {
        for (size_t j = 0; j < 4; j++) {
            r[i][j] = lerp(a[i][j], b[i][j], t);
        }
    }
    return r;
}

// Only the upper 3x3 is blended; the translation row and perspective column come from current.
float4x4 lerpMatrixRotation(const float4x4 &previous, const float4x4 &current, float t) {
    float4x4 r = current;
    for (size_t i = 0; i < 3; i++) {
        for (size_t j = 0; j < 3; j++) {
            r[i][j] = lerp(previous[i][j], current[i][j], t);
        }
    }
    return r;
}

// Starts from current and overwrites only the enabled parts: the upper 3x3, the first three
// entries of the translation row, and all four entries of the last column.
float4x4 lerpTransform(const float4x4 &previous, const float4x4 &current, bool translation, bool rotation,
                       bool perspective, float t) {
    float4x4 r = rotation ? lerpMatrixRotation(previous, current, t) : current;
    if (translation) {
        for (size_t j = 0; j < 3; j++) {
            r[3][j] = lerp(previous[3][j], current[3][j], t);
        }
    }
    if (perspective) {
        for (size_t i = 0; i < 4; i++) {
            r[i][3] = lerp(previous[i][3], current[i][3], t);
        }
    }
    return r;
}

bool isIdentityMatrix(const float4x4 &m) {
    return m == float4x4::identity();
}

bool matrixHasNaN(const float4x4 &m) {
    for (const float4 &row : m.rows) {
        for (const float e : row) {
            if (std::isnan(e)) {
                return true;
            }
        }
    }
    return false;
}

// Sum of absolute element differences, so it is zero only for identical matrices and grows with
// any single entry's change.
float matrixDifference(const float4x4 &a, const float4x4 &b) {
    float sum = 0.0f;
    for (size_t i = 0; i < 4; i++) {
        for (size_t j = 0; j < 4; j++) {
            sum += std::fabs(a[i][j] - b[i][j]);
        }
    }
    return sum;
}

float4x4 translationMatrix(float x, float y, float z) {
    float4x4 m = float4x4::identity();
    m[3] = {x, y, z, 1.0f};
    return m;
}

float4x4 scaleMatrix(float x, float y, float z) {
    float4x4 m;
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    m[3][3] = 1.0f;
    return m;
}

float4x4 rotationMatrixX(float a) {
    float4x4 m = float4x4::identity();
    m[1][1] = std::cos(a);
    m[1][2] = -std::sin(a);
    m[2][1] = std::sin(a);
    m[2][2] = std::cos(a);
    return m;
}

float4x4 rotationMatrixY(float a) {
    float4x4 m = float4x4::identity();
    m[0][0] = std::cos(a);
    m[0][2] = std::sin(a);
    m[2][0] = -std::sin(a);
    m[2][2] = std::cos(a);
    return m;
}

Basis rotationBasis(const float4x4 &m) {
    Basis b;
    for (size_t i = 0; i < 3; i++) {
        b[i] = {m[i][0], m[i][1], m[i][2]};
    }
    return b;
}

// Each row is divided by its own length; a zero-length row produces non-finite values.
Basis normalizeBasis(const Basis &b) {
    Basis r;
    for (size_t i = 0; i < 3; i++) {
        r[i] = scaled(b[i], 1.0f / length3(b[i]));
    }
    return r;
}

float basisDiagonalSum(const Basis &b) {
    return b[0][0] + b[1][1] + b[2][2];
}

// The three projection readers each clamp to a small positive floor so a degenerate matrix still
// yields a usable value.
float projectionNear(const float4x4 &m) {
    return std::max(1e-5f, (m[3][2] + m[3][3]) / (m[2][2] + m[2][3]));
}

float projectionFar(const float4x4 &m) {
    return std::max(1e-4f, (m[3][2] - m[3][3]) / (m[2][2] - m[2][3]));
}

float projectionFieldOfView(const float4x4 &m) {
    return std::max(0.01f, 2.0f * std::atan(-m[2][3] / m[1][1]));
}

// Linear congruential step that relies on uint32_t wrap-around for the modulus; state must persist
// between calls.
float RandomFloat(uint32_t &state) {
    state = state * 1664525u + 1013904223u;
    // Keeps the low 24 bits and scales by 2^-24, giving a value in [0, 1) that a float represents
    // exactly.
    return float(state & 0xFFFFFF) * (1.0f / 16777216.0f);
}

// Solves a - b = u(c - b) + v(d - b) by Cramer's rule and returns (u, v); a denominator of zero
// (b, c, d collinear) divides by zero.
std::array<float, 2> triangleCoordinates(const std::array<float, 2> &a, const std::array<float, 2> &b,
                                         const std::array<float, 2> &c, const std::array<float, 2> &d) {
    const auto cross = [](float px, float py, float qx, float qy) { return px * qy - py * qx; };
    const float abx = a[0] - b[0], aby = a[1] - b[1];
    const float cbx = c[0] - b[0], cby = c[1] - b[1];
    const float dbx = d[0] - b[0], dby = d[1] - b[1];
    const float denominator = cross(cbx, cby, dbx, dby);
    return {cross(abx, aby, dbx, dby) / denominator, cross(cbx, cby, abx, aby) / denominator};
}

// Polynomial in |x| times sqrt(1 - |x|) gives the angle for x ≥ 0, and π minus it for negative x;
// inputs outside [-1, 1] make the square root invalid, so callers clamp first.
float approximateAcos(float x) {
    const float a = std::fabs(x);
    const float r =
        (((((-0.0043601324f * a + 0.019467467f) * a - 0.045130268f) * a + 0.087973088f) * a - 0.21453293f) * a +
         1.5707964f) *
        std::sqrt(1.0f - a);
    return x < 0.0f ? Pi - r : r;
}

float approximateSin(float x) {
    const float k = x * 0.15915494f;
    const float whole = std::trunc(k);
    // Rounds the period count k to the nearest whole number, adding 1 when the fractional part is
    // at least about a half. For x = 4: n = 1, x becomes about -2.283, then folds to -0.858, whose
    // sine matches sin 4 ≈ -0.757.
    const float n = whole + std::trunc((k - whole) * 1.99999988f);
    x = x - 6.2831855f * n;
    // Folds the reduced angle into [-π/2, π/2] using sin(π - x) = sin x, where the odd polynomial
    // below is accurate.
    if (x > Pi / 2) {
        x = Pi - x;
    } else if (x < -Pi / 2) {
        x = -Pi - x;
    }
    const float x2 = x * x;
    return x * (1.0f + x2 * (-0.16665578f + x2 * (0.0083109383f - 0.00018447748f * x2)));
}

} // namespace Lumira
