// The game's audio microcode as a native function. It runs the audio command list that the
// task record in DMEM (data pointer at 0xFF0, size at 0xFF4) names.
#ifndef TIVRA_RSP_ASPMAIN_HPP
#define TIVRA_RSP_ASPMAIN_HPP

#include <cstdint>

namespace tivra::aspmain {

// Exit reasons of the microcode.
inline constexpr uint32_t exit_done = 1;
inline constexpr uint32_t exit_unhandled_jump = 3;

// Handler keys: the microcode instruction address of each command handler, with 0x1000 set.
// A handler table entry selects the handler whose key equals its low 12 bits OR 0x1000.
enum class HandlerKey : uint16_t {
    next_command = 0x1118,
    clear_buffer = 0x11EC,
    load_buffer = 0x123C,
    save_buffer = 0x1270,
    load_adpcm_book = 0x12A4,
    set_segment = 0x12D4,
    set_buffers = 0x12F0,
    set_volume = 0x132C,
    interleave = 0x1390,
    move_buffer = 0x1428,
    set_loop = 0x1480,
    adpcm_decode = 0x14A4,
    pole_filter = 0x1758,
    resample = 0x18D4,
    envelope_mix = 0x1BA0,
    mix = 0x1E3C,
};

// Runs one task on the given DMEM block (4096 bytes in the emulated memory's word layout).
uint32_t run(uint8_t* rdram, uint8_t* dmem);

} // namespace tivra::aspmain

// Translated microcode entry: runs the task in the process-wide DMEM. The microcode's start
// address is not used.
uint32_t aspMain(uint8_t* rdram, uint32_t ucode_addr);

#endif
