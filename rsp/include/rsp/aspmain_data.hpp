// A microcode data block for the audio microcode: constants, handler table, ADPCM code masks
// and multipliers, resampler vectors and a four-tap interpolation table. Tests use it, and the
// stand-in game's image carries it as its audio microcode data.
#ifndef TIVRA_RSP_ASPMAIN_DATA_HPP
#define TIVRA_RSP_ASPMAIN_DATA_HPP

#include <array>
#include <cstdint>

namespace tivra::aspmain {

// Opcodes (bits 31-24 of a command's first word) that this block's handler table assigns.
enum class Opcode : uint8_t {
    next_command = 0,
    clear_buffer = 1,
    load_buffer = 2,
    save_buffer = 3,
    load_adpcm_book = 4,
    set_segment = 5,
    set_buffers = 6,
    set_volume = 7,
    interleave = 8,
    move_buffer = 9,
    set_loop = 10,
    adpcm_decode = 11,
    pole_filter = 12,
    resample = 13,
    envelope_mix = 14,
    mix = 15,
};

inline constexpr uint32_t microcode_data_size = 0x2D0;

// The block in the console's big-endian byte order, as it lies in a game image.
std::array<uint8_t, microcode_data_size> microcode_data();

} // namespace tivra::aspmain

#endif
