// The ".z64" image around a program: the 64-byte header in the console's byte order, the
// boot-code area, and the two checksum words that the console's boot code compares
// before it runs the program.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace programtool {

inline constexpr uint32_t header_size = 0x40;
inline constexpr uint32_t boot_code_end = 0x1000;
// The boot code checks 1 MiB of the program from the end of the boot-code area on.
inline constexpr uint32_t checksum_start = boot_code_end;
inline constexpr uint32_t checksum_length = 0x100000;
inline constexpr uint32_t checksum_seed = 0xF8CA4DDC;

struct HeaderFields {
    uint32_t entry_address = 0;
    std::string name;         // up to 20 characters, padded with spaces
    std::string cartridge_id; // two characters
    char country = 'E';
    uint8_t version = 0;
};

// The two checksum words over [checksum_start, checksum_start + checksum_length) of an
// image in the console's byte order. The image must hold that range.
std::pair<uint32_t, uint32_t> boot_checksum(std::span<const uint8_t> image);

// Writes the header fields and the boot-code area's marker word, then the checksum.
void write_header(std::vector<uint8_t>& image, const HeaderFields& fields);
// Recomputes the checksum words after the image's bytes changed.
void update_checksum(std::vector<uint8_t>& image);

// XXH3-64 of the image in the console's byte order: its identity for the runtime.
uint64_t image_digest(std::span<const uint8_t> image);

} // namespace programtool
