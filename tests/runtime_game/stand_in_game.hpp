// The stand-in game: hand-written functions in the translated form that use every device
// of the runtime once, then ask the program to quit. What they saw is reported to the
// host in `GameReport`, since the emulated memory is gone once the runtime returns.
#pragma once

#include "tivra/game.hpp"
#include "tivra/rsp.hpp"

#include <cstdint>
#include <vector>

namespace stand_in {

inline constexpr const char* game_id = "standin.n64.us";

struct GameReport {
    bool finished = false;
    uint32_t vi_messages = 0;
    uint32_t timer_message = 0;
    std::vector<uint8_t> dma_bytes;
    uint32_t first_allocation = 0;
    uint32_t second_allocation = 0;
    uint32_t after_free_allocation = 0;
    uint32_t audio_tasks = 0;
    uint16_t buttons = 0;
    uint32_t native_failures = 0; // natives that answered other than 0
    // What the boot left in memory: the segment's first word, the television type, the
    // memory size as stored and as the native reports it.
    uint32_t boot_segment_word = 0;
    uint32_t tv_type = 0;
    uint32_t memory_size = 0;
    uint32_t memory_size_native = 0;
};

GameReport& report();

// The 16 bytes the game writes to EEPROM block 2.
inline constexpr uint8_t eeprom_byte(uint32_t i) {
    return static_cast<uint8_t>(0x30 + i);
}
inline constexpr uint32_t eeprom_block = 2;

tivra::GameEntry game_entry(uint64_t image_digest);
// The game's choice of translated microcode: one for the audio task.
tivra::rsp::MicrocodeFunction microcode_for(const sorvane::OSTask* task);

} // namespace stand_in
