// Commands that set up buffers, segments and volumes and move bytes between buffers.
#include "commands.hpp"
#include "simd.hpp"

namespace tivra::aspmain {

// Zeroes whole 16-byte rows from the buffer at w0's low half, rounding w1's low-half byte count
// up, so a count of 20 clears 32 bytes and a count of 0 clears none.
void clear_buffer(Machine& m, uint32_t w0, uint32_t w1) {
    const uint32_t addr = Machine::buffer(w0 & 0xFFFF);
    for (uint32_t b = 0; b < blocks_of(w1 & 0xFFFF, 16); ++b) {
        store_row(m, addr + 16 * b, _mm_setzero_si128());
    }
}

// Copies byte_count bytes from segmented address w1 into the DMEM address held at in_buffer, so
// set_buffers must run first.
void load_buffer(Machine& m, uint32_t, uint32_t w1) {
    m.read(m.half(in_buffer), m.segment_address(w1), m.half(byte_count));
}

void save_buffer(Machine& m, uint32_t, uint32_t w1) {
    m.write(m.half(out_buffer), m.segment_address(w1), m.half(byte_count));
}

// w0's low half is the byte count to read into the codebook area.
void load_adpcm_book(Machine& m, uint32_t w0, uint32_t w1) {
    m.read(codebook, m.segment_address(w1), w0 & 0xFFFF);
}

// The top byte of w1 picks a 4-byte slot, so 0x06123456 writes 0x123456 to 0x338, which
// segment_address later adds offsets to.
void set_segment(Machine& m, uint32_t, uint32_t w1) {
    m.set_word(segment_table + 4 * (w1 >> 24), w1 & 0xFFFFFF);
}

// Buffer addresses are stored already offset by buffer_base, so the other commands use them as
// they are; the byte count is stored raw.
void set_buffers(Machine& m, uint32_t w0, uint32_t w1) {
    if (w0 & flag_aux) {
        m.set_half(dry_right_buffer, static_cast<uint16_t>(Machine::buffer(w0 & 0xFFFF)));
        m.set_half(wet_left_buffer, static_cast<uint16_t>(Machine::buffer(w1 >> 16)));
        m.set_half(wet_right_buffer, static_cast<uint16_t>(Machine::buffer(w1 & 0xFFFF)));
    } else {
        m.set_half(in_buffer, static_cast<uint16_t>(Machine::buffer(w0 & 0xFFFF)));
        m.set_half(out_buffer, static_cast<uint16_t>(Machine::buffer(w1 >> 16)));
        m.set_half(byte_count, static_cast<uint16_t>(w1));
    }
}

// The flags are tested in order aux, volume, left. The left rate is stored as two halves, high
// first, and the right rate as one word; envelope_mix reads both back as the same 32-bit values.
void set_volume(Machine& m, uint32_t w0, uint32_t w1) {
    const auto v = static_cast<uint16_t>(w0);
    if (w0 & flag_aux) {
        m.set_half(dry_gain, v);
        m.set_half(wet_gain, static_cast<uint16_t>(w1));
    } else if (w0 & flag_volume) {
        m.set_half((w0 & flag_left) ? left_start_volume : right_start_volume, v);
    } else if (w0 & flag_left) {
        m.set_half(left_target, v);
        m.set_half(left_rate, static_cast<uint16_t>(w1 >> 16));
        m.set_half(left_rate + 2, static_cast<uint16_t>(w1));
    } else {
        m.set_half(right_target, v);
        m.set_word(right_rate, w1);
    }
}

// loop_state is the same DMEM word as left_target, so this and a left-target set_volume overwrite
// each other.
void set_loop(Machine& m, uint32_t, uint32_t w1) {
    m.set_word(loop_state, m.segment_address(w1));
}

// Copies rows in ascending order, each row read just before it is written.
void move_buffer(Machine& m, uint32_t w0, uint32_t w1) {
    const uint32_t from = Machine::buffer(w0 & 0xFFFF);
    const uint32_t to = Machine::buffer(w1 >> 16);
    for (uint32_t b = 0; b < blocks_of(w1 & 0xFFFF, 16); ++b) {
        store_row(m, to + 16 * b, load_row(m, from + 16 * b));
    }
}

namespace {

// The vector unit's row-bounded load: the bytes from addr up to the end of its 16-byte row
// fill the register from lane 0 on; the rest of the register keeps its bytes.
void load_row_bounded(const Machine& m, uint32_t addr, uint8_t (&reg)[16]) {
    // For example, addr & 15 == 6 gives a reach of 10 bytes, lanes 0 to 9.
    const uint32_t reach = 16 - (addr & 15);
    for (uint32_t j = 0; j < reach; ++j) {
        reg[j] = m.byte(addr + j);
    }
}

// Lanes to the register's bytes, high byte of each lane first.
void store_register(uint8_t (&reg)[16], __m128i lanes) {
    // Each 16-bit lane is byte-swapped so its high byte comes first: 0x1234 becomes the bytes
    // 0x12, 0x34.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(reg), _mm_or_si128(_mm_slli_epi16(lanes, 8), _mm_srli_epi16(lanes, 8)));
}

} // namespace

// count is bytes per input; each pass takes 16 bytes from each side and writes 32. Because of the
// do-while, a count of 20 runs twice and writes 64 bytes.
void interleave(Machine& m, uint32_t, uint32_t w1) {
    auto count = static_cast<int32_t>(m.half(byte_count));
    if (count == 0) {
        return;
    }
    uint32_t left = Machine::buffer(w1 >> 16);
    uint32_t right = Machine::buffer(w1 & 0xFFFF);
    uint32_t out = m.half(out_buffer);
    if (((left | right) & 15) == 0) {
        // Aligned inputs load whole rows: the registers end up holding the last two rows.
        __m128i l;
        __m128i r;
        do {
            l = load_row(m, left);
            r = load_row(m, right);
            store_row(m, out, _mm_unpacklo_epi16(l, r));
            store_row(m, out + 16, _mm_unpackhi_epi16(l, r));
            left += 16;
            right += 16;
            out += 32;
            count -= 16;
        } while (count > 0);
        // The last loaded rows are left in the register copies, as a bounded load of aligned rows
        // would leave them.
        store_register(m.interleave_left, l);
        store_register(m.interleave_right, r);
        return;
    }
    do {
        // Bytes past the row end keep whatever the registers held before, possibly from an earlier
        // command, and they are interleaved too.
        load_row_bounded(m, left, m.interleave_left);
        load_row_bounded(m, right, m.interleave_right);
        for (uint32_t lane = 0; lane < 8; ++lane) {
            const uint32_t o = out + 4 * lane;
            m.set_byte(o, m.interleave_left[2 * lane]);
            m.set_byte(o + 1, m.interleave_left[2 * lane + 1]);
            m.set_byte(o + 2, m.interleave_right[2 * lane]);
            m.set_byte(o + 3, m.interleave_right[2 * lane + 1]);
        }
        left += 16;
        right += 16;
        out += 32;
        count -= 16;
    } while (count > 0);
}

// Each output sample becomes out * k6 + in * gain in Q15, rounded and saturated, over blocks of 32
// bytes.
void mix(Machine& m, uint32_t w0, uint32_t w1) {
    const uint32_t count = m.half(byte_count);
    const auto gain = static_cast<int16_t>(w0);
    const int16_t k6 = m.shalf(k6_addr);
    uint32_t in = Machine::buffer(w1 >> 16);
    uint32_t out = Machine::buffer(w1 & 0xFFFF);
    // Blocks of 16 samples: both rows of a block are read before either is written.
    for (uint32_t b = blocks_of(count, 32); b > 0; --b) {
        // A k6 of -32768 takes the 64-bit scalar formula instead of mix_lanes.
        if (k6 != -32768) {
            const __m128i k = _mm_set1_epi16(k6);
            const __m128i g = _mm_set1_epi16(gain);
            const __m128i x0 = load_row(m, in);
            const __m128i x1 = load_row(m, in + 16);
            const __m128i y0 = load_row(m, out);
            const __m128i y1 = load_row(m, out + 16);
            store_row(m, out, mix_lanes(y0, k, x0, g));
            store_row(m, out + 16, mix_lanes(y1, k, x1, g));
        } else {
            int16_t x[16];
            int16_t y[16];
            m.load_samples(in, x, 16);
            m.load_samples(out, y, 16);
            for (int i = 0; i < 16; ++i) {
                // For example, y = 1000, k6 = -32768, x = 0 gives (-32768000 + 16384) >> 15 =
                // -1000.
                y[i] = clamp16((int64_t{y[i]} * k6 + int64_t{x[i]} * gain + 0x4000) >> 15);
            }
            m.store_samples(out, y, 16);
        }
        in += 32;
        out += 32;
    }
}

} // namespace tivra::aspmain
