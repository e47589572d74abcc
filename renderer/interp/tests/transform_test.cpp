/*
 * Checks the transform helpers: DecomposedTransform splits a matrix into a rotation quaternion,
 * scale, skew, translation, perspective and a flipped flag, composeTransform rebuilds it,
 * interpolateDecomposed and the lerp functions blend two matrices, and TransformInterpolator
 * decides per game frame which parts to blend. Reference matrices are built by hand in row-vector
 * form. As track shows, the interpolator's check calls come before pushMatrix, and interpolate
 * then produces matrices between the two latest ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lumira/interp/transform.h"
#include "lumira/interp/transform_interpolator.h"

namespace Lumira {
namespace {

// Reference matrices built here from row vectors (p' = p x M): scale, then the rotation, then
// the translation, written out by hand rather than through the code under test.
float4x4 trs(float3 s, float angleZ, float3 t) {
    // c and n are the cosine and sine of the z turn; with p' = p x M, rows 0 and 1 carry the
    // rotated, scaled x and y axes and row 3 the translation.
    const float c = std::cos(angleZ), n = std::sin(angleZ);
    float4x4 m;
    m[0] = {s[0] * c, s[0] * n, 0, 0};
    m[1] = {-s[1] * n, s[1] * c, 0, 0};
    m[2] = {0, 0, s[2], 0};
    m[3] = {t[0], t[1], t[2], 1};
    return m;
}

void expectNear(const float4x4 &a, const float4x4 &b, float tolerance = 1e-5f) {
    for (size_t i = 0; i < 4; i++) {
        for (size_t j = 0; j < 4; j++) {
            EXPECT_NEAR(a[i][j], b[i][j], tolerance) << "element " << i << "," << j;
        }
    }
}

// Quaternions q and -q are the same rotation.
void expectSameRotation(const quaternion &a, const quaternion &b) {
    // A negative dot product means b is the negated form, so its elements are compared with the
    // sign flipped.
    const float sign = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] < 0 ? -1.0f : 1.0f;
    for (size_t i = 0; i < 4; i++) {
        EXPECT_NEAR(a[i], sign * b[i], 1e-5f);
    }
}

TEST(TransformDecompositionTest, ComponentsAndRoundTrip) {
    struct Case {
        const char *name;
        float4x4 m;
        quaternion rotation;
        float3 scale;
        float3 skew;
        float4 translation;
        bool flipped;
    };
    const float a = 0.8f;
    float4x4 sheared = trs({1, 1, 1}, 0, {0, 0, 0});
    sheared[1][0] = 0.5f; // row 1 leans on row 0
    // Every element is doubled, w included: dividing by w = 2 gives back scale 1, which is what
    // the case expects.
    float4x4 doubled = trs({1, 1, 1}, a, {3, 4, 5});
    for (float4 &row : doubled.rows) {
        for (float &e : row) {
            e *= 2.0f;
        }
    }
    // Mirror: diag(1, -1, 1) equals -I times a half turn about y, so the expected rotation is (0,
    // 1, 0, 0) with all scales -1 and flipped set.
    const Case cases[] = {
        {"translation", trs({1, 1, 1}, 0, {1, -2, 3}), {0, 0, 0, 1}, {1, 1, 1}, {0, 0, 0}, {1, -2, 3, 1}, false},
        {"rotation and scale", trs({2, 3, 4}, a, {5, 6, 7}), {0, 0, std::sin(a / 2), std::cos(a / 2)}, {2, 3, 4},
         {0, 0, 0}, {5, 6, 7, 1}, false},
        {"shear", sheared, {0, 0, 0, 1}, {1, 1, 1}, {0, 0, 0.5f}, {0, 0, 0, 1}, false},
        {"mirror", trs({1, -1, 1}, 0, {0, 0, 0}), {0, 1, 0, 0}, {-1, -1, -1}, {0, 0, 0}, {0, 0, 0, 1}, true},
        {"uniformly scaled with w", doubled, {0, 0, std::sin(a / 2), std::cos(a / 2)}, {1, 1, 1}, {0, 0, 0},
         {3, 4, 5, 1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DecomposedTransform d(c.m);
        ASSERT_TRUE(d.valid);
        expectSameRotation(d.rotation, c.rotation);
        for (size_t i = 0; i < 3; i++) {
            EXPECT_NEAR(d.scale[i], c.scale[i], 1e-5f);
            EXPECT_NEAR(d.skew[i], c.skew[i], 1e-5f);
        }
        for (size_t i = 0; i < 4; i++) {
            EXPECT_NEAR(d.translation[i], c.translation[i], 1e-5f);
        }
        EXPECT_EQ(d.perspective, (float4{0, 0, 0, 1}));
        EXPECT_EQ(d.flipped, c.flipped);
        // composeTransform is expected to yield the matrix divided by its w, so the expected
        // matrix is divided too; only the doubled case has w other than 1.
        float4x4 expected = c.m;
        for (float4 &row : expected.rows) {
            for (float &e : row) {
                e /= c.m[3][3];
            }
        }
        expectNear(composeTransform(d.rotation, d.scale, d.skew, d.translation, d.perspective), expected);
    }
}

// A zero w and a zero y scale are rejected with zeroed components; a matrix with a perspective
// column decomposes, but it rebuilds to something more than 1e-3 away.
TEST(TransformDecompositionTest, DegenerateMatricesFailAndProjectionsDoNotRoundTrip) {
    float4x4 noW = float4x4::identity();
    noW[3][3] = 0.0f;
    const float4x4 flat = trs({1, 0, 1}, 0, {1, 1, 1});
    for (const float4x4 &m : {noW, flat}) {
        const DecomposedTransform d(m);
        EXPECT_FALSE(d.valid);
        EXPECT_EQ(d.scale, (float3{}));
        EXPECT_EQ(d.rotation, (quaternion{}));
    }
    float4x4 perspective = float4x4::identity();
    perspective[2][3] = -1.0f;
    perspective[3][2] = -2.0f;
    perspective[3][3] = 1.0f;
    const DecomposedTransform d(perspective);
    ASSERT_TRUE(d.valid);
    EXPECT_NE(d.perspective, (float4{0, 0, 0, 1}));
    EXPECT_GT(matrixDifference(composeTransform(d.rotation, d.scale, d.skew, d.translation, d.perspective),
                               perspective),
              1e-3f);
}

// Across the half turn, 170° and -170° are 20° apart through 180°, so the midpoint is pi rather
// than 0.
TEST(TransformBlendTest, RotationTakesTheShortestArc) {
    struct Case {
        const char *name;
        float from, to, t;
        float expected; // angle about z
        bool negateCurrent;
    };
    const float pi = 3.14159265f;
    // Linear weights at the middle land exactly halfway along the shorter arc.
    const Case cases[] = {
        {"quarter turn", 0, pi / 2, 0.5f, pi / 4, false},
        {"across the half turn", 170 * pi / 180, -170 * pi / 180, 0.5f, pi, false},
        {"negated current quaternion", 0.2f, 0.6f, 0.5f, 0.4f, true},
        {"weight 1", 0.1f, 1.1f, 1.0f, 1.1f, false},
        {"weight 0", 0.1f, 1.1f, 0.0f, 0.1f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DecomposedTransform p(trs({1, 1, 1}, c.from, {}));
        DecomposedTransform q(trs({1, 1, 1}, c.to, {}));
        // q and -q describe one rotation; the blend is expected to land on 0.4 either way.
        if (c.negateCurrent) {
            for (float &e : q.rotation) {
                e = -e;
            }
        }
        // As these tests use the flags, the first three pick translation, rotation and scale, and
        // the last picks spherical weighting, which is off here.
        const DecomposedTransform r = interpolateDecomposed(p, q, c.t, true, true, true, true, true, false);
        expectSameRotation(r.rotation, {0, 0, std::sin(c.expected / 2), std::cos(c.expected / 2)});
        EXPECT_TRUE(r.valid);
    }
}

TEST(TransformBlendTest, SphericalWeightFromTheAngle) {
    // Quaternions of z turns by 0.2 and 1.4: their angle is 0.6, the weight at t = 0.3 is
    // sin(0.18) / sin(0.6), applied to the straight blend and normalised.
    const DecomposedTransform p(trs({1, 1, 1}, 0.2f, {}));
    const DecomposedTransform q(trs({1, 1, 1}, 1.4f, {}));
    const double w = std::sin(0.3 * 0.6) / std::sin(0.6);
    // The quaternion of a turn about z holds the sin and cos of half the angle, so turns of 0.2
    // and 1.4 give halves 0.1 and 0.7.
    const double z = (1 - w) * std::sin(0.1) + w * std::sin(0.7);
    const double c = (1 - w) * std::cos(0.1) + w * std::cos(0.7);
    const double length = std::sqrt(z * z + c * c);
    const DecomposedTransform r = interpolateDecomposed(p, q, 0.3f, false, true, false, false, false, true);
    expectSameRotation(r.rotation, {0, 0, float(z / length), float(c / length)});
    // Identical orientations: sin of the angle is 0 and the weight falls back to t.
    const DecomposedTransform same = interpolateDecomposed(p, p, 0.7f, false, true, false, false, false, true);
    expectSameRotation(same.rotation, p.rotation);
}

TEST(TransformBlendTest, FlaggedComponentsOnly) {
    const DecomposedTransform p(trs({1, 1, 1}, 0, {0, 0, 0}));
    const DecomposedTransform c(trs({3, 3, 3}, 1.0f, {10, 20, 30}));
    // Translation only at 0.5: (0, 0, 0) to (10, 20, 30) gives (5, 10, 15); rotation and scale are
    // the current ones.
    const DecomposedTransform moved = interpolateDecomposed(p, c, 0.5f, true, false, false, false, false, true);
    EXPECT_EQ(moved.translation, (float4{5, 10, 15, 1}));
    EXPECT_EQ(moved.rotation, c.rotation);
    EXPECT_EQ(moved.scale, c.scale);
    // Scale only at 0.25: 1 + 0.25 * (3 - 1) = 1.5.
    const DecomposedTransform scaled = interpolateDecomposed(p, c, 0.25f, false, false, true, false, false, true);
    EXPECT_NEAR(scaled.scale[0], 1.5f, 1e-5f);
    EXPECT_EQ(scaled.translation, c.translation);

    // The direct blend touches only the flagged parts of the matrix.
    float4x4 a = trs({1, 1, 1}, 0, {0, 0, 0});
    float4x4 b = trs({3, 3, 3}, 0, {8, 8, 8});
    // Element [0][3] differs between a and b, so the blend of that column can be seen.
    a[0][3] = 0.0f;
    b[0][3] = 1.0f;
    // Translation 0 to 8 blends to 4, [0][0] keeps b's 3 since the second flag is off, and [0][3]
    // blends to 0.5 under the third flag.
    const float4x4 direct = lerpTransform(a, b, true, false, true, 0.5f);
    EXPECT_EQ(direct[3][0], 4.0f);
    EXPECT_EQ(direct[0][0], 3.0f);
    EXPECT_EQ(direct[0][3], 0.5f);
    // lerpMatrixRotation blends the upper 3x3, (1 + 3) / 2 = 2, and keeps b's translation of 8.
    EXPECT_EQ(lerpMatrixRotation(a, b, 0.5f)[1][1], 2.0f);
    EXPECT_EQ(lerpMatrixRotation(a, b, 0.5f)[3][0], 8.0f);
}

// Steps from x = 0: standing still blends, the first move of 1 does not, the steps of 1 to 2 and 3
// do, and the jump to 100 and the reversal to 99 do not. The returned delta is the new x minus the
// previous one.
TEST(TransformInterpolatorTest, AutomaticTranslationFollowsSteadyMotion) {
    struct Step {
        float x;    // translation of the new matrix
        bool blend; // expected flag
    };
    // Still, a first move after standing, steady motion, a jump, a reversal.
    const Step steps[] = {{0, true}, {1, false}, {2, true}, {3, true}, {100, false}, {99, false}};
    TransformInterpolator interpolator;
    float4x4 previous = trs({1, 1, 1}, 0, {0, 0, 0});
    for (const Step &s : steps) {
        SCOPED_TRACE(s.x);
        const float4x4 current = trs({1, 1, 1}, 0, {s.x, 0, 0});
        const float4 delta = interpolator.checkTranslation(previous, current, ModeAutomatic);
        EXPECT_EQ(interpolator.interpolateTranslation, s.blend);
        EXPECT_EQ(delta[0], s.x - previous[3][0]);
        previous = current;
    }
    // ModeBlend forces blending; identical matrices give a zero delta.
    EXPECT_EQ(interpolator.checkTranslation(previous, previous, ModeBlend), (float4{}));
    EXPECT_TRUE(interpolator.interpolateTranslation);
    interpolator.checkTranslation(previous, previous, ModeOff);
    EXPECT_FALSE(interpolator.interpolateTranslation);
}

// 0.1 to 0.6 is a turn of 0.5, and the scale changes from 1 to 2 while the skew mode is off. With
// the rotation mode off, the angle reads 0 and the ModeBlend skew mode switches skew blending on.
TEST(TransformInterpolatorTest, RotationCheckMeasuresTheAngle) {
    TransformInterpolator interpolator;
    interpolator.checkRotation(trs({1, 1, 1}, 0.1f, {}), trs({2, 2, 2}, 0.6f, {}), ModeAutomatic, ModeAutomatic,
                               ModeOff);
    EXPECT_NEAR(interpolator.rotationAngle, 0.5f, 1e-3f);
    EXPECT_TRUE(interpolator.interpolateRotation);
    EXPECT_TRUE(interpolator.interpolateScale);
    EXPECT_FALSE(interpolator.interpolateSkew);
    interpolator.checkRotation(trs({1, 1, 1}, 0.1f, {}), trs({1, 1, 1}, 0.6f, {}), ModeOff, ModeBlend, ModeBlend);
    EXPECT_FALSE(interpolator.interpolateRotation);
    EXPECT_EQ(interpolator.rotationAngle, 0.0f);
    EXPECT_TRUE(interpolator.interpolateSkew);
}

// Runs one game frame through the interpolator as the matching does.
void track(TransformInterpolator &interpolator, const float4x4 &previous, const float4x4 &current, bool decompose) {
    interpolator.checkTranslation(previous, current, ModeBlend);
    interpolator.checkRotation(previous, current, ModeBlend, ModeBlend, ModeBlend);
    interpolator.checkPerspective(previous, current, ModeBlend);
    interpolator.pushMatrix(current, decompose);
}

TEST(TransformInterpolatorTest, BlendsBetweenTheTwoLatestMatrices) {
    const float4x4 a = trs({1, 1, 1}, 0.2f, {0, 0, 0});
    const float4x4 b = trs({2, 2, 2}, 1.0f, {10, 0, 0});
    TransformInterpolator interpolator;
    // The interpolator first holds a, so tracking b leaves it with both matrices.
    interpolator.pushMatrix(a, true);
    track(interpolator, a, b, true);
    float4x4 out;
    interpolator.interpolate(out, 0.0f, a, b, true);
    expectNear(out, a);
    interpolator.interpolate(out, 1.0f, a, b, true);
    expectNear(out, b);
    // Midway between scales 1 and 2, turns 0.2 and 1.0, and x of 0 and 10: scale 1.5, turn 0.6, x
    // 5.
    interpolator.interpolate(out, 0.5f, a, b, false);
    expectNear(out, trs({1.5f, 1.5f, 1.5f}, 0.6f, {5, 0, 0}));

    // Without decomposition the matrices are blended element by element.
    TransformInterpolator direct;
    // With decompose false, the result is expected to equal lerpMatrix, the element-wise blend.
    track(direct, a, b, false);
    direct.interpolate(out, 0.5f, a, b, true);
    expectNear(out, lerpMatrix(a, b, 0.5f));
}

TEST(TransformInterpolatorTest, MirrorBlendsThroughAHalfTurn) {
    const float4x4 a = float4x4::identity();
    const float4x4 mirrored = trs({-1, 1, 1}, 0, {});
    TransformInterpolator interpolator;
    interpolator.pushMatrix(a, true);
    track(interpolator, a, mirrored, true);
    float4x4 out;
    interpolator.interpolate(out, 0.0f, a, mirrored, true);
    expectNear(out, a);
    // Midway the x scale is expected at 0, halfway between 1 and -1, with the other axes
    // unchanged.
    interpolator.interpolate(out, 0.5f, a, mirrored, true);
    expectNear(out, trs({0, 1, 1}, 0, {}));
    interpolator.interpolate(out, 1.0f, a, mirrored, true);
    expectNear(out, mirrored);
}

TEST(TransformHelpersTest, SmallTools) {
    uint32_t state = 0;
    // From state 0 the state advances to 1013904223, and the result is a multiple of 1 / 16777216.
    EXPECT_FLOAT_EQ(RandomFloat(state), 7271263.0f / 16777216.0f);
    EXPECT_EQ(state, 1013904223u);
    // (1.5, 2) in the triangle (1,1), (3,1), (1,3): u = (1.5 - 1) / 2 = 0.25 along the first edge,
    // v = (2 - 1) / 2 = 0.5 along the second.
    const auto uv = triangleCoordinates({1.5f, 2.0f}, {1, 1}, {3, 1}, {1, 3});
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
    // The sine approximation is checked over about two periods on each side of zero; acos only
    // inside (-1, 1).
    for (float x = -7.0f; x < 7.0f; x += 0.37f) {
        EXPECT_NEAR(approximateSin(x), std::sin(x), 2e-6f) << x;
        if (std::fabs(x) < 1.0f) {
            EXPECT_NEAR(approximateAcos(x), std::acos(x), 1e-5f) << x;
        }
    }
    EXPECT_TRUE(isIdentityMatrix(float4x4::identity()));
    float4x4 nan = float4x4::identity();
    // One NaN element is enough for matrixHasNaN, and the identity check fails on it.
    nan[2][1] = std::nanf("");
    EXPECT_TRUE(matrixHasNaN(nan));
    EXPECT_FALSE(isIdentityMatrix(nan));
    // Summed absolute element differences: [0][0] and [1][1] each differ by 1 - cos, [2][2]
    // agrees, and four off-diagonal entries each differ by sin.
    EXPECT_NEAR(matrixDifference(rotationMatrixX(0.5f), rotationMatrixY(0.5f)), 
                2 * (1 - std::cos(0.5f)) + 4 * std::sin(0.5f), 1e-5f);
}

} // namespace
} // namespace Lumira
