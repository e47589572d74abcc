/*
 * Checks FramePacer, which spreads each game frame over display frames, and the functions that
 * compute the refresh-rate target and the per-frame scale and aspect parameters. A game frame is
 * paced by calling plan once, then weights and consume once per display frame, in that order. The
 * pacer keeps its phase between game frames, so tests that run several frames also check how the
 * remainder carries over.
 */
#include <gtest/gtest.h>

#include "lumira/frame/frame_pacing.h"

namespace Lumira {
namespace {

// Runs one game frame through the pacer as the workload thread does, returning the
// weights of each display frame.
std::vector<InterpolationWeights> paceFrame(FramePacer &pacer, uint32_t rate, uint32_t target) {
    // Plans the batch first; weights is read before consume moves the pacer to the next display
    // frame.
    const FramePacer::Plan plan = pacer.plan(rate, target, true);
    std::vector<InterpolationWeights> weights;
    for (uint32_t i = 0; i < plan.displayFrames; i++) {
        // A plan that does not interpolate still yields one entry per display frame, with default
        // weights.
        weights.push_back(plan.interpolating ? pacer.weights(rate, target) : InterpolationWeights{});
        pacer.consume(rate);
    }
    return weights;
}

TEST(FramePacingTest, TwentyHertzGameOnSixtyHertzDisplayGivesThirds) {
    FramePacer pacer;
    // Three game frames in a row all give the same thirds, so the pacer's phase comes back to zero
    // after each one.
    for (int frame = 0; frame < 3; frame++) {
        const std::vector<InterpolationWeights> weights = paceFrame(pacer, 20, 60);
        ASSERT_EQ(weights.size(), 3u);
        const float expected[][2] = {{0.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f}, {2.0f / 3.0f, 1.0f}};
        for (size_t i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(weights[i].a, expected[i][0]) << frame << " " << i;
            EXPECT_FLOAT_EQ(weights[i].b, expected[i][1]) << frame << " " << i;
        }
    }
}

TEST(FramePacingTest, UnevenRatesSpreadTheDisplayFrames) {
    FramePacer pacer;
    uint32_t total = 0;
    for (int frame = 0; frame < 24; frame++) {
        // 60 / 24 = 2.5 display frames per game frame, so batch sizes must vary while still adding
        // up.
        total += uint32_t(paceFrame(pacer, 24, 60).size());
    }
    EXPECT_EQ(total, 60u); // one second of game frames fills one second of display frames
}

TEST(FramePacingTest, NoInterpolationGivesOneFrame) {
    struct Case {
        uint32_t rate, target;
        bool canInterpolate;
        float frameTime;
    };
    // A target of 0, equal rates, or canInterpolate false each give a single frame; frameTime is 1
    // / rate, with a rate of 0 taken as 30.
    const Case cases[] = {{20, 0, true, 1.0f / 20.0f},
                          {0, 0, true, 1.0f / 30.0f},
                          {60, 60, true, 1.0f / 60.0f},
                          {30, 60, false, 1.0f / 30.0f},
                          {0, 60, true, 1.0f / 30.0f}};
    for (const Case &c : cases) {
        FramePacer pacer;
        const FramePacer::Plan plan = pacer.plan(c.rate, c.target, c.canInterpolate);
        EXPECT_EQ(plan.displayFrames, 1u);
        EXPECT_FALSE(plan.interpolating);
        EXPECT_FLOAT_EQ(plan.frameTime, c.frameTime);
    }
}

TEST(FramePacingTest, PendingSkipDropsOneFrameOfTheNextBatch) {
    FramePacer pacer;
    pacer.setSkipPending();
    const FramePacer::Plan plan = pacer.plan(20, 60, true);
    // The pending skip drops the first of the three frames: two remain, and the first weight
    // starts at 1/3.
    EXPECT_EQ(plan.displayFrames, 2u);
    EXPECT_FLOAT_EQ(pacer.weights(20, 60).a, 1.0f / 3.0f);
}

TEST(FramePacingTest, RefreshRateTargets) {
    using Mode = UserConfiguration::RefreshRate;
    // Manual takes the lower of the display rate and a nonzero target, and a target of 0 means the
    // display rate. Display returns the second argument, and Original gives 0.
    EXPECT_EQ(computeRefreshRateTarget(Mode::Manual, 144, 60), 60u);
    EXPECT_EQ(computeRefreshRateTarget(Mode::Manual, 144, 0), 144u);
    EXPECT_EQ(computeRefreshRateTarget(Mode::Manual, 30, 60), 30u);
    EXPECT_EQ(computeRefreshRateTarget(Mode::Display, 144, 75), 75u);
    EXPECT_EQ(computeRefreshRateTarget(Mode::Original, 144, 75), 0u);
}

TEST(FramePacingTest, FrameParametersFromViAndSwapChain) {
    UserConfiguration user;
    EmulatorConfiguration emulator;
    FrameInputs inputs;
    inputs.swapChainWidth = 1280;
    inputs.swapChainHeight = 720;

    FrameParameters p = computeFrameParameters(user, emulator, inputs);
    EXPECT_FLOAT_EQ(p.nativeAspectRatio, 4.0f / 3.0f); // no VI height: 4:3 over 240 lines
    // With no VI height the scale is 720 / 240 = 3.
    EXPECT_FLOAT_EQ(p.resolutionScale[1], 3.0f);
    EXPECT_FLOAT_EQ(p.aspectRatioScale, 1.0f);

    inputs.viWidth = 40;
    inputs.viHeight = 40;
    p = computeFrameParameters(user, emulator, inputs);
    // 40 lines are raised to a minimum of 60, so the scale is 720 / 60 = 12.
    EXPECT_FLOAT_EQ(p.resolutionScale[1], 12.0f); // lines raised to 60

    inputs.viWidth = 320;
    inputs.viHeight = 240;
    user.aspectRatio = UserConfiguration::AspectRatio::Expand;
    user.extAspectRatio = UserConfiguration::AspectRatio::Manual;
    user.extAspectTarget = 1.5;
    p = computeFrameParameters(user, emulator, inputs);
    EXPECT_FLOAT_EQ(p.targetAspectRatio, 1280.0f / 720.0f);
    EXPECT_FLOAT_EQ(p.aspectRatioScale, (1280.0f / 720.0f) / (4.0f / 3.0f));
    EXPECT_FLOAT_EQ(p.resolutionScale[0], p.aspectRatioScale * 3.0f);
    // The weight places 1.5 between 4:3 and the window's 16:9: (1.5 − 1.333) / (1.778 − 1.333) ≈
    // 0.375.
    EXPECT_NEAR(p.extendedAspectWeight, (1.5f - 4.0f / 3.0f) / (1280.0f / 720.0f - 4.0f / 3.0f), 1e-6);
    EXPECT_TRUE(p.postBlendNoise);

    user.resolution = UserConfiguration::Resolution::Manual;
    user.resolutionMultiplier = 2.5;
    user.downsampleMultiplier = 2;
    user.refreshRate = UserConfiguration::RefreshRate::Display;
    inputs.displayRefreshRate = 75;
    p = computeFrameParameters(user, emulator, inputs);
    // A manual multiplier of 2.5 replaces the scale of 3 taken from the window, and Display mode
    // takes 75 Hz from the inputs.
    EXPECT_FLOAT_EQ(p.resolutionScale[1], 2.5f);
    EXPECT_EQ(p.downsampleMultiplier, 2u);
    EXPECT_EQ(p.refreshRateTarget, 75u);
}

} // namespace
} // namespace Lumira
