/*
 * Checks the pole filter and resample commands against the scalar models in reference.hpp. The
 * PoleFilter fixture loads its two coefficient rows as an ADPCM book and queues one filter
 * command. The Resample fixture reads the interpolation table out of the microcode data and writes
 * a saved resampler state to RAM. Each test queues commands, requires run to return exit_done, and
 * then compares DMEM output and the saved RAM state with the models. Tests that loop over cases
 * clear words before each case so that commands from earlier cases are not run again.
 */
#include "audio_task.hpp"
#include "reference.hpp"

#include <random>

namespace tivra::aspmain::test {
namespace {

// Draws values uniformly from -range to range with the given seed; tests seed it with the gain or
// pitch so that each case has its own repeatable data.
std::vector<int16_t> random_samples(uint32_t seed, size_t n, int range = 32767) {
    std::mt19937 rng(seed);
    std::vector<int16_t> s(n);
    for (auto& v : s) {
        v = static_cast<int16_t>(std::uniform_int_distribution<int>(-range, range)(rng));
    }
    return s;
}

class PoleFilter : public AudioTask {
protected:
    static constexpr uint32_t state_addr = 0x7000;
    std::array<int16_t, 8> h1{};
    std::array<int16_t, 8> h2{};

    // The byte count passed to set_buffers is twice the sample count. Output goes to buf(0x100),
    // and the gain travels in the low 16 bits of the command's flag word.
    void queue_filter(const std::vector<int16_t>& x, uint32_t flags, uint16_t gain) {
        put_dmem_samples(buf(0x000), x);
        put_ram_samples(0x4000, {h1.begin(), h1.end()});
        put_ram_samples(0x4010, {h2.begin(), h2.end()});
        // 32 bytes load both rows, h1 from 0x4000 and h2 from 0x4010.
        cmd(Opcode::load_adpcm_book, 32, 0x4000);
        cmd(Opcode::set_buffers, 0x000, (0x100u << 16) | static_cast<uint32_t>(2 * x.size()));
        cmd(Opcode::pole_filter, flags | gain, state_addr);
    }
};

TEST_F(PoleFilter, FiltersAgainstTheReferenceAndSavesTheLastFourOutputs) {
    struct Case {
        uint32_t flags;
        uint16_t gain;
        int range;
    };
    // Only the first case uses init; the others resume from saved state. Gain 0xC000 is negative
    // as an int16, gain 0 drops the input term, and range 32767 allows full-scale coefficients.
    for (const Case c : {Case{init, 0x4000, 12000}, Case{0, 0x2345, 12000}, Case{0, 0xC000, 12000}, Case{0, 0x1000, 32767},
                         Case{0, 0x0000, 20000}}) {
        SCOPED_TRACE(c.gain);
        words.clear();
        const auto x = random_samples(c.gain, 32);
        const auto coeffs = random_samples(c.gain + 1, 16, c.range);
        std::copy(coeffs.begin(), coeffs.begin() + 8, h1.begin());
        std::copy(coeffs.begin() + 8, coeffs.end(), h2.begin());
        // On resume, only the last two saved samples enter the model, as l1 and l2.
        const std::vector<int16_t> saved = {5, -6, 7000, -12000};
        put_ram_samples(state_addr, saved);
        queue_filter(x, c.flags, c.gain);
        ASSERT_EQ(run(), exit_done);
        const bool fresh = (c.flags & init) != 0;
        const auto y = reference_pole(x, static_cast<int16_t>(c.gain), h1, h2, fresh ? 0 : saved[2], fresh ? 0 : saved[3]);
        EXPECT_EQ(dmem_samples(buf(0x100), 32), y);
        // After the run, the state slot holds the last four outputs whether or not init was set.
        EXPECT_EQ(ram_samples(state_addr, 4), std::vector<int16_t>(y.end() - 4, y.end()));
    }
}

// Gain 0x4000 makes 4g equal 0x10000, which masks to 0, so the rescaled row is all zero. With zero
// history the output is (x * 0x4000) >> 14 = x.
TEST_F(PoleFilter, UnityGainZeroesTheRescaledRowAndZeroGainLeavesTheHistory) {
    h1 = {8192, 4096, 2048, 1024, 512, 256, 128, 64};
    h2 = {-8192, -4096, -2048, -1024, -512, -256, -128, -64};
    const std::vector<int16_t> x = {100, -200, 300, -400, 500, -600, 700, -800};
    queue_filter(x, init, 0x4000);
    ASSERT_EQ(run(), exit_done);
    EXPECT_EQ(dmem_samples(buf(0x100), 8), x);
    EXPECT_EQ(dmem_samples(0x4D0, 8), std::vector<int16_t>(8, 0));

    words.clear();
    put_ram_samples(state_addr, {0, 0, 16384, -16384});
    // Gain 0 removes both the input term and the rescaled row, so only the history terms from l1 =
    // 16384 and l2 = -16384 remain.
    queue_filter(x, 0, 0);
    ASSERT_EQ(run(), exit_done);
    std::vector<int16_t> history_only(8);
    for (int i = 0; i < 8; ++i) {
        // For i = 0: (8192 * 16384 + 8192 * 16384) >> 14 = 16384.
        history_only[i] = static_cast<int16_t>((h1[i] * 16384 - h2[i] * 16384) >> 14);
    }
    EXPECT_EQ(dmem_samples(buf(0x100), 8), history_only);
}

TEST_F(PoleFilter, ASecondFilterRescalesTheRowAgain) {
    h2 = {4000, -4000, 800, -800, 16, -16, 32767, -32768};
    queue_filter(std::vector<int16_t>(8), init, 0x1000);
    // This second filter does not reload the book, so the row at 0x4D0 is rescaled a second time
    // by 4 * 0x1000 = 0x4000.
    cmd(Opcode::pole_filter, init | 0x1000, 0x7000);
    ASSERT_EQ(run(), exit_done);
    std::vector<int16_t> twice(8);
    for (int i = 0; i < 8; ++i) {
        // For 4000: (4000 * 0x4000) >> 16 = 1000 after the first filter, then 250 after the
        // second.
        twice[i] = static_cast<int16_t>(((h2[i] * 0x4000) >> 16) * 0x4000 >> 16);
    }
    EXPECT_EQ(dmem_samples(0x4D0, 8), twice);
}

class Resample : public AudioTask {
protected:
    static constexpr uint32_t state_addr = 0x7100;
    std::vector<std::array<int16_t, 4>> coefficients;

    // Each phase takes 8 bytes, four big-endian taps starting at 0xD0.
    Resample() {
        const auto data = microcode_data();
        for (uint32_t phase = 0; phase < 64; ++phase) {
            std::array<int16_t, 4> c{};
            for (uint32_t t = 0; t < 4; ++t) {
                const uint32_t a = 0xD0 + 8 * phase + 2 * t;
                c[t] = static_cast<int16_t>((data[a] << 8) | data[a + 1]);
            }
            coefficients.push_back(c);
        }
    }

    // Saved state: four history samples, fraction, carry offset, four spare bytes, eight
    // carried samples.
    void put_state(const std::vector<int16_t>& history, uint16_t fraction, uint16_t carry,
                   const std::vector<int16_t>& carried) {
        put_ram_samples(state_addr, history);
        put_ram_samples(state_addr + 8, {static_cast<int16_t>(fraction), static_cast<int16_t>(carry), 0x5A5A, 0x5A5A});
        put_ram_samples(state_addr + 16, carried);
    }
};

TEST_F(Resample, InterpolatesAtTwicePitchPerOutputSampleAndKeepsThePosition) {
    struct Case {
        uint32_t flags;
        uint16_t pitch;
        uint16_t fraction;
        uint32_t count;
    };
    const Case cases[] = {
        {init, 0x8000, 0, 64},    {init, 0x4000, 0, 32},   {0, 0x6123, 0xABCD, 64},
        {0, 0xC000, 0x0400, 48},  {0, 0xFFFF, 0xFFFF, 16}, {0, 0x1000, 0x8000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        words.clear();
        const auto input = random_samples(c.pitch, 80);
        const std::vector<int16_t> history = {-1000, 2000, -3000, 4000};
        put_state(history, c.fraction, 6, random_samples(3, 8));
        put_dmem_samples(buf(0x040), input);
        cmd(Opcode::set_buffers, 0x040, (0x200u << 16) | c.count);
        cmd(Opcode::resample, c.flags | c.pitch, state_addr);
        ASSERT_EQ(run(), exit_done);

        const bool fresh = (c.flags & init) != 0;
        std::vector<int16_t> stream = fresh ? std::vector<int16_t>(4) : history;
        stream.insert(stream.end(), input.begin(), input.end());
        const uint32_t fraction = fresh ? 0 : c.fraction;
        // The count is in bytes, processed in 16-byte blocks of eight samples and rounded up. For
        // example, 48 gives 24 samples, while 0 still produces one block of 8.
        const uint32_t n = c.count == 0 ? 8 : (c.count + 15) / 16 * 8;
        EXPECT_EQ(dmem_samples(buf(0x200), n), reference_resample(stream, fraction, c.pitch, n, coefficients));

        // The 16.16 end position's integer part indexes the stream. For example, init with pitch
        // 0x8000 and n = 32 gives 0x200000, so i = 32 and the fraction is 0.
        const uint32_t end = fraction + 2 * n * c.pitch;
        const uint32_t i = end >> 16;
        // Stream sample 0 sits 8 bytes before buf(0x040), in the history slots, so end_addr is the
        // DMEM address just past the four samples saved as history.
        const uint32_t end_addr = buf(0x040) - 8 + 2 * (i + 4);
        EXPECT_EQ(ram_samples(state_addr, 4), std::vector<int16_t>(stream.begin() + i, stream.begin() + i + 4));
        EXPECT_EQ(static_cast<uint16_t>(ram_s16(state_addr + 8)), end & 0xFFFF);
        // The saved carry offset is the number of bytes from end_addr up to the next 16-byte
        // boundary.
        EXPECT_EQ(static_cast<uint16_t>(ram_s16(state_addr + 10)), (0u - end_addr) & 15);
        EXPECT_EQ(static_cast<uint16_t>(ram_s16(state_addr + 12)), fresh ? 0 : 0x5A5A);
        // The carried samples are the eight in the aligned 16-byte block containing end_addr.
        EXPECT_EQ(ram_samples(state_addr + 16, 8), dmem_samples(end_addr & ~15u, 8));
    }
}

TEST_F(Resample, LoopPutsTheCarriedSamplesBetweenHistoryAndInput) {
    const auto input = random_samples(21, 40);
    const auto carried = random_samples(22, 8);
    const std::vector<int16_t> history = {11, 22, 33, 44};
    put_state(history, 0x2000, 6, carried);
    put_dmem_samples(buf(0x040), input);
    cmd(Opcode::set_buffers, 0x040, (0x200u << 16) | 32);
    // With the carry offset 6 set by put_state, the last three carried samples (6 bytes) sit
    // between the history and the input.
    cmd(Opcode::resample, loop | 0x7000, state_addr);
    ASSERT_EQ(run(), exit_done);
    std::vector<int16_t> stream = history;
    stream.insert(stream.end(), carried.end() - 3, carried.end());
    stream.insert(stream.end(), input.begin(), input.end());
    EXPECT_EQ(dmem_samples(buf(0x200), 16), reference_resample(stream, 0x2000, 0x7000, 16, coefficients));
}

TEST_F(Resample, OutputOverTheInputIsSeenByTheBlocksAfterIt) {
    const auto input = random_samples(31, 64);
    put_dmem_samples(buf(0x040), input);
    // The output buffer is the input buffer 0x040, so each block of eight outputs overwrites input
    // that later blocks still read.
    cmd(Opcode::set_buffers, 0x040, (0x040u << 16) | 64);
    cmd(Opcode::resample, init | 0x8000, state_addr);
    ASSERT_EQ(run(), exit_done);
    // Block by block: each reads the stream as the blocks before left it.
    std::vector<int16_t> stream(4);
    stream.insert(stream.end(), input.begin(), input.end());
    std::vector<int16_t> expected;
    for (uint32_t b = 0; b < 4; ++b) {
        // At pitch 0x8000 each output advances one input sample. The first 8(b+1) outputs are
        // recomputed on the current stream, only block b is kept, and it is written where output b
        // lands (stream offset 4 + 8b).
        auto block = reference_resample(stream, 0, 0x8000, 8 * (b + 1), coefficients);
        block.erase(block.begin(), block.begin() + 8 * b);
        std::copy(block.begin(), block.end(), stream.begin() + 4 + 8 * b);
        expected.insert(expected.end(), block.begin(), block.end());
    }
    EXPECT_EQ(dmem_samples(buf(0x040), 32), expected);
}

} // namespace
} // namespace tivra::aspmain::test
