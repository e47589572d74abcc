// The game registry: the registration records of the games this program can run, the
// configuration folder, and the save type of the started game.
#pragma once

#include "tivra/config_path.hpp"

#include "tivra.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tivra {

enum class SaveType : uint32_t {
    NoSave = 0,
    Eeprom4K = 1,
    Eeprom16K = 2,
    StaticRam = 3,
    FlashMemory = 4,
    AllKinds = 5,
};

using ImageDecompressor = std::vector<uint8_t> (*)(std::span<const uint8_t> image);
using GameHook = void (*)(uint8_t* rdram, tivra_context* ctx);

struct GameEntry {
    uint64_t image_digest;            // XXH3-64 of the whole byte-order-normalised image
    std::string header_name;          // the image header's name at offset 0x20
    std::string display_name;         // shown to the user; must not be empty
    std::string game_id;              // registry key and stored image's file name
    std::string mod_game_id;          // the id mods name; may be empty (no mods)
    SaveType save_type;
    std::span<const uint8_t> thumbnail;
    bool reserved_flag;
    ImageDecompressor image_decompressor;
    bool compressed_code;
    int64_t entry_address;            // where the boot segment goes (low 32 bits used)
    tivra_func_t* entry_routine;      // run last at game start
    GameHook thread_start_hook;       // before each console thread's entry; may be null
    GameHook boot_hook;               // once after the boot segment is placed; may be null
};


// Registers one game before the runtime starts; an id already present keeps its first
// entry. An empty display name reports the fault to the user and ends the program.
void register_game(const GameEntry& entry);
// Null when no game with that id is registered.
const GameEntry* find_game(const std::string& game_id);
const std::unordered_map<std::string, GameEntry>& registered_games();

// The save type of the started game; NoSave until a game starts.
SaveType get_save_type();
void set_save_type(SaveType type);
bool eeprom_allowed();
bool sram_allowed();
bool flash_allowed();

} // namespace tivra
