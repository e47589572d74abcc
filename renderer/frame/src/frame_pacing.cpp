/*
 * Turns user settings and per-frame inputs into frame parameters, and paces output frames against
 * the game's frame rate. computeFrameParameters derives the native and target aspect ratios, the
 * extended-aspect weight, the resolution scale and the refresh target. When interpolating,
 * FramePacer::plan accumulates target-rate ticks to decide how many display frames each game frame
 * gets, and weights turns the same counters into blend factors. plan must run before weights for a
 * frame, and the pacer resets its counters whenever either rate changes.
 */
#include "lumira/frame/frame_pacing.h"

#include <algorithm>

namespace Lumira {

uint32_t windowIntegerScale(uint32_t swapChainHeight, uint32_t lines) {
    if (swapChainHeight == 0 || lines == 0) {
        return 1;
    }
    // Rounds up. A 1080-line swap chain over 240 lines gives (1080 + 239) / 240 = 5.
    return std::max(1u, (swapChainHeight + lines - 1) / lines);
}

uint32_t computeRefreshRateTarget(UserConfiguration::RefreshRate mode, int32_t manualTarget, uint32_t displayRate) {
    switch (mode) {
    case UserConfiguration::RefreshRate::Manual: {
        const uint32_t target = uint32_t(std::max(manualTarget, 0));
        // A manual target above a known display rate is capped to that rate. A negative target
        // becomes 0, which plan treats as having no target.
        return (displayRate != 0 && displayRate <= target) ? displayRate : target;
    }
    case UserConfiguration::RefreshRate::Display: return displayRate;
    default: return 0;
    }
}

FrameParameters computeFrameParameters(const UserConfiguration &user, const EmulatorConfiguration &emulator,
                                       const FrameInputs &inputs) {
    FrameParameters p;
    // Heights under 60 lines count as 60 for the scale. A zero height assumes 240 lines at 4:3.
    uint32_t lines = std::max(inputs.viHeight, 60u);
    if (inputs.viHeight == 0) {
        lines = 240;
        p.nativeAspectRatio = 4.0f / 3.0f;
    } else {
        p.nativeAspectRatio = float(inputs.viWidth) / float(inputs.viHeight);
    }

    const bool swapChainSized = inputs.swapChainWidth != 0 && inputs.swapChainHeight != 0;
    switch (user.aspectRatio) {
    case UserConfiguration::AspectRatio::Manual: p.targetAspectRatio = float(user.aspectTarget); break;
    case UserConfiguration::AspectRatio::Expand:
        // Expand widens to the window's shape but never narrows below the native ratio, and it
        // stays native until the swap chain has a size.
        p.targetAspectRatio = swapChainSized ? std::max(p.nativeAspectRatio, float(inputs.swapChainWidth) /
                                                                                 float(inputs.swapChainHeight))
                                             : p.nativeAspectRatio;
        break;
    default: p.targetAspectRatio = p.nativeAspectRatio; break;
    }

    switch (user.extAspectRatio) {
    case UserConfiguration::AspectRatio::Expand: p.extendedAspectWeight = 1.0f; break;
    case UserConfiguration::AspectRatio::Manual: {
        // The weight is the share of the extra width that the manual target asks for. With native
        // 4/3, target 16/9 and manual 1.5, it is (1.5 - 1.333) / (1.778 - 1.333) = 0.375, capped
        // at 1.
        const float wanted = float(user.extAspectTarget) - p.nativeAspectRatio;
        const float room = p.targetAspectRatio - p.nativeAspectRatio;
        p.extendedAspectWeight = (swapChainSized && wanted > 0.0f && room > 0.0f) ? std::min(wanted / room, 1.0f)
                                                                                  : 0.0f;
        break;
    }
    default: p.extendedAspectWeight = 0.0f; break;
    }

    float multiplier = 1.0f;
    if (user.resolution == UserConfiguration::Resolution::Manual) {
        multiplier = float(user.resolutionMultiplier);
    } else if (user.resolution == UserConfiguration::Resolution::WindowIntegerScale) {
        multiplier = float(windowIntegerScale(inputs.swapChainHeight, lines));
    }

    // Only the horizontal scale carries the aspect widening; the vertical scale is the bare
    // multiplier.
    p.aspectRatioScale = p.targetAspectRatio / p.nativeAspectRatio;
    p.resolutionScale[0] = p.aspectRatioScale * multiplier;
    p.resolutionScale[1] = multiplier;
    p.downsampleMultiplier = uint32_t(std::max(user.downsampleMultiplier, 1));
    p.refreshRateTarget = computeRefreshRateTarget(user.refreshRate, user.refreshRateTarget, inputs.displayRefreshRate);
    p.postBlendNoise = emulator.ditherPostBlendNoise;
    p.postBlendNoiseNegative = emulator.ditherPostBlendNoiseNegative;
    return p;
}

FramePacer::Plan FramePacer::plan(uint32_t gameRate, uint32_t target, bool canInterpolate) {
    Plan result;
    // Without interpolation, the counters are reset only when a target exists. Each frame lasts
    // one game frame, or 1/30 s when the game rate is unknown.
    if (target == 0 || gameRate == 0 || !canInterpolate || target <= gameRate) {
        if (target != 0) {
            accumulated = consumed = 0;
            lastGameRate = gameRate;
            lastTarget = target;
        }
        result.frameTime = gameRate == 0 ? 1.0f / 30.0f : 1.0f / float(gameRate);
        return result;
    }
    if (gameRate != lastGameRate || target != lastTarget) {
        accumulated = consumed = 0;
        lastGameRate = gameRate;
        lastTarget = target;
    }
    // Each call adds one game frame's worth of target ticks. On the first call after a reset with
    // game 20 and target 60, accumulated is 60 and displayFrames is 60 / 20 = 3.
    accumulated += target;
    result.interpolating = true;
    result.displayFrames = uint32_t((accumulated - std::min(consumed, accumulated)) / gameRate);
    result.frameTime = 1.0f / float(target);
    // A pending skip drops one display frame, but only when at least two are due, and it charges
    // one game frame to consumed.
    if (result.displayFrames >= 2 && skipPending) {
        consumed += gameRate;
        result.displayFrames--;
        skipPending = false;
    }
    return result;
}

InterpolationWeights FramePacer::weights(uint32_t gameRate, uint32_t target) const {
    // left is the target minus the ticks not yet consumed. Both weights are clamped to 0..1, with
    // the second one a game frame ahead of the first.
    const double left = double(target) - double(accumulated) + double(consumed);
    return {float(std::clamp(left / double(target), 0.0, 1.0)),
            float(std::clamp((left + double(gameRate)) / double(target), 0.0, 1.0))};
}

} // namespace Lumira
