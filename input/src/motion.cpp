/*
 * Fuses gyro and accelerometer samples for one controller. process_motion is the per-sample entry:
 * it first updates a stillness-based gyro bias estimate, then subtracts that bias and rotates a
 * gravity estimate by the corrected gyro while pulling it toward the measured acceleration.
 * get_player_space_gyro combines the corrected gyro with the gravity estimate into a two-axis
 * rate. All state lives in the caller's MotionState, all-zero samples are ignored, and gyro rates
 * are treated as degrees per second.
 */
#include "tivrainput/motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tivrainput {
namespace {

constexpr float pi = std::numbers::pi_v<float>;

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

Vec3 operator/(Vec3 a, float s) {
    return {a.x / s, a.y / s, a.z / s};
}

float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float length(Vec3 v) {
    return std::sqrt(dot(v, v));
}

bool is_zero(Vec3 v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

Vec3 normalized_or_zero(Vec3 v) {
    float len = length(v);
    return len > 0.0f ? v / len : v;
}

Vec3 component_min(Vec3 a, Vec3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vec3 component_max(Vec3 a, Vec3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Blend towards old by weight k: target + k * (old - target).
Vec3 blend(Vec3 target, Vec3 old, float k) {
    return target + (old - target) * k;
}

struct Quaternion {
    float w, x, y, z;
};

Quaternion multiply(Quaternion a, Quaternion b) {
    return {
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
    };
}

// Carries v into the rotated frame: r* (0, v) r.
Vec3 carry(Quaternion r, Vec3 v) {
    // With a unit r this applies the inverse of r's rotation, so a fixed vector is re-expressed in
    // the sensor frame after the sensor turned by r.
    Quaternion conjugate{r.w, -r.x, -r.y, -r.z};
    Quaternion result = multiply(multiply(conjugate, {0.0f, v.x, v.y, v.z}), r);
    return {result.x, result.y, result.z};
}

// Raises the stillness tolerance by error_climb_rate per second, capped at max_error.
float climb_error(const MotionSettings& s, float error_multiplier, float dt) {
    return std::min(error_multiplier + s.error_climb_rate * dt, s.max_error);
}

// A non-negative fixed setting overrides the learned noise; otherwise noise widens each sample
// until confidence reaches 1, and calibrate_when_still later narrows it to the window's observed
// range.
void grow_noise(Vec3& noise, float fixed, float growth, bool confident) {
    if (fixed >= 0.0f) {
        noise = {fixed, fixed, fixed};
    } else if (!confident) {
        noise = noise + Vec3{growth, growth, growth};
    }
}

bool within(Vec3 range, Vec3 threshold, float multiplier) {
    return range.x <= threshold.x * multiplier && range.y <= threshold.y * multiplier &&
           range.z <= threshold.z * multiplier;
}

} // namespace

// The first sample seeds the bounds, means and first_accel; later ones update bounds and running
// means, so mean 2 after one sample and a second sample of 4 gives 3.
void add_window_sample(StillnessWindow& window, Vec3 gyro, Vec3 accel, float dt) {
    if (window.count == 0) {
        window.gyro_min = window.gyro_max = window.gyro_mean = gyro;
        window.accel_min = window.accel_max = window.accel_mean = window.first_accel = accel;
        window.count = 1;
    } else {
        window.gyro_min = component_min(window.gyro_min, gyro);
        window.gyro_max = component_max(window.gyro_max, gyro);
        window.accel_min = component_min(window.accel_min, accel);
        window.accel_max = component_max(window.accel_max, accel);
        window.count += 1;
        float n = static_cast<float>(window.count);
        window.gyro_mean = window.gyro_mean + (gyro - window.gyro_mean) / n;
        window.accel_mean = window.accel_mean + (accel - window.accel_mean) / n;
    }
    window.time += dt;
}

void calibrate_when_still(MotionState& state, Vec3 gyro, Vec3 accel, float dt) {
    if (is_zero(gyro) && is_zero(accel)) {
        return;
    }
    const MotionSettings& s = state.settings;
    StillnessCalibrator& still = state.stillness;
    StillnessWindow& window = still.window;
    add_window_sample(window, gyro, accel, dt);

    bool confident = still.confidence >= 1.0f;
    grow_noise(still.gyro_noise, s.gyro_noise_fixed, s.noise_growth_rate * dt, confident);
    grow_noise(still.accel_noise, s.accel_noise_fixed, s.noise_growth_rate * dt, confident);

    // Until the window holds enough samples and time, only the tolerance grows.
    if (window.count < s.min_still_samples || window.time < s.min_still_time) {
        still.error_multiplier = climb_error(s, still.error_multiplier, dt);
        return;
    }

    Vec3 gyro_range = window.gyro_max - window.gyro_min;
    Vec3 accel_range = window.accel_max - window.accel_min;
    still.gyro_noise = component_min(still.gyro_noise, gyro_range);
    still.accel_noise = component_min(still.accel_noise, accel_range);

    bool is_still = within(gyro_range, still.gyro_noise, still.error_multiplier) &&
                    within(accel_range, still.accel_noise, still.error_multiplier);
    // Motion after a still spell tightens the tolerance by error_drop, floored at 1, while motion
    // without one loosens it; either way the window restarts.
    if (!is_still) {
        if (still.still_time > 0.0f) {
            still.error_multiplier = std::max(still.error_multiplier - s.error_drop, 1.0f);
            still.still_time = 0.0f;
        } else {
            still.error_multiplier = climb_error(s, still.error_multiplier, dt);
        }
        window = {};
        return;
    }
    if (window.time < s.min_correction_time) {
        still.error_multiplier = climb_error(s, still.error_multiplier, dt);
        return;
    }

    GyroCalibration& calibration = state.calibration;
    still.still_time = std::min(still.still_time + dt, s.ease_in_time);
    // count is set to 1 below, so old is the stored bias; the floor of 1 avoids dividing by zero
    // before the first calibration.
    float n = static_cast<float>(std::max(1, calibration.count));
    Vec3 old = calibration.bias / n;

    // k = 2^(-r dt / half_time), where r ramps from 0 to 1 over ease_in_time. Example: r 1 and dt
    // equal to half_time give k 0.5; half_time 0, as at zero confidence, gives k 0 and the window
    // mean replaces the bias outright.
    float half_time = s.calibration_half_time * still.confidence;
    float k = 0.0f;
    if (half_time > 0.0f) {
        float r = s.ease_in_time > 0.0f ? still.still_time / s.ease_in_time : 1.0f;
        k = std::exp2(-r * dt / half_time);
    }
    Vec3 mean = window.gyro_mean;
    Vec3 bias = blend(mean, old, k);
    still.confidence = std::min(still.confidence + dt * s.confidence_rate, 1.0f);

    // Rotation that turned the first accelerometer direction into the current one: the gyro
    // should have reported it, so it is no bias on the axes where it shows.
    Vec3 first = normalized_or_zero(window.first_accel);
    Vec3 current = normalized_or_zero(accel);
    // The angle between the two directions in degrees, divided by the window's duration, gives a
    // rate in degrees per second along this axis.
    Vec3 axis = cross(current, first);
    Vec3 rotation = axis;
    float axis_length_squared = dot(axis, axis);
    if (axis_length_squared > 0.0f) {
        float angle = std::acos(std::clamp(dot(first, current), -1.0f, 1.0f)) * 180.0f / pi;
        rotation = axis / std::sqrt(axis_length_squared) * angle / window.time;
    }
    // Only axes mostly across gravity, with a normalized gravity component of at most 0.7, replace
    // their blended value by the mean minus the observed rotation, blended the same way; the
    // others keep the plain blend.
    auto refine = [&](float& out, float mean_axis, float rotation_axis, float old_axis, float gravity_axis) {
        if (std::fabs(gravity_axis) <= 0.7f) {
            float corrected = mean_axis - rotation_axis;
            out = corrected + k * (old_axis - corrected);
        }
    };
    refine(bias.x, mean.x, rotation.x, old.x, current.x);
    refine(bias.y, mean.y, rotation.y, old.y, current.y);
    refine(bias.z, mean.z, rotation.z, old.z, current.z);

    calibration.bias = bias;
    calibration.accel_magnitude = length(window.accel_mean);
    // Stored as a single sample so later divisions by count return the bias unchanged; the window
    // is not reset here and keeps growing while the controller stays still.
    calibration.count = 1;
}

void update_gravity(GravityEstimator& estimator, const MotionSettings& s, Vec3 gyro, Vec3 accel, float reference,
                    float dt) {
    // Builds the rotation the gyro reports over dt: rate times dt converted to radians about the
    // normalized gyro axis, as a half-angle quaternion.
    float rate = length(gyro);
    float theta = rate * pi / 180.0f * dt;
    Vec3 axis = rate > 0.0f ? gyro / rate : gyro;
    float half_sin = std::sin(theta / 2.0f);
    Quaternion r{std::cos(theta / 2.0f), axis.x * half_sin, axis.y * half_sin, axis.z * half_sin};

    // Without an accelerometer reading, gravity is only rotated.
    if (dot(accel, accel) == 0.0f) {
        estimator.gravity = carry(r, estimator.gravity);
        return;
    }

    Vec3 smoothed = carry(r, estimator.smoothed_accel);
    // The smoothed acceleration turns with the sensor and is then pulled toward the new sample;
    // shakiness keeps the larger of the current deviation and its decayed previous value.
    float k = estimator.smoothing_half_time > 0.0f ? std::exp2(-dt / estimator.smoothing_half_time) : 0.0f;
    estimator.shakiness = std::max(length(accel - smoothed), estimator.shakiness * k);
    estimator.smoothed_accel = blend(accel, smoothed, k);

    Vec3 gravity = carry(r, estimator.gravity);
    // Gravity points opposite the measured acceleration, scaled to the calibrated reference
    // magnitude.
    Vec3 target = accel / length(accel) * -reference;
    Vec3 error = target - gravity;
    float error_length = length(error);
    Vec3 direction = error_length != 0.0f ? error / error_length : error;

    float speed;
    // Correction speed runs from still_speed to shaky_speed as shakiness goes from shaky_min to
    // shaky_max; equal bounds turn this into a step.
    if (s.shaky_max > s.shaky_min) {
        float u = std::clamp((estimator.shakiness - s.shaky_min) / (s.shaky_max - s.shaky_min), 0.0f, 1.0f);
        speed = s.still_speed + u * (s.shaky_speed - s.still_speed);
    } else {
        speed = estimator.shakiness < s.shaky_max ? s.still_speed : s.shaky_speed;
    }
    // When speed exceeds a floor set by min_speed or the rotation rate, small errors lower it
    // toward that floor, and full speed returns only at error_max.
    float min_rate = std::max(s.min_speed, rate * pi / 180.0f * s.gyro_factor);
    if (speed > min_rate) {
        float v;
        if (s.error_max > s.error_min) {
            v = std::clamp((error_length - s.error_min) / (s.error_max - s.error_min), 0.0f, 1.0f);
        } else {
            v = error_length < s.error_max ? 0.0f : 1.0f;
        }
        speed = min_rate + v * (speed - min_rate);
    }

    Vec3 step = direction * (speed * dt);
    // Moves by speed * dt toward the target, landing on it once the remaining error is no larger
    // than one step.
    estimator.gravity = dot(error, error) > dot(step, step) ? gravity + step : target;
}

void process_motion(MotionState& state, float gx, float gy, float gz, float ax, float ay, float az, float dt) {
    Vec3 gyro{gx, gy, gz};
    Vec3 accel{ax, ay, az};
    if (is_zero(gyro) && is_zero(accel)) {
        return;
    }
    calibrate_when_still(state, gyro, accel, dt);
    Vec3 bias;
    float reference = 1.0f;
    // Before any calibration, reference stays 1.
    if (state.calibration.count >= 1) {
        float n = static_cast<float>(state.calibration.count);
        bias = state.calibration.bias / n;
        reference = state.calibration.accel_magnitude / n;
    }
    state.calibrated_gyro = gyro - bias;
    update_gravity(state.gravity_estimator, state.settings, state.calibrated_gyro, accel, reference, dt);
}

// Passes the x rate through; the second value projects the y and z rates onto gravity's y and z,
// is capped at 1.41 times that projection's size and at the rates' own length, and is negated when
// the projection is positive. Example: rates (0, 1, 0) with gravity (0, -1, 0) give u -1, m 1 and
// result 1.
PlayerSpaceGyro get_player_space_gyro(const MotionState& state) {
    Vec3 g = state.calibrated_gyro;
    Vec3 gravity = state.gravity_estimator.gravity;
    float u = gravity.y * g.y + gravity.z * g.z;
    float m = std::min(std::sqrt(g.y * g.y + g.z * g.z), 1.41f * std::fabs(u));
    return {g.x, u > 0.0f ? -m : m};
}

} // namespace tivrainput
