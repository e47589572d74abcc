/*
 * Decides per frame which parts of an object's transform may be blended between the previous and
 * current frame, and produces the blended matrix. pushMatrix keeps two decomposed records in
 * alternating slots; the check methods set the interpolate flags from the configured modes or, in
 * automatic mode, from how far translation and rotation moved. interpolate then blends the two
 * records, or falls back to element-wise blending of the raw matrices when either record is
 * unusable.
 */
#include "lumira/interp/transform_interpolator.h"

#include <algorithm>
#include <cmath>

namespace Lumira {

namespace {

using Matrix3 = std::array<float3, 3>;

// Adjugate divided by the determinant; a singular input gives non-finite results.
Matrix3 inverse3(const Matrix3 &m) {
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float invDet = 1.0f / (m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02);
    Matrix3 r;
    r[0] = {c00 * invDet, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * invDet,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * invDet};
    r[1] = {c01 * invDet, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * invDet,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * invDet};
    r[2] = {c02 * invDet, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * invDet,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * invDet};
    return r;
}

Matrix3 multiply3(const Matrix3 &a, const Matrix3 &b) {
    Matrix3 r{};
    for (size_t i = 0; i < 3; i++) {
        for (size_t j = 0; j < 3; j++) {
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        }
    }
    return r;
}

float length3(const float4 &v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Quaternion product in (x, y, z, w) layout with w stored last.
quaternion hamilton(const quaternion &a, const quaternion &b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

float dot4(const float4 &a, const float4 &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// A previous record whose orientation was flipped against the current one: the half turn
// about x, y or z that brings it closest, with the two scales it negates.
void alignFlipped(DecomposedTransform &previous, const quaternion &current) {
    // Scales each half-turn quaternion slightly below unit length.
    constexpr float HalfTurn = 0.99999988f;
    const quaternion turns[3] = {{HalfTurn, 0, 0, 0}, {0, HalfTurn, 0, 0}, {0, 0, HalfTurn, 0}};
    quaternion best = previous.rotation;
    float bestDot = std::fabs(dot4(best, current));
    int axis = -1;
    for (int i = 0; i < 3; i++) {
        // Each candidate is the previous orientation followed by a half turn about one axis; the
        // one with the largest absolute dot product is kept, or the original if none beats it.
        const quaternion candidate = hamilton(previous.rotation, turns[i]);
        const float d = std::fabs(dot4(candidate, current));
        if (d > bestDot) {
            best = candidate;
            bestDot = d;
            axis = i;
        }
    }
    previous.rotation = best;
    // A half turn about one axis reverses the other two, so negating those two scales compensates
    // for it.
    if (axis >= 0) {
        for (int i = 0; i < 3; i++) {
            if (i != axis) {
                previous.scale[i] = -previous.scale[i];
            }
        }
    }
}

} // namespace

// Alternates between the two slots so the older slot always holds the previous frame's record;
// decomposed reflects only the latest push.
void TransformInterpolator::pushMatrix(const float4x4 &current, bool decompose) {
    currentSlot ^= 1;
    slots[currentSlot] = decompose ? DecomposedTransform(current) : DecomposedTransform();
    decomposed = decompose;
}

// Non-automatic modes blend only for ModeBlend and clear the stored delta. Automatic mode compares
// this frame's move with the last one: deltas (1,0,0) then (2,0,0) give cosine 1 and e = 2, so
// blending stays on, while a perpendicular move makes e huge and blending turns off.
float4 TransformInterpolator::checkTranslation(const float4x4 &previous, const float4x4 &current, uint8_t mode) {
    if (mode != ModeAutomatic) {
        interpolateTranslation = mode == ModeBlend;
        lastTranslationDelta = {};
        return lastTranslationDelta;
    }
    float4 delta;
    for (size_t i = 0; i < 4; i++) {
        delta[i] = current[3][i] - previous[3][i];
    }
    const float n = length3(delta);
    const float o = length3(lastTranslationDelta);
    const float lastScale = 1.0f / std::max(o, 1e-6f);
    const float deltaScale = 1.0f / std::max(n, 1e-6f);
    float cosine = 0.0f;
    for (size_t i = 0; i < 3; i++) {
        cosine += lastTranslationDelta[i] * lastScale * delta[i] * deltaScale;
    }
    // The 1e-6 floors keep zero lengths and non-positive cosines from dividing by zero; a zero
    // delta gives e = 0 and always blends.
    const float e = n / std::max(cosine, 1e-6f);
    interpolateTranslation = e < 5.0f || e / std::max(o, 1e-6f) < 10.0f;
    lastTranslationDelta = delta;
    return delta;
}

void TransformInterpolator::checkRotation(const float4x4 &previous, const float4x4 &current, uint8_t rotationMode,
                                          uint8_t scaleMode, uint8_t skewMode) {
    interpolateScale = scaleMode == ModeBlend;
    interpolateSkew = skewMode == ModeBlend;
    if (rotationMode != ModeAutomatic) {
        interpolateRotation = rotationMode == ModeBlend;
        rotationAngle = 0.0f;
        return;
    }
    const Basis p = normalizeBasis(rotationBasis(previous));
    const Basis c = normalizeBasis(rotationBasis(current));
    // Relative rotation from previous to current, read from the trace as acos((trace - 1) / 2).
    rotationAngle = std::acos((basisDiagonalSum(multiply3(inverse3(p), c)) - 1.0f) * 0.5f);
    interpolateRotation = true;
    // Automatic rotation always blends, and automatic scale and skew then blend as well.
    interpolateScale = interpolateScale || scaleMode == ModeAutomatic;
    interpolateSkew = interpolateSkew || skewMode == ModeAutomatic;
}

void TransformInterpolator::checkPerspective(const float4x4 &, const float4x4 &, uint8_t mode) {
    interpolatePerspective = mode == ModeBlend;
}

void TransformInterpolator::interpolate(float4x4 &output, float t, const float4x4 &previous, const float4x4 &current,
                                        bool spherical) const {
    const DecomposedTransform &now = slots[currentSlot];
    // The decomposed path needs decomposition on the latest push and valid records in both slots;
    // before is a copy because this method is const and alignFlipped edits it.
    if (decomposed && now.valid && slots[currentSlot ^ 1].valid) {
        DecomposedTransform before = slots[currentSlot ^ 1];
        if (before.flipped != now.flipped) {
            alignFlipped(before, now.rotation);
        }
        const DecomposedTransform blended =
            interpolateDecomposed(before, now, t, interpolateTranslation, interpolateRotation, interpolateScale,
                                  interpolateSkew, interpolatePerspective, spherical);
        output = composeTransform(blended.rotation, blended.scale, blended.skew, blended.translation,
                                  blended.perspective);
        return;
    }
    // Element-wise fallback, which blends only translation, rotation and perspective; the scale
    // and skew flags do not apply here.
    output = lerpTransform(previous, current, interpolateTranslation, interpolateRotation, interpolatePerspective, t);
}

} // namespace Lumira
