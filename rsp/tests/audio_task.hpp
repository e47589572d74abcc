// A console memory, a DMEM loaded with the microcode data block, and a command list to run.
#ifndef TIVRA_ASPMAIN_TESTS_AUDIO_TASK_HPP
#define TIVRA_ASPMAIN_TESTS_AUDIO_TASK_HPP

#include <rsp/aspMain.hpp>
#include <rsp/aspmain_data.hpp>
#include <tivra/rsp_dmem.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tivra::aspmain::test {

// Command flags.
inline constexpr uint32_t init = 0x010000;
// loop and left share one bit; which meaning applies depends on the command that carries it.
inline constexpr uint32_t loop = 0x020000;
inline constexpr uint32_t left = 0x020000;
inline constexpr uint32_t volume = 0x040000;
inline constexpr uint32_t aux = 0x080000;

// DMEM address of a buffer offset.
inline constexpr uint32_t buf(uint32_t offset) { return 0x5C0 + offset; }

// Test fixture: a 2 MiB console memory, a private DMEM and the list words that run() writes out.
// DMEM and console memory persist across run() calls within one test, so tests that loop over
// cases clear words and refill what they check.
class AudioTask : public ::testing::Test {
protected:
    static constexpr uint32_t list_addr = 0x100000;

    std::vector<uint8_t> rdram = std::vector<uint8_t>(2u << 20);
    alignas(16) uint8_t dmem[rsp::dmem_size]{};
    std::vector<uint32_t> words;

    // Every test starts with the microcode data block copied into DMEM.
    AudioTask() { place_microcode_data(dmem); }

    static void place_microcode_data(uint8_t* block) {
        const auto data = microcode_data();
        for (uint32_t i = 0; i < data.size(); ++i) {
            rsp::dmem_write_u8(block, i, data[i]);
        }
    }

    // Word 0 holds the opcode in bits 24 to 31 with flags_and_param ORed below it, so
    // flags_and_param must stay under 2^24; word 1 is w1 unchanged.
    void cmd(Opcode op, uint32_t flags_and_param, uint32_t w1) {
        words.push_back((uint32_t{static_cast<uint8_t>(op)} << 24) | flags_and_param);
        words.push_back(w1);
    }

    // Writes the list to the console memory, points the task record at it and runs it.
    uint32_t run() {
        for (uint32_t i = 0; i < words.size(); ++i) {
            ram_u32(list_addr + 4 * i, words[i]);
        }
        // The task record at DMEM 0xFF0 holds the list's console address and 0xFF4 its length in
        // bytes, 8 per command.
        rsp::dmem_write_u32(dmem, 0xFF0, list_addr);
        rsp::dmem_write_u32(dmem, 0xFF4, static_cast<uint32_t>(4 * words.size()));
        return tivra::aspmain::run(rdram.data(), dmem);
    }

    // Byte p lives at rdram[p ^ 3], reversing each aligned 4-byte group; since ram_u32 writes the
    // high byte first, an aligned word ends up in rdram as v in little-endian host order, e.g.
    // 0x0A0B0C0D at 0x12340 puts 0x0D at rdram[0x12340].
    uint8_t& ram_u8(uint32_t p) { return rdram[p ^ 3]; }
    void ram_u32(uint32_t p, uint32_t v) {
        for (uint32_t i = 0; i < 4; ++i) {
            ram_u8(p + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
        }
    }
    // Samples are big-endian in console memory: high byte at p, low byte at p + 1.
    int16_t ram_s16(uint32_t p) { return static_cast<int16_t>((ram_u8(p) << 8) | ram_u8(p + 1)); }
    void put_ram_samples(uint32_t p, const std::vector<int16_t>& s) {
        for (uint32_t i = 0; i < s.size(); ++i) {
            ram_u8(p + 2 * i) = static_cast<uint8_t>(static_cast<uint16_t>(s[i]) >> 8);
            ram_u8(p + 2 * i + 1) = static_cast<uint8_t>(s[i]);
        }
    }
    std::vector<int16_t> ram_samples(uint32_t p, uint32_t n) {
        std::vector<int16_t> s(n);
        for (uint32_t i = 0; i < n; ++i) {
            s[i] = ram_s16(p + 2 * i);
        }
        return s;
    }

    // DMEM is read and written only through the rsp::dmem_* helpers, as run() and
    // place_microcode_data also do, so tests use DMEM byte addresses throughout.
    uint8_t dmem_u8(uint32_t a) const { return rsp::dmem_read_u8(dmem, a); }
    int16_t dmem_s16(uint32_t a) const { return static_cast<int16_t>(rsp::dmem_read_u16(dmem, a)); }
    uint16_t dmem_u16(uint32_t a) const { return rsp::dmem_read_u16(dmem, a); }
    uint32_t dmem_u32(uint32_t a) const { return rsp::dmem_read_u32(dmem, a); }
    void put_dmem_u16(uint32_t a, uint16_t v) { rsp::dmem_write_u16(dmem, a, v); }
    void put_dmem_u32(uint32_t a, uint32_t v) { rsp::dmem_write_u32(dmem, a, v); }
    void put_dmem_samples(uint32_t a, const std::vector<int16_t>& s) {
        for (uint32_t i = 0; i < s.size(); ++i) {
            put_dmem_u16(a + 2 * i, static_cast<uint16_t>(s[i]));
        }
    }
    std::vector<int16_t> dmem_samples(uint32_t a, uint32_t n) const {
        std::vector<int16_t> s(n);
        for (uint32_t i = 0; i < n; ++i) {
            s[i] = dmem_s16(a + 2 * i);
        }
        return s;
    }
    void fill_dmem(uint32_t a, uint32_t n, uint8_t v) {
        for (uint32_t i = 0; i < n; ++i) {
            rsp::dmem_write_u8(dmem, a + i, v);
        }
    }
};

} // namespace tivra::aspmain::test

#endif
