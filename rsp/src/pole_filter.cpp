// A two-pole filter with a gain, over the input buffer, using the first two codebook rows
// as its coefficients.
#include "commands.hpp"

namespace tivra::aspmain {
namespace {

constexpr uint32_t first_row = codebook;
constexpr uint32_t second_row = codebook + 16;
constexpr uint32_t state_bytes = 8;

} // namespace

void pole_filter(Machine& m, uint32_t w0, uint32_t w1) {
    uint32_t x_addr = m.half(in_buffer);
    uint32_t y_addr = m.half(out_buffer);
    const uint32_t count = m.half(byte_count);
    const auto gain = static_cast<int16_t>(w0);
    const uint32_t state = m.segment_address(w1);

    if (w0 & flag_init) {
        for (uint32_t i = 0; i < state_bytes; ++i) {
            m.set_byte(state_area + i, 0);
        }
    } else {
        m.read(state_area, state, state_bytes);
    }
    int16_t l1 = m.shalf(state_area + 4);
    int16_t l2 = m.shalf(state_area + 6);

    int16_t h1[8];
    int16_t h2[8];
    int16_t h2s[8];
    m.load_samples(first_row, h1, 8);
    m.load_samples(second_row, h2, 8);
    // The second row is rescaled in place, so a second filter without a new book rescales
    // it again.
    const uint32_t scale = (4u * static_cast<uint16_t>(gain)) & 0xFFFF;
    for (int i = 0; i < 8; ++i) {
        h2s[i] = static_cast<int16_t>((h2[i] * static_cast<int32_t>(scale)) >> 16);
    }
    m.store_samples(second_row, h2s, 8);

    for (uint32_t b = blocks_of(count, 16); b > 0; --b) {
        int16_t x[8];
        int16_t y[8];
        m.load_samples(x_addr, x, 8);
        for (int i = 0; i < 8; ++i) {
            uint32_t acc = static_cast<uint32_t>(x[i] * gain) + static_cast<uint32_t>(h1[i] * l1) +
                           static_cast<uint32_t>(h2[i] * l2);
            for (int j = 0; j < i; ++j) {
                acc += static_cast<uint32_t>(h2s[i - 1 - j] * x[j]);
            }
            y[i] = clamp16(static_cast<int32_t>(acc) >> 14);
        }
        m.store_samples(y_addr, y, 8);
        m.store_samples(state_area, y + 4, 4);
        l1 = y[6];
        l2 = y[7];
        x_addr += 16;
        y_addr += 16;
    }
    m.write(state_area, state, state_bytes);
}

} // namespace tivra::aspmain
