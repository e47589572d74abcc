// Console memory for calling translated patch functions directly: the patch image placed
// at its address, and the game's and patches' tables registered with the runtime.
#pragma once

#include "tivra.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace patch_test {

inline constexpr uint32_t memory_size = 0x01000000; // 16 MiB from 0x80000000
inline constexpr uint32_t stack_top = 0x80400000;

// The music and sound-effect volume options the game glue answers, 0-100.
extern std::atomic<int32_t> music_option;
extern std::atomic<int32_t> sound_option;
// The window's size in pixels, which a widened picture follows.
extern std::atomic<int32_t> window_width;
extern std::atomic<int32_t> window_height;

class ConsoleMemory {
public:
    ConsoleMemory();

    uint8_t* rdram() { return bytes_.data(); }
    uint32_t word(uint32_t address) const;
    void set_word(uint32_t address, uint32_t value);
    uint8_t byte(uint32_t address) const;
    void set_byte(uint32_t address, uint8_t value);
    void set_string(uint32_t address, const std::string& text);
    // Copies the stand-in game's boot segment (its code's data) to its address, as a game
    // start does.
    void load_game_boot_segment();

    // Calls a translated function with a0-a3 and the console stack at stack_top.
    tivra_context call(tivra_func_t* function, std::initializer_list<uint32_t> args);
    // Calls a translated function whose first argument is a float (in f12).
    tivra_context call_with_float(tivra_func_t* function, float f12);

private:
    tivra_context call_in(tivra_func_t* function, std::initializer_list<uint32_t> args, const float* f12);

    std::vector<uint8_t> bytes_;
};

// Registers the import slots; the game functions some slots run, which the stand-in game
// does not have, are empty functions.
void register_import_slots();

// Registers the cartridge's sections, the patch image and the import slots, and builds the
// function lookup as a game start does; once per process.
void register_game_and_patches();

} // namespace patch_test
