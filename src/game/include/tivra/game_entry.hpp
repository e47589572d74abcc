// This program's game: its registration record, its boot hook, and the routine that
// inflates the game image's compressed code into the extended image that code loading reads.
#pragma once

#include "tivra/game.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tivra {

// Registered by main in list order.
extern const std::vector<GameEntry> game_entries;

inline constexpr std::size_t game_image_size = 0x800000;
inline constexpr std::size_t inflate_output_limit = 1'000'000'000;

// The given 8 MiB image followed by its inflated code streams, each group padded to 16
// bytes; an empty vector for an image of any other size. Raises std::runtime_error when a
// stream does not inflate.
std::vector<uint8_t> decompress_game_image(std::span<const uint8_t> image);

// Inflates one zlib or gzip stream into `out`. Raises std::runtime_error when the stream is
// corrupt or truncated, or when it would take more than `limit` bytes.
void inflate_to_string(std::size_t limit, std::string& out, const uint8_t* data, std::size_t size);

// Boot hook: indirect calls to the game's print routine reach the patch's print.
void on_game_boot(uint8_t* rdram, tivra_context* ctx);

} // namespace tivra
