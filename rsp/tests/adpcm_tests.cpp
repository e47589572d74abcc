/*
 * Checks the ADPCM decode command against reference_adpcm on random codebooks and frames. The
 * AdpcmDecode fixture draws the input, writes it to console memory and queues the commands that
 * copy the book into DMEM, load the frames at buffer offset 0 and decode them to offset 0x200.
 * Each test then runs the list and compares the DMEM output and the saved 16-sample state with the
 * reference. In these tests the output starts with the 16 starting history samples, so decoded
 * samples begin at buffer offset 0x220.
 */
#include "audio_task.hpp"
#include "reference.hpp"

#include <random>

namespace tivra::aspmain::test {
namespace {

class AdpcmDecode : public AudioTask {
protected:
    // Console-memory addresses of the codebook, frame bytes, saved decoder state and loop state,
    // spaced so that the sizes used here never overlap.
    static constexpr uint32_t book_addr = 0x4000;
    static constexpr uint32_t frames_addr = 0x5000;
    static constexpr uint32_t state_addr = 0x6000;
    static constexpr uint32_t loop_addr = 0x6100;

    std::vector<Predictor> book;
    std::vector<uint8_t> frames;

    // Draws four predictors, every coefficient uniform in [-coefficient_range, coefficient_range],
    // and n_frames 9-byte frames. A frame's header byte has a random high nibble from 0 to 14 and
    // low nibble f % 4, so frames take the four predictors in turn; its 8 data bytes are random.
    void random_input(uint32_t seed, uint32_t n_frames, int coefficient_range) {
        std::mt19937 rng(seed);
        book.assign(4, Predictor{});
        for (auto& p : book) {
            for (auto& row : p) {
                for (auto& c : row) {
                    c = static_cast<int16_t>(std::uniform_int_distribution<int>(-coefficient_range, coefficient_range)(rng));
                }
            }
        }
        frames.clear();
        for (uint32_t f = 0; f < n_frames; ++f) {
            frames.push_back(static_cast<uint8_t>((std::uniform_int_distribution<int>(0, 14)(rng) << 4) | (f % 4)));
            for (int i = 0; i < 8; ++i) {
                frames.push_back(static_cast<uint8_t>(rng()));
            }
        }
    }

    // Places book and frames in the console memory and queues the commands that load them.
    void queue_decode(uint32_t count, uint32_t flags) {
        // Each predictor takes 32 bytes in console memory, its second row 16 bytes after the
        // first, matching the 32-per-predictor length given to load_adpcm_book.
        for (uint32_t p = 0; p < book.size(); ++p) {
            for (uint32_t row = 0; row < 2; ++row) {
                put_ram_samples(book_addr + 32 * p + 16 * row, {book[p][row].begin(), book[p][row].end()});
            }
        }
        for (uint32_t i = 0; i < frames.size(); ++i) {
            ram_u8(frames_addr + i) = frames[i];
        }
        cmd(Opcode::load_adpcm_book, static_cast<uint32_t>(32 * book.size()), book_addr);
        // The first set_buffers gives the byte count for load_buffer, which copies the frames to
        // buffer offset 0; the second points the output at offset 0x200 and gives count, the
        // number of output bytes to decode.
        cmd(Opcode::set_buffers, 0x000, (0x000u << 16) | static_cast<uint32_t>(frames.size()));
        cmd(Opcode::load_buffer, 0, frames_addr);
        cmd(Opcode::set_buffers, 0x000, (0x200u << 16) | count);
        cmd(Opcode::adpcm_decode, flags, state_addr);
    }
};

TEST_F(AdpcmDecode, DecodesOneFramePer32BytesAndSavesTheLast16Samples) {
    struct Case {
        uint32_t count;
        uint32_t frames;
    };
    // Each frame yields 16 samples, 32 bytes, so count rounds up to whole frames: 1 and 32 need
    // one frame, 33 needs 2, 100 needs 4, and 0 decodes none.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{32, 1}, Case{33, 2}, Case{100, 4}}) {
        SCOPED_TRACE(c.count);
        words.clear();
        random_input(c.count, 5, 3000);
        std::vector<int16_t> previous(16);
        for (int i = 0; i < 16; ++i) {
            previous[i] = static_cast<int16_t>(1000 * i - 7000);
        }
        put_ram_samples(state_addr, previous);
        // Filling the output area with 0xEE lets the check after the last expected sample catch
        // any write past it.
        fill_dmem(buf(0x200), 0x120, 0xEE);
        queue_decode(c.count, 0);
        ASSERT_EQ(run(), exit_done);

        auto expected = previous;
        // The reference takes the last two saved samples, previous[14] and previous[15], as its
        // history.
        const auto decoded = reference_adpcm({frames.begin(), frames.begin() + 9 * c.frames}, book, previous[14],
                                             previous[15]);
        expected.insert(expected.end(), decoded.begin(), decoded.end());
        EXPECT_EQ(dmem_samples(buf(0x200), static_cast<uint32_t>(expected.size())), expected);
        EXPECT_EQ(dmem_u8(buf(0x200) + 2 * static_cast<uint32_t>(expected.size())), 0xEE);
        // With count 0 the saved state equals previous, since expected then holds only the 16
        // starting samples.
        EXPECT_EQ(ram_samples(state_addr, 16), std::vector<int16_t>(expected.end() - 16, expected.end()));
    }
}

TEST_F(AdpcmDecode, SumsBeyond32BitsWrapBeforeShiftAndSaturation) {
    // Range 0 only fixes the random frame bytes; the coefficients are overwritten just below.
    random_input(7, 4, 0);
    for (auto& p : book) {
        for (auto& row : p) {
            row.fill(-32768);
        }
    }
    for (size_t f = 0; f < frames.size(); f += 9) {
        // Every header gets high nibble 0xB while keeping its predictor index, and every data byte
        // becomes 0x88; with all coefficients and the starting history at -32768 the weighted sums
        // pass the 32-bit range.
        frames[f] = static_cast<uint8_t>(0xB0 | (frames[f] & 3));
        for (int i = 1; i < 9; ++i) {
            frames[f + i] = 0x88;
        }
    }
    std::vector<int16_t> previous(16, -32768);
    put_ram_samples(state_addr, previous);
    // 128 bytes decode all 4 frames, 64 samples, read from offset 0x220 past the 16 history
    // samples.
    queue_decode(128, 0);
    ASSERT_EQ(run(), exit_done);
    const auto expected = reference_adpcm(frames, book, -32768, -32768);
    EXPECT_EQ(dmem_samples(buf(0x220), 64), expected);
    // The wrapped sums give values a saturating sum would not: not all at the rail.
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](int16_t s) { return s != -32768 && s != 32767; }));
}

TEST_F(AdpcmDecode, FollowsTheWeightsOfTheMicrocodeData) {
    // Each pair goes into DMEM halfwords 0x008 and 0x00A of the microcode data and is passed to
    // the reference too, so the output must follow whatever weights those words hold.
    for (const auto& [k4, k5] : {std::pair<int16_t, int16_t>{0x30, 0x700}, {-0x20, 0x800}, {0x4000, 0x10}}) {
        SCOPED_TRACE(k4);
        words.clear();
        put_dmem_u16(0x008, static_cast<uint16_t>(k4));
        put_dmem_u16(0x00A, static_cast<uint16_t>(k5));
        random_input(static_cast<uint32_t>(k4), 3, 6000);
        // init starts from a zero history, hence 0, 0 for the reference; 96 bytes give 3 frames,
        // 48 samples.
        queue_decode(96, init);
        ASSERT_EQ(run(), exit_done);
        EXPECT_EQ(dmem_samples(buf(0x220), 48), reference_adpcm(frames, book, 0, 0, k4, k5));
    }
}

TEST_F(AdpcmDecode, SamplesWrittenOverTheCodebookBecomeLaterFramesCoefficients) {
    // Predictor 8 lies at DMEM 0x5C0, where the first decoded frame lands.
    random_input(5, 2, 3000);
    // Predictors 4 to 8 copy predictor 0, so the loaded book spans 9 × 32 bytes with predictor 8
    // as its last 32; headers 0x58 and 0x68 make both frames use predictor 8.
    book.resize(9, book[0]);
    frames[0] = 0x58;
    frames[9] = 0x68;
    queue_decode(64, init);
    // Frames in the buffer area beyond the output; output from DMEM 0x5A0 on.
    words.resize(words.size() - 6);
    cmd(Opcode::set_buffers, 0x100, static_cast<uint32_t>(frames.size()));
    cmd(Opcode::load_buffer, 0, frames_addr);
    // Offset 0xFFE0 plus the base 0x5C0 is 0x105A0, which reaches DMEM 0x5A0; the 16 zero history
    // samples fill 0x5A0 to 0x5BF, so the first frame's 16 samples land exactly on predictor 8.
    cmd(Opcode::set_buffers, 0x100, (0xFFE0u << 16) | 64);
    cmd(Opcode::adpcm_decode, init, state_addr);
    ASSERT_EQ(run(), exit_done);

    const auto first = reference_adpcm({frames.begin(), frames.begin() + 9}, book, 0, 0);
    // The model of the second frame uses the first frame's samples as predictor 8's two rows, 8
    // each, and its last two samples as history.
    std::copy(first.begin(), first.begin() + 8, book[8][0].begin());
    std::copy(first.begin() + 8, first.end(), book[8][1].begin());
    const auto second = reference_adpcm({frames.begin() + 9, frames.end()}, book, first[14], first[15]);
    EXPECT_EQ(dmem_samples(0x5C0, 16), first);
    EXPECT_EQ(dmem_samples(0x5E0, 16), second);
}

TEST_F(AdpcmDecode, InitStartsFromZerosAndLoopLoadsTheLoopState) {
    random_input(11, 2, 4000);
    std::vector<int16_t> at_state(16, 1111);
    std::vector<int16_t> at_loop(16);
    for (int i = 0; i < 16; ++i) {
        at_loop[i] = static_cast<int16_t>(-300 * i);
    }
    struct Case {
        uint32_t flags;
        std::vector<int16_t> start;
    };
    // init wins over loop, giving zeros either way; loop alone starts from the loop state, and no
    // flag starts from the saved state.
    for (const Case& c : {Case{init, std::vector<int16_t>(16)}, Case{init | loop, std::vector<int16_t>(16)},
                          Case{loop, at_loop}, Case{0, at_state}}) {
        SCOPED_TRACE(c.flags);
        words.clear();
        put_ram_samples(state_addr, at_state);
        put_ram_samples(loop_addr, at_loop);
        // The loop address 0x6104 is not 8-byte aligned, yet the loop case starts from at_loop at
        // 0x6100, the 8-byte boundary below it.
        cmd(Opcode::set_loop, 0, loop_addr + 4);
        queue_decode(64, c.flags);
        ASSERT_EQ(run(), exit_done);
        auto expected = c.start;
        const auto decoded = reference_adpcm(frames, book, c.start[14], c.start[15]);
        expected.insert(expected.end(), decoded.begin(), decoded.end());
        EXPECT_EQ(dmem_samples(buf(0x200), 48), expected);
        // The decode saves its last 16 samples to the state address and leaves the loop state
        // untouched.
        EXPECT_EQ(ram_samples(state_addr, 16), std::vector<int16_t>(decoded.end() - 16, decoded.end()));
        EXPECT_EQ(ram_samples(loop_addr, 16), at_loop);
    }
}

} // namespace
} // namespace tivra::aspmain::test
