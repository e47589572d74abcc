// The game image the user supplies: its byte order, its identity check against the game's
// registered digest, and the copy the runtime keeps in the configuration folder.
#pragma once

#include "tivra/game.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tivra {

enum class RomByteOrder : uint32_t {
    Native = 0,      // 80 37 12 40
    Swapped32 = 1,   // 40 12 37 80
    Swapped16 = 2,   // 37 80 40 12
    NotAnImage = 3,
};

// The launcher shows a text for each.
enum class RomSelectResult : uint32_t {
    Accepted = 0,
    FailedToOpen = 1,
    NotAnImage = 2,
    WrongGame = 3,
    NotSupported = 4,
    WrongVersion = 5,
    UnknownGame = 6,
    // The image is right but its copy could not be written to the configuration folder.
    FailedToStore = 7,
};

RomSelectResult select_rom(const std::filesystem::path& path, const std::string& game_id);
bool check_rom_hash(std::span<const uint8_t> bytes, uint64_t expected_digest);
RomByteOrder detect_rom_byte_order(std::span<const uint8_t> bytes);
// Moves byte k of every 4-byte group to position k XOR swap.
void fix_rom_byte_order(std::span<uint8_t> bytes, uint32_t swap);

// The stored copy: the game id followed by ".z64" in the configuration folder.
std::filesystem::path stored_image_path(const GameEntry& game);
// Deletes a stored copy whose digest is wrong.
bool check_stored_rom(const GameEntry& game);
// Once at start, before anything reads the valid set.
void check_stored_roms();
bool is_rom_valid(const std::string& game_id);
// At game start: hands a matching stored copy to the cartridge bus.
bool load_stored_rom(const std::string& game_id);

// Empty when the file cannot be read.
std::vector<uint8_t> read_file(const std::filesystem::path& path);
// Replaces the file through ".temp" and ".bak"; false when any step failed.
bool write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);

} // namespace tivra
