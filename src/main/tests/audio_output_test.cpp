// The audio output's block preparation: the history that joins blocks, the halves of each
// emulated-memory word, and the thinning that bounds latency however much is queued.
#include "tivra/program/audio_output.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tivra::program {
namespace {

// Stereo frames whose left sample is the frame's index and right sample its negation.
std::vector<float> numbered_frames(uint32_t frames) {
    std::vector<float> samples;
    for (uint32_t i = 0; i < frames; i++) {
        samples.push_back(static_cast<float>(i));
        samples.push_back(-static_cast<float>(i));
    }
    return samples;
}

TEST(ThinBlock, KeepsEveryTwoToTheKthFrameAndNeverReadsPastTheBlock) {
    struct Case {
        uint32_t frames;
        uint32_t k;
        uint32_t kept;
    };
    const Case cases[] = {
        {800, 0, 800},        {800, 1, 400},       {800, 2, 200},        {800, 9, 1},
        {800, 10, 0},         {0xFFFFu, 15, 1},    {0x10000u, 16, 1},    {0x80000000u, 31, 1},
        {0xFFFFFFFFu, 31, 1}, {0xFFFFFFFFu, 32, 1}, {0xFFFFFFFFu, 33, 1},
        {0xFFFFFFFFu, 40, 1}, {800, 31, 0},        {800, 32, 0},         {800, 33, 0},
        {800, 40, 0},         {800, 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases) {
        // A huge block keeps only its first frame: the buffer holds just that one, so a
        // read past it shows under the address sanitizer.
        const uint32_t readable = c.frames > 1024 ? 1 : c.frames;
        std::vector<float> samples = numbered_frames(readable);
        EXPECT_EQ(thin_block(samples.data(), c.frames, c.k), c.kept) << c.frames << " frames, k " << c.k;
        for (uint32_t i = 0; i < c.kept && c.frames <= 1024; i++) {
            const float from = static_cast<float>(i << c.k);
            ASSERT_EQ(samples[2 * i], from) << "k " << c.k << " frame " << i;
            ASSERT_EQ(samples[2 * i + 1], -from);
        }
    }
}

// The game's words hold (right, left) pairs of 16-bit values: value 2j+1 plays first.
std::vector<int16_t> game_block(uint32_t frames, int16_t first) {
    std::vector<int16_t> block;
    for (uint32_t i = 0; i < frames; i++) {
        const int16_t left = static_cast<int16_t>(first + i);
        block.push_back(static_cast<int16_t>(-left)); // right channel
        block.push_back(left);
    }
    return block;
}

constexpr float scale = 1.0f / 65536.0f;

TEST(AudioBlock, EqualRatesQueueTheGameStreamTwoFramesLateWithNothingLostOrDoubled) {
    AudioOutput output;
    output.rebuild_converter();
    std::vector<float> played;
    for (int16_t block = 0; block < 3; block++) {
        const std::vector<int16_t> samples = game_block(100, static_cast<int16_t>(1 + block * 100));
        const std::span<const float> queued = output.prepare_block(samples.data(), 200, 0);
        ASSERT_EQ(queued.size(), 200u);
        played.insert(played.end(), queued.begin(), queued.end());
    }
    // Two silent frames of the empty history, then frames 1, 2, 3 ... in order.
    for (uint32_t frame = 0; frame < 300; frame++) {
        const float expected = frame < 2 ? 0.0f : static_cast<float>(frame - 1) * scale;
        ASSERT_FLOAT_EQ(played[2 * frame], expected) << frame;
        ASSERT_FLOAT_EQ(played[2 * frame + 1], -expected) << frame;
    }
}

TEST(AudioBlock, QueuedTimeThinsTheBlockByWholeTenthsOfASecond) {
    struct Case {
        uint32_t queued_ms;
        size_t floats;
    };
    // 48 kHz float stereo: 384 bytes per millisecond.
    const Case cases[] = {{0, 1600}, {99, 1600}, {150, 800}, {250, 400}, {3100, 0}, {3300, 0}, {4000, 0}};
    for (const Case& c : cases) {
        AudioOutput output;
        output.rebuild_converter();
        const std::vector<int16_t> samples = game_block(800, 1);
        const std::span<const float> queued = output.prepare_block(samples.data(), 1600, c.queued_ms * 384);
        ASSERT_EQ(queued.size(), c.floats) << c.queued_ms << " ms";
        // Frame i of the block is stream frame i - 2; a thinned block keeps every second.
        const uint32_t step = c.floats == 800 ? 2 : c.floats == 400 ? 4 : 1;
        for (size_t frame = 1; frame < queued.size() / 2; frame++) {
            ASSERT_FLOAT_EQ(queued[2 * frame], static_cast<float>(frame * step - 1) * scale) << c.queued_ms;
        }
    }
}

TEST(AudioBlock, ResamplingKeepsTheBlockLengthInProportion) {
    AudioOutput output;
    output.set_game_rate(32000);
    std::vector<int16_t> samples = game_block(640, 1000);
    size_t total = 0;
    for (int block = 0; block < 4; block++) {
        total += output.prepare_block(samples.data(), 1280, 0).size();
    }
    // 4 x 640 frames at 32 kHz are 3840 frames at 48 kHz, give or take the converter's edge.
    EXPECT_NEAR(static_cast<double>(total) / 2, 3840.0, 16.0);
}

TEST(AudioFramesRemaining, CountsWhatLiesBeyondTwoVideoFramesAtTheGameRate) {
    struct Case {
        uint32_t game_rate;
        uint64_t queued_bytes;
        uint32_t frames;
    };
    // Two video frames at 48 kHz: 1600 frames of float stereo, 12800 bytes.
    const Case cases[] = {
        {48000, 0, 0},         {48000, 12800, 0},        {48000, 12808, 1},       {48000, 25600, 1600},
        {32000, 0, 0},         {32000, 12800, 0},        {32000, 19200, 534},     {48000, 0xFFFFFFFFu, 536869312},
    };
    for (const Case& c : cases) {
        AudioOutput output;
        output.set_game_rate(c.game_rate);
        EXPECT_EQ(output.frames_remaining_for(c.queued_bytes), c.frames) << c.game_rate << " " << c.queued_bytes;
    }
}

} // namespace
} // namespace tivra::program
