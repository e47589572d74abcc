// Plain scalar models of the audio commands, written from their definitions, to check the
// microcode against.
#ifndef TIVRA_ASPMAIN_TESTS_REFERENCE_HPP
#define TIVRA_ASPMAIN_TESTS_REFERENCE_HPP

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tivra::aspmain::test {

inline int16_t saturate(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

inline int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Codebook of one predictor: two rows of eight coefficients.
using Predictor = std::array<std::array<int16_t, 8>, 2>;

// Decodes 9-byte frames (scale and predictor, then 16 four-bit codes), continuing from the
// two most recent samples.
// K4 and K5 weight the sum and the residual; with 0x20 and 0x800 a sample is the sum >> 11.
inline std::vector<int16_t> reference_adpcm(const std::vector<uint8_t>& frames, const std::vector<Predictor>& book,
                                            int16_t older, int16_t newer, int16_t k4 = 0x20, int16_t k5 = 0x800) {
    std::vector<int16_t> out;
    for (size_t f = 0; f + 9 <= frames.size(); f += 9) {
        const int scale = frames[f] >> 4;
        const Predictor& p = book[frames[f] & 15];
        int32_t r[16];
        for (int n = 0; n < 16; ++n) {
            const int byte = frames[f + 1 + n / 2];
            const int nibble = ((n % 2 == 0 ? byte >> 4 : byte) & 15);
            const int value = (nibble ^ 8) - 8;
            r[n] = scale < 12 ? value * (1 << scale) : value * 4096;
        }
        for (int half = 0; half < 2; ++half) {
            int16_t s[8];
            for (int k = 0; k < 8; ++k) {
                int64_t acc = int64_t{p[0][k]} * older + int64_t{p[1][k]} * newer + int64_t{k5} * r[8 * half + k];
                for (int j = 0; j < k; ++j) {
                    acc += int64_t{p[1][k - 1 - j]} * r[8 * half + j];
                }
                s[k] = saturate((int64_t{wrap32(acc)} * k4) >> 16);
                out.push_back(s[k]);
            }
            older = s[6];
            newer = s[7];
        }
    }
    return out;
}

// Two-pole filter over blocks of 8: gain g (Q2.14) on the input, the rows h1 and h2 on the
// two most recent outputs, and h2 rescaled by 4g on the block's earlier inputs.
inline std::vector<int16_t> reference_pole(const std::vector<int16_t>& x, int16_t g, const std::array<int16_t, 8>& h1,
                                           const std::array<int16_t, 8>& h2, int16_t l1, int16_t l2) {
    std::array<int32_t, 8> h2s{};
    for (int i = 0; i < 8; ++i) {
        h2s[i] = (h2[i] * static_cast<int32_t>((4u * static_cast<uint16_t>(g)) & 0xFFFF)) >> 16;
    }
    std::vector<int16_t> y;
    for (size_t b = 0; b + 8 <= x.size(); b += 8) {
        for (int i = 0; i < 8; ++i) {
            int64_t acc = int64_t{x[b + i]} * g + int64_t{h1[i]} * l1 + int64_t{h2[i]} * l2;
            for (int j = 0; j < i; ++j) {
                acc += int64_t{h2s[i - 1 - j]} * x[b + j];
            }
            y.push_back(saturate(wrap32(acc) >> 14));
        }
        l1 = y[b + 6];
        l2 = y[b + 7];
    }
    return y;
}

// Four-tap interpolation of `stream` at 16.16 positions fraction + 2 * j * pitch, with
// coefficients[phase][tap] for the top six bits of the position's fraction.
inline std::vector<int16_t> reference_resample(const std::vector<int16_t>& stream, uint32_t fraction, uint32_t pitch,
                                               uint32_t n, const std::vector<std::array<int16_t, 4>>& coefficients) {
    std::vector<int16_t> out;
    for (uint32_t j = 0; j < n; ++j) {
        const uint64_t pos = fraction + uint64_t{2} * j * pitch;
        const auto& c = coefficients[(pos & 0xFFFF) >> 10];
        int64_t sum = 0;
        for (int t = 0; t < 4; ++t) {
            const int64_t product = 2 * int64_t{stream[(pos >> 16) + t]} * c[t];
            sum += (product + 0x8000) >> 16;
        }
        out.push_back(saturate(sum));
    }
    return out;
}

// Adds in * gain (a Q15 fraction, rounded) into bus with saturation.
inline int16_t reference_mix_sample(int16_t bus, int16_t in, int32_t gain) {
    return saturate((int64_t{bus} * 0x7FFF + int64_t{in} * gain + 0x4000) >> 15);
}

// Q15 volume times Q15 gain, rounded.
inline int32_t reference_gain(int16_t volume, int16_t gain) {
    return static_cast<int32_t>((2 * int64_t{volume} * gain + 0x8000) >> 16);
}

// Volume (Q15) of sample j of an envelope that starts at `start` and moves by `rate`
// (16.16) per block of 8 samples, sample k of a block lying k/8 of a step on; a rate of
// 1.0 or more stops at the target from below, any other rate from above.
inline int16_t reference_volume(uint16_t start, int32_t rate, uint16_t target, uint32_t j) {
    const int64_t lane = (int64_t{start} << 16) + ((int64_t{static_cast<int32_t>(0x2000 * (j % 8))} * rate) >> 16) +
                         int64_t{j / 8} * rate;
    const int64_t volume = lane >> 16;
    if ((rate >> 16) >= 1) {
        return static_cast<int16_t>(std::min<int64_t>(volume, target));
    }
    return static_cast<int16_t>(std::max<int64_t>(volume, static_cast<int16_t>(target)));
}

} // namespace tivra::aspmain::test

#endif
