// State of one run of the audio microcode and the memory accesses its commands share.
#ifndef TIVRA_ASPMAIN_MACHINE_HPP
#define TIVRA_ASPMAIN_MACHINE_HPP

#include <tivra/rsp_dmem.hpp>

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tivra::aspmain {

// DMEM addresses the commands rely on.
inline constexpr uint32_t segment_table = 0x320;
inline constexpr uint32_t buffer_words = 0x360;
inline constexpr uint32_t command_buffer = 0x380;
inline constexpr uint32_t command_buffer_size = 320;
inline constexpr uint32_t codebook = 0x4C0;
inline constexpr uint32_t buffer_base = 0x5C0;
inline constexpr uint32_t state_area = 0xF90;
inline constexpr uint32_t task_data_ptr = 0xFF0;
inline constexpr uint32_t task_data_size = 0xFF4;

// Buffer and volume words.
inline constexpr uint32_t in_buffer = 0x360;
inline constexpr uint32_t out_buffer = 0x362;
inline constexpr uint32_t byte_count = 0x364;
inline constexpr uint32_t left_start_volume = 0x366;
inline constexpr uint32_t right_start_volume = 0x368;
inline constexpr uint32_t dry_right_buffer = 0x36A;
inline constexpr uint32_t wet_left_buffer = 0x36C;
inline constexpr uint32_t wet_right_buffer = 0x36E;
inline constexpr uint32_t loop_state = 0x370;
inline constexpr uint32_t left_target = 0x370;
inline constexpr uint32_t left_rate = 0x372;
inline constexpr uint32_t right_target = 0x376;
inline constexpr uint32_t right_rate = 0x378;
inline constexpr uint32_t dry_gain = 0x37C;
inline constexpr uint32_t wet_gain = 0x37E;

// Constants of the microcode data.
inline constexpr uint32_t k4_addr = 0x008;
inline constexpr uint32_t k5_addr = 0x00A;
inline constexpr uint32_t k6_addr = 0x00C;
inline constexpr uint32_t handler_table = 0x010;
// Four code masks, then four code multipliers.
inline constexpr uint32_t code_masks = 0x030;
inline constexpr uint32_t resample_lane_steps = 0x050;
inline constexpr uint32_t resample_phase_offset = 0x070;
inline constexpr uint32_t resample_sample_stride = 0x074;
inline constexpr uint32_t resample_phase_stride = 0x078;
inline constexpr uint32_t envelope_lane_fractions = 0x0C0;
inline constexpr uint32_t resample_coefficients = 0x0D0;

// Command flags (bits of w0).
inline constexpr uint32_t flag_init = 0x00010000;
inline constexpr uint32_t flag_loop = 0x00020000;
inline constexpr uint32_t flag_left = 0x00020000;
inline constexpr uint32_t flag_volume = 0x00040000;
inline constexpr uint32_t flag_aux = 0x00080000;

// Physical addresses of transfers keep 24 bits, 8-byte aligned.
inline constexpr uint32_t transfer_mask = 0xFFFFF8;

// DMEM keeps each pair of halfwords of a 32-bit word swapped; this puts eight of them in
// lane order (and back).
inline __m128i swap_pairs(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1); }

struct Machine {
    uint8_t* rdram;
    uint8_t* dmem;
    // Scalar registers; the failure dump shows them.
    uint32_t r[32];
    // The two vector registers the interleave's row-bounded loads fill, as 16 bytes in
    // lane order; bytes a load does not reach keep their earlier value.
    uint8_t interleave_left[16];
    uint8_t interleave_right[16];

    uint8_t byte(uint32_t addr) const { return rsp::dmem_read_u8(dmem, addr); }
    void set_byte(uint32_t addr, uint8_t value) { rsp::dmem_write_u8(dmem, addr, value); }
    uint16_t half(uint32_t addr) const { return rsp::dmem_read_u16(dmem, addr); }
    int16_t shalf(uint32_t addr) const { return static_cast<int16_t>(half(addr)); }
    void set_half(uint32_t addr, uint16_t value) { rsp::dmem_write_u16(dmem, addr, value); }
    uint32_t word(uint32_t addr) const { return rsp::dmem_read_u32(dmem, addr); }
    void set_word(uint32_t addr, uint32_t value) { rsp::dmem_write_u32(dmem, addr, value); }

    // Physical address of a segmented address: the segment's base plus the offset.
    uint32_t segment_address(uint32_t segmented) const {
        return word(segment_table + 4 * (segmented >> 24)) + (segmented & 0xFFFFFF);
    }

    // Buffer offsets in commands count from the buffer area (a 16-bit sum).
    static uint32_t buffer(uint32_t offset) { return (offset + buffer_base) & 0xFFFF; }

    // Emulated memory to DMEM and back: exactly len bytes, byte-exact at any alignment.
    void read(uint32_t dmem_addr, uint32_t phys, uint32_t len) { transfer(dmem_addr, phys, len, true); }
    void write(uint32_t dmem_addr, uint32_t phys, uint32_t len) { transfer(dmem_addr, phys, len, false); }

    // Reads n samples from addr into lanes (any alignment, wrapping at 4096).
    void load_samples(uint32_t addr, int16_t* lanes, uint32_t n) const {
        addr &= rsp::dmem_mask;
        uint32_t i = 0;
        if ((addr & 3) == 0 && addr + 2 * n <= rsp::dmem_size) {
            for (; i + 8 <= n; i += 8) {
                const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dmem + addr + 2 * i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + i), swap_pairs(row));
            }
        }
        for (; i < n; ++i) {
            lanes[i] = shalf(addr + 2 * i);
        }
    }

    void store_samples(uint32_t addr, const int16_t* lanes, uint32_t n) {
        addr &= rsp::dmem_mask;
        uint32_t i = 0;
        if ((addr & 3) == 0 && addr + 2 * n <= rsp::dmem_size) {
            for (; i + 8 <= n; i += 8) {
                const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dmem + addr + 2 * i), swap_pairs(row));
            }
        }
        for (; i < n; ++i) {
            set_half(addr + 2 * i, static_cast<uint16_t>(lanes[i]));
        }
    }

private:
    void transfer(uint32_t dmem_addr, uint32_t phys, uint32_t len, bool to_dmem);

    void copy_byte(uint32_t dmem_addr, uint32_t phys, bool to_dmem) {
        uint8_t& ram = rdram[phys ^ 3];
        uint8_t& mem = dmem[(dmem_addr & rsp::dmem_mask) ^ 3];
        if (to_dmem) {
            mem = ram;
        } else {
            ram = mem;
        }
    }
};

inline int16_t clamp16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
}

// Whether two DMEM ranges share a byte, addresses wrapping at 4096.
inline bool dmem_ranges_meet(uint32_t a, uint32_t a_len, uint32_t b, uint32_t b_len) {
    if (a_len == 0 || b_len == 0) {
        return false;
    }
    return ((b - a) & rsp::dmem_mask) < a_len || ((a - b) & rsp::dmem_mask) < b_len;
}

// Number of blocks of `size` bytes that cover count bytes.
inline uint32_t blocks_of(uint32_t count, uint32_t size) { return (count + size - 1) / size; }

} // namespace tivra::aspmain

#endif
