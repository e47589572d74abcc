/*
 * Tests the motion pipeline. process_motion takes a gyro reading, an accelerometer reading and a
 * time step into a MotionState, which keeps a stillness window, a gyro calibration, an error
 * multiplier and a gravity estimate. update_gravity and get_player_space_gyro are also driven on
 * their own, with hand-set state. get_player_space_gyro turns the calibrated gyro and the gravity
 * estimate into an x, y pair.
 */
#include "tivrainput/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tivrainput;

namespace {

// Reports of a controller lying level: a constant gyro bias plus a little noise, and the
// accelerometer reading one g upwards.
struct StillStream {
    // bias is what calibration has to recover. The fixed seed keeps the noise the same on every
    // run, so the sample count and tolerances below hold each time.
    Vec3 bias{1.5f, -0.7f, 0.3f};
    std::mt19937 random{42};
    std::uniform_real_distribution<float> noise{-0.05f, 0.05f};

    void feed(MotionState& state, float dt) {
        // Arguments run gyro x, y, z, then accelerometer x, y, z, then the step in seconds.
        process_motion(state, bias.x + noise(random), bias.y + noise(random), bias.z + noise(random), 0.0f, 1.0f,
                       0.0f, dt);
    }
};

void expect_near(Vec3 actual, Vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Motion, FirstCalibrationTakesTheStillWindowMean) {
    MotionState state;
    StillStream stream;
    int samples = 0;
    // The loop stops at the first calibration; the cap of 1000 keeps the test from spinning if
    // calibration never happens.
    while (state.calibration.count == 0 && samples < 1000) {
        stream.feed(state, 0.01f);
        samples++;
    }
    ASSERT_EQ(state.calibration.count, 1);
    // Two seconds of 10 ms samples fill the window before the first correction.
    EXPECT_NEAR(samples, 200, 1);
    const StillnessWindow& window = state.stillness.window;
    // Exact equality: the bias is the window's mean itself, not a value recomputed separately.
    EXPECT_FLOAT_EQ(state.calibration.bias.x, window.gyro_mean.x);
    EXPECT_FLOAT_EQ(state.calibration.bias.y, window.gyro_mean.y);
    EXPECT_FLOAT_EQ(state.calibration.bias.z, window.gyro_mean.z);
    // Noise spread evenly over ±0.05 and averaged over about 200 samples stays well within 0.02 of
    // the true bias.
    expect_near(state.calibration.bias, stream.bias, 0.02f);
    EXPECT_NEAR(state.calibration.accel_magnitude, 1.0f, 1e-5f);
    EXPECT_GT(state.stillness.confidence, 0.0f);

    // Three more seconds of still samples. Raw minus bias leaves only the noise, within 0.1.
    for (int i = 0; i < 300; i++) {
        stream.feed(state, 0.01f);
    }
    expect_near(state.calibrated_gyro, {}, 0.1f);
    // Below an error of 0.05 g gravity only creeps at the minimum speed.
    expect_near(state.gravity_estimator.gravity, {0.0f, -1.0f, 0.0f}, 0.05f);
    EXPECT_FLOAT_EQ(state.stillness.confidence, 1.0f);
}

TEST(Motion, MovementNeverCalibratesAndRaisesTheErrorMultiplier) {
    MotionState state;
    // Twelve seconds: the multiplier climbs by 0.1 per second up to its limit of 2.
    for (int i = 0; i < 1200; i++) {
        // An amplitude of 40 changing every sample never looks still.
        float swing = 40.0f * std::sin(static_cast<float>(i) * 0.3f);
        process_motion(state, swing, -swing, 5.0f, 0.0f, 1.0f, 0.0f, 0.01f);
    }
    EXPECT_EQ(state.calibration.count, 0);
    EXPECT_FLOAT_EQ(state.stillness.error_multiplier, state.settings.max_error);
    // Continuous swinging keeps the window from ever growing far past the still-sample minimum.
    EXPECT_LT(state.stillness.window.count, state.settings.min_still_samples + 60);
}

TEST(Motion, EndOfACalibratingStillPeriodLowersTheErrorMultiplier) {
    MotionState state;
    StillStream stream;
    // 2.5 s of still samples passes the first calibration at about 200, so a still period is under
    // way.
    for (int i = 0; i < 250; i++) {
        stream.feed(state, 0.01f);
    }
    ASSERT_GT(state.stillness.still_time, 0.0f);
    float before = state.stillness.error_multiplier;
    // A single 90-unit jolt ends the still period.
    process_motion(state, 90.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.01f);
    // The drop is 0.1, clamped at 1. From the default that stays at 1.
    EXPECT_FLOAT_EQ(state.stillness.error_multiplier, std::max(before - 0.1f, 1.0f));
    EXPECT_EQ(state.stillness.still_time, 0.0f);
    EXPECT_EQ(state.stillness.window.count, 0);
}

// One 5 s report already fills more than the two-second window, yet calibration still waits for a
// count. With 1 + 8 = 9 samples there is none; the tenth triggers it.
TEST(Motion, LongFirstIntervalStillWaitsForTenSamples) {
    MotionState state;
    StillStream stream;
    stream.feed(state, 5.0f);
    EXPECT_FLOAT_EQ(state.stillness.window.time, 5.0f);
    for (int i = 0; i < 8; i++) {
        stream.feed(state, 0.01f);
    }
    EXPECT_EQ(state.calibration.count, 0);
    stream.feed(state, 0.01f);
    EXPECT_EQ(state.calibration.count, 1);
}

TEST(Motion, AllZeroReportChangesNothing) {
    MotionState state;
    // One real report first, so the saved pair and window are not all zero.
    process_motion(state, 10.0f, 20.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.01f);
    PlayerSpaceGyro before = get_player_space_gyro(state);
    StillnessWindow window = state.stillness.window;
    Vec3 gravity = state.gravity_estimator.gravity;
    // A report with zero gyro and zero accelerometer, even with a 0.5 s step, is expected to leave
    // every tracked value as it was.
    process_motion(state, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f);
    EXPECT_EQ(state.stillness.window.count, window.count);
    EXPECT_EQ(state.stillness.window.time, window.time);
    EXPECT_EQ(state.gravity_estimator.gravity.y, gravity.y);
    EXPECT_EQ(get_player_space_gyro(state).x, before.x);
    EXPECT_EQ(get_player_space_gyro(state).y, before.y);
}

// With the accelerometer at zero for 100 reports, gravity stays the zero vector. x passes through,
// and there is no axis to take yaw about, so y is zero.
TEST(Motion, WithoutAccelerometerGravityOnlyRotatesAndYawIsZero) {
    MotionState state;
    for (int i = 0; i < 100; i++) {
        process_motion(state, 5.0f, 30.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.01f);
    }
    expect_near(state.gravity_estimator.gravity, {}, 0.0f);
    PlayerSpaceGyro pair = get_player_space_gyro(state);
    EXPECT_FLOAT_EQ(pair.x, 5.0f);
    EXPECT_EQ(pair.y, 0.0f);
}

TEST(Motion, GravityIsCarriedWithTheRotation) {
    GravityEstimator estimator;
    estimator.gravity = {0.0f, -1.0f, 0.0f};
    MotionSettings settings;
    for (int i = 0; i < 100; i++) {
        // 90 degrees per second about z for 100 × 0.01 = 1 s turns (0,-1,0) a quarter turn to
        // (-1,0,0). A zero accelerometer vector adds no pull.
        update_gravity(estimator, settings, {0.0f, 0.0f, 90.0f}, {}, 1.0f, 0.01f);
    }
    expect_near(estimator.gravity, {-1.0f, 0.0f, 0.0f}, 1e-4f);
}

TEST(Motion, GravityStepsTowardsTheAccelerometerAndSnapsWhenClose) {
    MotionSettings settings;
    GravityEstimator slow;
    // Default gravity is the zero vector, and the reading (0,1,0) draws it towards (0,-1,0). 0.1
    // g/s × 0.01 s gives -0.001 on y.
    update_gravity(slow, settings, {}, {0.0f, 1.0f, 0.0f}, 1.0f, 0.01f);
    // A shaky first reading moves at the shaky speed: 0.1 g per second.
    expect_near(slow.gravity, {0.0f, -0.001f, 0.0f}, 1e-6f);

    GravityEstimator snapped;
    // A 20 s step closes the whole gap. The result is exactly (0,-1,0) even though the reading is
    // 2 g.
    update_gravity(snapped, settings, {}, {0.0f, 2.0f, 0.0f}, 1.0f, 20.0f);
    EXPECT_EQ(snapped.gravity.x, 0.0f);
    EXPECT_EQ(snapped.gravity.y, -1.0f);
    EXPECT_EQ(snapped.gravity.z, 0.0f);
}

TEST(Motion, PlayerSpacePairs) {
    struct Case {
        Vec3 gyro;
        Vec3 gravity;
        float x, y;
    };
    const Case cases[] = {
        {{3.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 3.0f, 10.0f},
        {{0.0f, -10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.0f, -10.0f},
        // Only 1.41 times the rate about gravity counts as yaw.
        {{0.0f, 1.0f, 10.0f}, {0.0f, -1.0f, 0.0f}, 0.0f, 1.41f},
        // Upside down the yaw turns round.
        {{0.0f, 10.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f, -10.0f},
        {{7.0f, 10.0f, 0.0f}, {}, 7.0f, 0.0f},
    };
    // Each case gets a fresh state. Setting calibrated_gyro and gravity directly skips
    // process_motion, so only the pairing maths is tested.
    for (const Case& c : cases) {
        MotionState state;
        state.calibrated_gyro = c.gyro;
        state.gravity_estimator.gravity = c.gravity;
        PlayerSpaceGyro pair = get_player_space_gyro(state);
        EXPECT_FLOAT_EQ(pair.x, c.x);
        EXPECT_FLOAT_EQ(pair.y, c.y);
    }
}

} // namespace
