// How many display frames one game frame becomes, with which interpolation weights, and
// the frame parameters derived from the configuration: pure arithmetic of the workload
// thread, kept apart so that it can be reasoned about and tested alone.
#pragma once

#include <cstdint>

#include "lumira/frame/queue_resources.h"
#include "lumira/frame/user_configuration.h"

namespace Lumira {

struct FrameParameters {
    float resolutionScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    uint32_t downsampleMultiplier = 1;
    float nativeAspectRatio = 1.0f;
    float targetAspectRatio = 1.0f;
    float aspectRatioScale = 1.0f;
    float extendedAspectWeight = 1.0f;
    uint32_t refreshRateTarget = 0; // 0: the game's own rate
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
};

struct FrameInputs {
    uint32_t viWidth = 0;
    uint32_t viHeight = 0;
    uint32_t swapChainWidth = 0;
    uint32_t swapChainHeight = 0;
    uint32_t displayRefreshRate = 0;
};

// The parameters of one workload from a copy of the shared configuration.
FrameParameters computeFrameParameters(const UserConfiguration &user, const EmulatorConfiguration &emulator,
                                       const FrameInputs &inputs);

// Display frames to produce per second: 0 means the game's own rate.
uint32_t computeRefreshRateTarget(UserConfiguration::RefreshRate mode, int32_t manualTarget, uint32_t displayRate);

// The integer scale that fills a swap chain of that height with images of `lines` lines.
uint32_t windowIntegerScale(uint32_t swapChainHeight, uint32_t lines);

struct InterpolationWeights {
    float a = 0.0f; // weight of the previous game frame's end
    float b = 1.0f; // weight of this display frame's end
};

// Tick accounting of interpolated display frames, kept across workloads: every game frame
// adds the target rate, every display frame consumes the game rate.
class FramePacer {
public:
    struct Plan {
        uint32_t displayFrames = 1;
        bool interpolating = false;
        float frameTime = 1.0f / 30.0f;
    };

    // canInterpolate: not a repeat and the frame has a picture shown by the VI.
    Plan plan(uint32_t gameRate, uint32_t target, bool canInterpolate);
    // Weights of the next display frame while interpolating.
    InterpolationWeights weights(uint32_t gameRate, uint32_t target) const;
    // One display frame was shown or dropped.
    void consume(uint32_t gameRate) { consumed += gameRate; }
    // The display frames left in a batch were abandoned.
    void consumeFrames(uint32_t gameRate, uint32_t frames) { consumed += uint64_t(gameRate) * frames; }
    void setSkipPending() { skipPending = true; }

private:
    uint64_t accumulated = 0;
    uint64_t consumed = 0;
    uint32_t lastGameRate = 0;
    uint32_t lastTarget = 0;
    bool skipPending = false;
};

} // namespace Lumira
