/*
 * Runs one complete audio command list through the task fixture and checks the saved stereo
 * samples and decoder state against the scalar models chained in the same order. The commands are
 * queued with cmd and executed by run. The expected data is then rebuilt from the same codebook
 * and frames. Decoded output feeds reference_resample, and each resampled sample is mixed once per
 * side with that side's envelope.
 */
#include "audio_task.hpp"
#include "reference.hpp"

#include <random>

namespace tivra::aspmain::test {
namespace {

using EndToEnd = AudioTask;

// One voice: ADPCM frames decoded, resampled, mixed with envelopes into the left and right
// dry buses, interleaved into a stereo buffer and saved to the console memory.
TEST_F(EndToEnd, DecodeResampleEnvelopeMixAndInterleaveMatchTheReference) {
    constexpr uint32_t base = 0x040000;
    // The fixed seed makes the codebook and frame bytes the same on every run.
    std::mt19937 rng(2026);
    std::vector<Predictor> book(2);
    for (auto& p : book) {
        for (auto& row : p) {
            for (auto& c : row) {
                c = static_cast<int16_t>(std::uniform_int_distribution<int>(-2500, 2500)(rng));
            }
        }
    }
    std::vector<uint8_t> frames;
    for (int f = 0; f < 8; ++f) {
        // The header byte holds the scale in the high nibble (7 to 10) and the predictor in the
        // low nibble, alternating 0 and 1 because the book has only two predictors.
        frames.push_back(static_cast<uint8_t>(((7 + f % 4) << 4) | (f % 2)));
        for (int i = 0; i < 8; ++i) {
            frames.push_back(static_cast<uint8_t>(rng()));
        }
    }
    for (uint32_t p = 0; p < 2; ++p) {
        for (uint32_t row = 0; row < 2; ++row) {
            put_ram_samples(base + 32 * p + 16 * row, {book[p][row].begin(), book[p][row].end()});
        }
    }
    for (uint32_t i = 0; i < frames.size(); ++i) {
        ram_u8(base + 0x100 + i) = frames[i];
    }
    constexpr uint32_t seg1 = 0x01000000;
    constexpr uint16_t pitch = 0x6000;
    constexpr uint32_t out_samples = 128;
    // Buffer offsets: frames 0x000, decoded 0x100 (state) and 0x120, resampled 0x300, dry
    // left 0x400, dry right 0x500, stereo 0x600.
    cmd(Opcode::set_segment, 0, seg1 | base);
    cmd(Opcode::load_adpcm_book, 64, seg1);
    cmd(Opcode::set_buffers, 0x000, static_cast<uint32_t>(frames.size()));
    cmd(Opcode::load_buffer, 0, seg1 | 0x100);
    // Eight frames of 16 samples at two bytes each give the 256-byte decode count.
    cmd(Opcode::set_buffers, 0x000, (0x100u << 16) | 256);
    cmd(Opcode::adpcm_decode, init, seg1 | 0x800);
    cmd(Opcode::set_buffers, 0x120, (0x300u << 16) | 2 * out_samples);
    // With init the resampler starts from zero history, which is why the reference stream below is
    // prefixed with four zeros.
    cmd(Opcode::resample, init | pitch, seg1 | 0x840);
    cmd(Opcode::set_buffers, aux | 0x500, 0x06800700);
    cmd(Opcode::set_buffers, 0x300, (0x400u << 16) | 2 * out_samples);
    cmd(Opcode::clear_buffer, 0x400, 2 * out_samples);
    cmd(Opcode::clear_buffer, 0x500, 2 * out_samples);
    cmd(Opcode::set_volume, volume | left | 0x7000, 0);
    cmd(Opcode::set_volume, volume | 0x3000, 0);
    cmd(Opcode::set_volume, left | 0x7100, 0x00200000);
    cmd(Opcode::set_volume, 0x2F00, 0xFFE00000);
    // envelope_mix is queued without aux, so only the dry gain 0x7FFF applies and the 0x2000 wet
    // gain never reaches the output.
    cmd(Opcode::set_volume, aux | 0x7FFF, 0x2000);
    cmd(Opcode::envelope_mix, init, seg1 | 0x880);
    cmd(Opcode::set_buffers, 0x000, (0x600u << 16) | 2 * out_samples);
    cmd(Opcode::interleave, 0, 0x04000500);
    // Interleaving doubles the data: 128 samples per side become 256 stereo samples, or 512 bytes.
    cmd(Opcode::set_buffers, 0x000, (0x600u << 16) | 4 * out_samples);
    cmd(Opcode::save_buffer, 0, seg1 | 0x1000);
    ASSERT_EQ(run(), exit_done);

    const auto decoded = reference_adpcm(frames, book, 0, 0);
    std::vector<int16_t> stream(4);
    stream.insert(stream.end(), decoded.begin(), decoded.end());
    const auto data = microcode_data();
    std::vector<std::array<int16_t, 4>> coefficients(64);
    for (uint32_t i = 0; i < 256; ++i) {
        // The filter table is read from the microcode data as big-endian pairs starting at 0xD0:
        // 64 phases of four taps.
        coefficients[i / 4][i % 4] = static_cast<int16_t>((data[0xD0 + 2 * i] << 8) | data[0xD1 + 2 * i]);
    }
    const auto resampled = reference_resample(stream, 0, pitch, out_samples, coefficients);
    std::vector<int16_t> stereo;
    for (uint32_t j = 0; j < out_samples; ++j) {
        const int16_t in = resampled[j];
        // The buses were cleared, so the bus term is 0. Left rises from 0x7000 by 0x00200000 per
        // block toward 0x7100, and right falls from 0x3000 by the same step toward 0x2F00.
        stereo.push_back(reference_mix_sample(0, in, reference_gain(reference_volume(0x7000, 0x00200000, 0x7100, j), 0x7FFF)));
        stereo.push_back(reference_mix_sample(0, in, reference_gain(reference_volume(0x3000, -0x00200000, 0x2F00, j), 0x7FFF)));
    }
    EXPECT_EQ(ram_samples(base + 0x1000, 2 * out_samples), stereo);
    // The decoder state saved at 0x800 holds the last 16 decoded samples.
    EXPECT_EQ(ram_samples(base + 0x800, 16), std::vector<int16_t>(decoded.end() - 16, decoded.end()));
}

} // namespace
} // namespace tivra::aspmain::test
