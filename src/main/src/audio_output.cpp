/*
 * Converts the game's interleaved 16-bit blocks to float frames at the device's rate and queues
 * them on one SDL playback device, reached through the `audio_output` singleton and the free
 * callbacks at the end. Each block is led by a few frames kept from the previous block before SDL
 * resamples it, and the edge of that overlap is cut again so that blocks join. What the device
 * already holds decides how much of a block survives thinning and what the runtime is told about
 * frames remaining. `open` sets the output rate and builds the converter before any block is
 * prepared.
 */
#include "tivra/program/audio_output.hpp"

#include "tivra/program/program.hpp"
#include "tivra/program/ui_shell.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tivra::program {

namespace {

constexpr uint16_t device_format = AUDIO_F32LSB;
constexpr uint8_t channels = 2;
constexpr uint32_t bytes_per_frame = 2 * sizeof(float);
// Eight floats, four stereo frames, carried from the end of one block to the front of the next.
constexpr uint32_t history_floats = 8;
// One tenth of a second of queued audio; each whole step halves the frames a block keeps.
constexpr uint64_t latency_step_us = 100000;

} // namespace

// Example: 256 frames with k = 2 keep 64, taken from frames 0, 4, 8 and so on; since i <= i <<
// shift, no write overtakes a frame still to be read.
uint32_t thin_block(float* samples, uint32_t frames, uint32_t k) {
    const uint32_t shift = std::min(k, max_latency_shift);
    const uint32_t kept = frames >> shift;
    for (uint64_t i = 0; i < kept; i++) {
        const uint64_t from = i << shift;
        samples[2 * i] = samples[2 * from];
        samples[2 * i + 1] = samples[2 * from + 1];
    }
    return kept;
}

bool AudioOutput::open(uint32_t rate, std::string& error) {
    SDL_AudioSpec desired{};
    desired.freq = static_cast<int>(rate);
    desired.format = device_format;
    desired.channels = channels;
    desired.samples = audio_device_frames;
    // No obtained spec and no allowed changes are passed, so SDL itself converts to the float
    // stereo format asked for here.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &desired, nullptr, 0);
    if (device_ == 0) {
        error = std::string("No audio device could be found. Please make sure an audio device is available.\n"
                            "Error opening audio device: ") +
                SDL_GetError();
        return false;
    }
    // Unpauses the device, so whatever is queued starts playing at once.
    SDL_PauseAudioDevice(device_, 0);
    output_rate_ = rate;
    rebuild_converter();
    return true;
}

void AudioOutput::rebuild_converter() {
    if (SDL_BuildAudioCVT(&converter_, device_format, channels, static_cast<int>(game_rate_), device_format,
                          channels, static_cast<int>(output_rate_)) < 0) {
        std::printf("Error creating SDL audio converter: %s\n", SDL_GetError());
        throw std::runtime_error("Error creating SDL audio converter");
    }
    // Device frames that the four history frames span after resampling, e.g. 48000 * 4 / 32000 =
    // 6.
    history_frames_ = output_rate_ * 4 / game_rate_;
}

void AudioOutput::set_game_rate(uint32_t hz) {
    game_rate_ = hz;
    rebuild_converter();
}

std::span<const float> AudioOutput::prepare_block(const int16_t* samples, uint32_t count, uint32_t queued_bytes) {
    const size_t n = size_t{count} + history_floats;
    // SDL converts in place, so the buffer must hold the input times the converter's growth
    // factor.
    const size_t needed = std::max(n, n * static_cast<size_t>(std::max(converter_.len_mult, 1)));
    if (buffer_.size() < needed) {
        buffer_.resize(needed, 0.0f);
    }
    std::copy(std::begin(history_), std::end(history_), buffer_.begin());
    const double main_volume = ui_shell::shell().get_main_volume != nullptr ? ui_shell::shell().get_main_volume() : 100.0;
    const float scale = static_cast<float>(main_volume / 100.0) / 65536.0f;
    // Each 32-bit word of the emulated memory holds its two 16-bit halves swapped.
    for (uint32_t j = 0; 2 * j + 1 < count; j++) {
        buffer_[history_floats + 2 * j] = samples[2 * j + 1] * scale;
        buffer_[history_floats + 2 * j + 1] = samples[2 * j] * scale;
    }
    // Saves buffer indices count to count + 7, the last eight input floats, for the next block; a
    // block of under eight floats carries part of the old history along.
    std::copy_n(buffer_.begin() + count, history_floats, std::begin(history_));

    converter_.buf = reinterpret_cast<Uint8*>(buffer_.data());
    converter_.len = static_cast<int>(n * sizeof(float));
    if (SDL_ConvertAudio(&converter_) < 0) {
        std::printf("Error using SDL audio converter: %s\n", SDL_GetError());
        throw std::runtime_error("Error using SDL audio converter");
    }

    // Half of the converted history leads the block; the next block's history covers
    // the same amount cut from its end.
    const uint32_t trimmed = bytes_per_frame * history_frames_;
    const uint32_t converted = static_cast<uint32_t>(converter_.len_cvt);
    if (converted <= trimmed) {
        return {};
    }
    float* start = buffer_.data() + history_frames_;
    uint32_t frames = (converted - trimmed) / bytes_per_frame;
    // Example: 76800 queued bytes at 48000 Hz are 9600 frames, 200000 us, so k = 2 and one frame
    // in four is kept.
    const uint64_t queued_us = uint64_t{queued_bytes / bytes_per_frame} * 1000000 / game_rate_;
    const uint64_t k = queued_us / latency_step_us;
    if (k > 0) {
        frames = thin_block(start, frames, static_cast<uint32_t>(std::min<uint64_t>(k, max_latency_shift)));
    }
    return {start, size_t{frames} * channels};
}

void AudioOutput::queue_samples(const int16_t* samples, uint32_t count) {
    // The queued size is read before this block is added, so thinning reacts only to what was
    // already waiting.
    const std::span<const float> block = prepare_block(samples, count, SDL_GetQueuedAudioSize(device_));
    if (!block.empty()) {
        SDL_QueueAudio(device_, block.data(), static_cast<Uint32>(block.size_bytes()));
    }
}

uint32_t AudioOutput::frames_remaining() const {
    return frames_remaining_for(SDL_GetQueuedAudioSize(device_));
}

uint32_t AudioOutput::frames_remaining_for(uint64_t queued) const {
    // Scales queued device bytes to the game rate; two_frames is two 60 Hz video frames in bytes
    // (2 frames times 8 bytes per frame). At 48000 Hz both ways, 115200 bytes give (115200 -
    // 12800) / 8 = 12800 frames.
    const uint64_t at_game_rate = (queued * game_rate_ * 2 / output_rate_) / 2;
    const float two_frames = static_cast<float>(16 * (game_rate_ / 60));
    if (static_cast<float>(at_game_rate) > two_frames) {
        return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<float>(at_game_rate) - two_frames) / 8);
    }
    return 0;
}

AudioOutput& audio_output() {
    // One output for the whole program, created on first use.
    static AudioOutput output;
    return output;
}

void queue_audio_samples(int16_t* samples, uint32_t count) {
    audio_output().queue_samples(samples, count);
}

uint32_t get_audio_frames_remaining() {
    return audio_output().frames_remaining();
}

void set_game_audio_frequency(uint32_t hz) {
    audio_output().set_game_rate(hz);
}

bool open_audio_device(uint32_t rate) {
    std::string error;
    if (audio_output().open(rate, error)) {
        return true;
    }
    // The device stays closed; the caller learns of it through false.
    show_message(error.c_str());
    return false;
}

} // namespace tivra::program
