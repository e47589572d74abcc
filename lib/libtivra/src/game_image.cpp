/*
 * Checks a game image the user picked against the registered game's digest, puts its bytes in
 * native order and stores a copy in the config directory. The same digest is checked again when
 * that stored copy is used. check_stored_roms runs once and fills valid_games, which is_rom_valid
 * reads afterwards. load_stored_rom reads and hashes the file again before it hands the bytes to
 * the cartridge. Any mismatch found in these stored-copy checks deletes the stored file.
 */
#include "tivra/game_image.hpp"

#include "platform/regular_file.h"
#include "platform/safe_file.h"
#include "sorvane/error.hpp"
#include "tivra/cartridge.hpp"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace tivra {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t header_name_offset = 0x20;

// Filled once by check_stored_roms on the main thread, read-only afterwards.
std::set<std::string> valid_games;

void delete_stored_copy(const GameEntry& game) {
    fs::remove(stored_image_path(game));
}

// The name is compared byte for byte at offset 0x20. An image too short to hold it does not match:
// a 10-character name needs at least 42 bytes.
bool header_name_matches(std::span<const uint8_t> image, const std::string& name) {
    if (image.size() < header_name_offset + name.size()) {
        return false;
    }
    return std::equal(name.begin(), name.end(), image.begin() + header_name_offset,
                      [](char expected, uint8_t actual) { return static_cast<uint8_t>(expected) == actual; });
}

// The largest console cartridge holds 64 MiB.
constexpr std::size_t max_image_size = std::size_t{64} << 20;

// The whole image file; nothing (with a message) when it is not a regular file or is larger
// than any cartridge, which is decided before anything is read.
std::vector<uint8_t> read_image_file(const fs::path& path) {
    // The byte limit goes to read_regular_file, so an oversized file is rejected before any of it
    // is read.
    std::vector<uint8_t> bytes;
    switch (platform::read_regular_file(path, max_image_size, bytes)) {
    case platform::FileReadStatus::Read:
        return bytes;
    case platform::FileReadStatus::NotRegularFile:
        std::fprintf(stderr, "\"%s\" is not a regular file; it cannot be a game image.\n", path.string().c_str());
        break;
    case platform::FileReadStatus::TooLarge:
        std::fprintf(stderr, "\"%s\" is larger than 64 MiB, the largest cartridge; it cannot be a game image.\n",
                     path.string().c_str());
        break;
    // These two cases print nothing here and fall through to the empty result.
    case platform::FileReadStatus::CannotOpen:
    case platform::FileReadStatus::ReadFailed:
        break;
    }
    // An empty vector is the only failure signal, so an empty file looks the same as a failure to
    // callers.
    return {};
}

} // namespace

RomByteOrder detect_rom_byte_order(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4) {
        return RomByteOrder::NotAnImage;
    }
    // The first four bytes are assembled big-endian whatever the host order, so the comparison
    // below does not depend on the machine.
    const uint32_t first = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
                           bytes[3];
    switch (first) {
    case 0x80371240:
        return RomByteOrder::Native;
    case 0x40123780:
        return RomByteOrder::Swapped32;
    case 0x37804012:
        return RomByteOrder::Swapped16;
    default:
        return RomByteOrder::NotAnImage;
    }
}

// Byte k of each 4-byte group moves to position k ^ swap. With swap 1, bytes 0,1,2,3 land at
// 1,0,3,2, swapping within each halfword. With swap 3 they land at 3,2,1,0, reversing the word. A
// trailing group of fewer than 4 bytes is left untouched.
void fix_rom_byte_order(std::span<uint8_t> bytes, uint32_t swap) {
    for (size_t group = 0; group + 4 <= bytes.size(); group += 4) {
        uint8_t copy[4];
        std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(group), 4, copy);
        for (uint32_t k = 0; k < 4; k++) {
            bytes[group + (k ^ swap)] = copy[k];
        }
    }
}

bool check_rom_hash(std::span<const uint8_t> bytes, uint64_t expected_digest) {
    return XXH3_64bits(bytes.data(), bytes.size()) == expected_digest;
}

fs::path stored_image_path(const GameEntry& game) {
    return get_config_path() / fs::path(game.game_id + ".z64");
}

RomSelectResult select_rom(const fs::path& path, const std::string& game_id) {
    const GameEntry* game = find_game(game_id);
    if (game == nullptr) {
        return RomSelectResult::UnknownGame;
    }
    std::vector<uint8_t> image = read_image_file(path);
    if (image.empty()) {
        return RomSelectResult::FailedToOpen;
    }
    // Pads the image with zeros to a multiple of 4, so the swap covers every byte; 1023 bytes
    // become 1024. The padding is part of what gets hashed and stored.
    image.resize((image.size() + 3) / 4 * 4, 0);
    switch (detect_rom_byte_order(image)) {
    case RomByteOrder::NotAnImage:
        return RomSelectResult::NotAnImage;
    case RomByteOrder::Swapped16:
        fix_rom_byte_order(image, 1);
        break;
    case RomByteOrder::Swapped32:
        fix_rom_byte_order(image, 3);
        break;
    case RomByteOrder::Native:
        break;
    }
    // The hash is taken after the byte-order fix, so the digest must be that of the native-order
    // image.
    if (check_rom_hash(image, game->image_digest)) {
        if (!write_file(stored_image_path(*game), image)) {
            return RomSelectResult::FailedToStore;
        }
        return RomSelectResult::Accepted;
    }
    // When the entry has no header name, every hash mismatch is reported as a wrong version and
    // never as a wrong game.
    if (game->header_name.empty() || header_name_matches(image, game->header_name)) {
        return RomSelectResult::WrongVersion;
    }
    return RomSelectResult::WrongGame;
}

// When the hash of the stored file does not match, including when it could not be read, the stored
// copy is removed.
bool check_stored_rom(const GameEntry& game) {
    if (check_rom_hash(read_image_file(stored_image_path(game)), game.image_digest)) {
        return true;
    }
    delete_stored_copy(game);
    return false;
}

// Only adds ids; a game whose copy fails here is simply left out of valid_games.
void check_stored_roms() {
    for (const auto& [game_id, game] : registered_games()) {
        if (check_stored_rom(game)) {
            valid_games.insert(game_id);
        }
    }
}

bool is_rom_valid(const std::string& game_id) {
    return valid_games.contains(game_id);
}

// Hashes the file again instead of relying on valid_games, and deletes it on a mismatch. On
// success the bytes are moved, not copied, into the cartridge contents.
bool load_stored_rom(const std::string& game_id) {
    const GameEntry* game = find_game(game_id);
    if (game == nullptr) {
        return false;
    }
    std::vector<uint8_t> image = read_image_file(stored_image_path(*game));
    if (!check_rom_hash(image, game->image_digest)) {
        delete_stored_copy(*game);
        return false;
    }
    set_rom_contents(std::move(image));
    return true;
}

// Returns empty on failure, which cannot be told apart from an empty file.
std::vector<uint8_t> read_file(const fs::path& path) {
    const std::optional<std::string> content = platform::read_whole_file(path);
    if (!content) {
        return {};
    }
    return std::vector<uint8_t>(content->begin(), content->end());
}

bool write_file(const fs::path& path, std::span<const uint8_t> bytes) {
    std::string error;
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!platform::write_file_with_backup(path, content, &error)) {
        std::fprintf(stderr, "Failed to write %s: %s\n", path.string().c_str(), error.c_str());
        return false;
    }
    return true;
}

} // namespace tivra
