/*
 * Runs one sixtieth of a second of audio through the aspMain microcode on an emulated memory and
 * times it: 16 voices over five 160-sample chunks. The AudioFrame constructor places three things
 * in RDRAM: the microcode's data, each voice's predictor table and ADPCM frames, and a command
 * list. It stores the list's address and byte length in a DMEM image. run then loads DMEM from
 * those and calls aspMain, so the constructor must finish before any run. Alongside the time per
 * frame, the benchmark reports a real-time factor and the command count.
 */
#include <rsp/aspMain.hpp>
#include <rsp/aspmain_data.hpp>
#include <tivra/rsp_dmem.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace {

using tivra::aspmain::Opcode;

// Flag bits OR'd into the low 24 bits of a command's first word, below the opcode byte; init is
// set only on chunk 0.
constexpr uint32_t init = 0x010000;
constexpr uint32_t left = 0x020000;
constexpr uint32_t volume = 0x040000;
constexpr uint32_t aux = 0x080000;

// 800 samples make five chunks of 160. The 192 decoded samples are twelve 16-sample ADPCM frames
// of 9 bytes, so each voice reads 108 bytes per chunk.
constexpr uint32_t voices = 16;
constexpr uint32_t frame_samples = 800;
constexpr uint32_t chunk_samples = 160;
constexpr uint32_t decoded_samples = 192;
constexpr uint32_t data_addr = 0x010000;
constexpr uint32_t list_addr = 0x020000;
constexpr uint32_t voice_addr = 0x040000;
constexpr uint32_t voice_stride = 0x1000;
constexpr uint32_t output_addr = 0x080000;

// Buffer offsets of one chunk: the two dry buses, then per voice the frames, the decoded
// samples (after their 32 state bytes) and the resampled ones; the stereo output reuses the
// voice area once every voice is mixed.
constexpr uint32_t dry_left = 0x000;
constexpr uint32_t dry_right = 0x140;
constexpr uint32_t frames = 0x280;
constexpr uint32_t decoded = 0x300;
constexpr uint32_t resampled = 0x4C0;
// 0x280 is 640 bytes, exactly 160 stereo pairs of 4 bytes, so the interleaved output ends at
// 0x500.
constexpr uint32_t stereo = 0x280;

struct AudioFrame {
    std::vector<uint8_t> rdram = std::vector<uint8_t>(1u << 20);
    std::vector<uint32_t> list;
    alignas(16) uint8_t dmem_image[tivra::rsp::dmem_size]{};

    // Each byte lands at its address XOR 3, which reverses the bytes within every 4-byte word.
    // put_word writes the high byte first, so put_word(0, 0x11223344) stores 0x44, 0x33, 0x22,
    // 0x11 at rdram[0..3].
    void put_byte(uint32_t p, uint8_t v) { rdram[p ^ 3] = v; }
    void put_word(uint32_t p, uint32_t v) {
        for (uint32_t i = 0; i < 4; ++i) {
            put_byte(p + i, static_cast<uint8_t>(v >> (24 - 8 * i)));
        }
    }
    void cmd(Opcode op, uint32_t w0, uint32_t w1) {
        // The opcode fills the top byte, so w0 must stay below 2^24. Each command is two list
        // words, which is why the command count is list.size() / 2.
        list.push_back((uint32_t{static_cast<uint8_t>(op)} << 24) | w0);
        list.push_back(w1);
    }

    AudioFrame() {
        const auto data = tivra::aspmain::microcode_data();
        for (uint32_t i = 0; i < data.size(); ++i) {
            put_byte(data_addr + i, data[i]);
        }
        // A fixed seed keeps every run's voice data identical.
        std::mt19937 rng(60);
        for (uint32_t v = 0; v < voices; ++v) {
            const uint32_t base = voice_addr + v * voice_stride;
            // Two predictors of gentle coefficients, then the voice's ADPCM frames.
            for (uint32_t i = 0; i < 64; i += 2) {
                const auto c = static_cast<uint16_t>(std::uniform_int_distribution<int>(-3000, 3000)(rng));
                put_byte(base + i, static_cast<uint8_t>(c >> 8));
                put_byte(base + i + 1, static_cast<uint8_t>(c));
            }
            for (uint32_t f = 0; f < 64; ++f) {
                // Header byte of frame f has high nibble 6 + f % 5 and low bit f & 1; for f = 7
                // that is 0x81. 64 frames of 9 bytes end at base + 0x340.
                put_byte(base + 0x100 + 9 * f, static_cast<uint8_t>(((6 + f % 5) << 4) | (f & 1)));
                for (uint32_t i = 1; i < 9; ++i) {
                    put_byte(base + 0x100 + 9 * f + i, static_cast<uint8_t>(rng()));
                }
            }
        }
        build_list();
        for (uint32_t i = 0; i < list.size(); ++i) {
            put_word(list_addr + 4 * i, list[i]);
        }
        // The list address goes at DMEM 0xFF0 and its length in bytes at 0xFF4, both inside the 64
        // bytes run copies from 0xFC0.
        tivra::rsp::dmem_write_u32(dmem_image, 0xFF0, list_addr);
        tivra::rsp::dmem_write_u32(dmem_image, 0xFF4, static_cast<uint32_t>(4 * list.size()));
    }

    void build_list() {
        const uint32_t frame_bytes = decoded_samples / 16 * 9;
        for (uint32_t chunk = 0; chunk < frame_samples / chunk_samples; ++chunk) {
            const uint32_t first = chunk == 0 ? init : 0;
            cmd(Opcode::clear_buffer, dry_left, 2 * chunk_samples);
            cmd(Opcode::clear_buffer, dry_right, 2 * chunk_samples);
            for (uint32_t v = 0; v < voices; ++v) {
                const uint32_t base = voice_addr + v * voice_stride;
                // Pitch rises 0x400 per voice, from 0x5000 up to 0x8C00 for voice 15, staying
                // below the init bit it is OR'd with.
                const uint32_t pitch = 0x5000 + 0x0400 * v;
                cmd(Opcode::load_adpcm_book, 64, base);
                cmd(Opcode::set_buffers, frames, (frames << 16) | frame_bytes);
                cmd(Opcode::load_buffer, 0, base + 0x100 + 8 * (chunk % 4));
                cmd(Opcode::set_buffers, frames, (decoded << 16) | 2 * decoded_samples);
                cmd(Opcode::adpcm_decode, first, base + 0x800);
                cmd(Opcode::set_buffers, decoded + 32, (resampled << 16) | 2 * chunk_samples);
                cmd(Opcode::resample, first | pitch, base + 0x840);
                cmd(Opcode::set_buffers, aux | dry_right, 0);
                cmd(Opcode::set_buffers, resampled, (dry_left << 16) | 2 * chunk_samples);
                cmd(Opcode::set_volume, volume | left | (0x1000 + 0x300 * v), 0);
                cmd(Opcode::set_volume, volume | (0x5000 - 0x200 * v), 0);
                cmd(Opcode::set_volume, left | 0x6000, 0x00100000);
                cmd(Opcode::set_volume, 0x1000, 0xFFF00000);
                cmd(Opcode::set_volume, aux | 0x2000, 0x1000);
                cmd(Opcode::envelope_mix, first, base + 0x880);
            }
            cmd(Opcode::set_buffers, 0, (stereo << 16) | 2 * chunk_samples);
            cmd(Opcode::interleave, 0, (dry_left << 16) | dry_right);
            cmd(Opcode::set_buffers, 0, (stereo << 16) | 4 * chunk_samples);
            cmd(Opcode::save_buffer, 0, output_addr + 4 * chunk_samples * chunk);
        }
    }

    // What the RSP dispatcher does for a task: fill DMEM, then run the microcode.
    uint32_t run() {
        for (uint32_t i = 0; i < 0xF80; i += 4) {
            std::memcpy(tivra::rsp::dmem + i, rdram.data() + data_addr + i, 4);
        }
        std::memcpy(tivra::rsp::dmem + 0xFC0, dmem_image + 0xFC0, 64);
        return aspMain(rdram.data(), 0);
    }
};

void audio_frame(benchmark::State& state) {
    AudioFrame frame;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame.run());
        benchmark::ClobberMemory();
    }
    // The timing spans the whole loop; 600 iterations in 2 s give 600 / 60 / 2 = 5 times real
    // time.
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
    // Audio time produced per unit of processing time: each frame is 1/60 s of sound.
    state.counters["x_realtime"] = static_cast<double>(state.iterations()) / 60.0 / spent.count();
    // Five chunks of 2 + 16 × 15 + 4 commands give 1230.
    state.counters["commands"] = static_cast<double>(frame.list.size() / 2);
}
BENCHMARK(audio_frame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
