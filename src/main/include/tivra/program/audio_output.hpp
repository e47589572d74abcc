// The audio output: the game's 16-bit stereo blocks converted to float at the device's
// rate and queued to one SDL playback device, with the latency kept bounded by thinning
// blocks while much is queued. Called from one console thread at a time; SDL's audio
// thread drains the queue.
#pragma once

#include <SDL2/SDL_audio.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tivra::program {

inline constexpr uint32_t audio_device_frames = 256;
// Past this many whole tenths of a second queued, a block keeps none of its frames.
inline constexpr uint32_t max_latency_shift = 31;

// Keeps every 2^k-th stereo frame of the first `frames` frames, moved to the front, and
// returns how many were kept. k is capped, so no frame past `frames` is ever read.
uint32_t thin_block(float* samples, uint32_t frames, uint32_t k);

class AudioOutput {
public:
    // Opens the default playback device; on failure returns the text to show.
    bool open(uint32_t rate, std::string& error);
    void set_game_rate(uint32_t hz);
    // Converts one block of `count` 16-bit values (both channels) and queues it.
    void queue_samples(const int16_t* samples, uint32_t count);
    uint32_t frames_remaining() const;
    // The game-rate frames beyond two video frames' worth that `queued_bytes` of device
    // audio stand for.
    uint32_t frames_remaining_for(uint64_t queued_bytes) const;

    // The floats that `queue_samples` hands to the device for this block, given what the
    // device holds queued; valid until the next block.
    std::span<const float> prepare_block(const int16_t* samples, uint32_t count, uint32_t queued_bytes);
    void rebuild_converter();
    uint32_t game_rate() const { return game_rate_; }

private:
    SDL_AudioDeviceID device_ = 0;
    uint32_t output_rate_ = 48000;
    uint32_t game_rate_ = 48000;
    SDL_AudioCVT converter_{};
    uint32_t history_frames_ = 4;
    std::vector<float> buffer_;
    float history_[8]{};
};

AudioOutput& audio_output();

// The runtime's audio callbacks.
void queue_audio_samples(int16_t* samples, uint32_t count);
uint32_t get_audio_frames_remaining();
void set_game_audio_frequency(uint32_t hz);

// Opens the device; on failure shows the reason and returns false.
bool open_audio_device(uint32_t rate);

} // namespace tivra::program
