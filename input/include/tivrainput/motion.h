// Gyroscope calibration and gravity tracking of one controller. The bias is learnt
// whenever the controller lies still; gravity is a gyro-propagated estimate pulled towards
// the accelerometer. Rates are in degrees per second, accelerations in g, times in seconds.
#pragma once

#include <cstdint>

namespace tivrainput {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct MotionSettings {
    int min_still_samples = 10;
    float min_still_time = 0.5f;
    float min_correction_time = 2.0f;
    float max_error = 2.0f;
    float noise_growth_rate = 0.2f;
    float error_climb_rate = 0.1f;
    float error_drop = 0.1f;
    float ease_in_time = 3.0f;
    float calibration_half_time = 0.1f;
    float confidence_rate = 1.0f;
    float gyro_noise_fixed = -1.0f;
    float accel_noise_fixed = -1.0f;
    float shaky_max = 0.4f;
    float shaky_min = 0.01f;
    float still_speed = 1.0f;
    float shaky_speed = 0.1f;
    float gyro_factor = 0.1f;
    float error_min = 0.05f;
    float error_max = 0.25f;
    float min_speed = 0.01f;
};

struct GravityEstimator {
    Vec3 gravity;
    Vec3 smoothed_accel;
    float shakiness = 0.0f;
    float smoothing_half_time = 0.25f;
};

struct GyroCalibration {
    Vec3 bias;
    float accel_magnitude = 0.0f;
    int32_t count = 0;
};

struct StillnessWindow {
    Vec3 gyro_min, gyro_max, gyro_mean;
    Vec3 accel_min, accel_max, accel_mean;
    Vec3 first_accel;
    int32_t count = 0;
    float time = 0.0f;
};

struct StillnessCalibrator {
    StillnessWindow window;
    float confidence = 0.0f;
    Vec3 gyro_noise{1.0f, 1.0f, 1.0f};
    Vec3 accel_noise{0.25f, 0.25f, 0.25f};
    float error_multiplier = 1.0f;
    float still_time = 0.0f;
};

struct MotionState {
    MotionSettings settings;
    Vec3 calibrated_gyro;
    GravityEstimator gravity_estimator;
    GyroCalibration calibration;
    StillnessCalibrator stillness;
};

struct PlayerSpaceGyro {
    float x = 0.0f;
    float y = 0.0f;
};

// One gyroscope report: raw rates, the controller's last accelerometer reading, and the
// time since the previous report.
void process_motion(MotionState& state, float gx, float gy, float gz, float ax, float ay, float az, float dt);
// Pitch about the controller's x axis, and yaw about the direction of gravity.
PlayerSpaceGyro get_player_space_gyro(const MotionState& state);

void add_window_sample(StillnessWindow& window, Vec3 gyro, Vec3 accel, float dt);
void calibrate_when_still(MotionState& state, Vec3 gyro, Vec3 accel, float dt);
void update_gravity(GravityEstimator& estimator, const MotionSettings& settings, Vec3 gyro, Vec3 accel,
                    float reference, float dt);

} // namespace tivrainput
