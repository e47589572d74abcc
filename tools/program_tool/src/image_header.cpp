/*
 * Builds the header of a ".z64" image and the two boot-checksum words that go with it, reading and
 * writing every word big-endian, the console's order. write_header fills the header fields and the
 * marker word, then calls update_checksum. That function computes boot_checksum over the megabyte
 * after the boot-code area and stores the two results at 0x10 and 0x14. Those offsets lie below
 * checksum_start, so storing them does not change what was summed. image_digest hashes the whole
 * image, header and checksum included, so it must be taken after the last write.
 */
#include "image_header.hpp"

#include <bit>
#include <stdexcept>

#include <xxhash.h>

namespace programtool {

namespace {

// Has no bounds check; callers keep offset + 3 inside the span, as boot_checksum does with its
// size test.
uint32_t read_be32(std::span<const uint8_t> bytes, uint32_t offset) {
    return (uint32_t{bytes[offset]} << 24) | (uint32_t{bytes[offset + 1]} << 16) | (uint32_t{bytes[offset + 2]} << 8) |
           bytes[offset + 3];
}

void write_be32(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value) {
    for (uint32_t i = 0; i < 4; i++) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

} // namespace

std::pair<uint32_t, uint32_t> boot_checksum(std::span<const uint8_t> image) {
    if (image.size() < checksum_start + checksum_length) {
        throw std::runtime_error("the image is too small for the boot checksum");
    }
    uint32_t t1 = checksum_seed, t2 = checksum_seed, t3 = checksum_seed;
    uint32_t t4 = checksum_seed, t5 = checksum_seed, t6 = checksum_seed;
    for (uint32_t offset = checksum_start; offset < checksum_start + checksum_length; offset += 4) {
        const uint32_t d = read_be32(image, offset);
        // Unsigned wraparound detects the carry out of t6: for example, t6 = 0xFFFFFFF0 and d =
        // 0x20 give 0x10, which is less than t6, so t4 counts one carry.
        if (t6 + d < t6) {
            t4++;
        }
        t6 += d;
        t3 ^= d;
        // The rotation count is the low five bits of d, so d = 0x23 rotates left by 3.
        const uint32_t r = std::rotl(d, static_cast<int>(d & 0x1F));
        t5 += r;
        t2 ^= t2 > d ? r : (t6 ^ d);
        t1 += t5 ^ d;
    }
    return {t6 ^ t4 ^ t3, t5 ^ t2 ^ t1};
}

void write_header(std::vector<uint8_t>& image, const HeaderFields& fields) {
    if (image.size() < checksum_start + checksum_length) {
        throw std::runtime_error("the image is too small for a header and the checked program");
    }
    if (fields.name.size() > 20 || fields.cartridge_id.size() != 2) {
        throw std::runtime_error("the header's name or cartridge id has the wrong length");
    }
    write_be32(image, 0x00, 0x80371240u); // byte-order mark: the console's order
    write_be32(image, 0x04, 0x0000000Fu); // clock rate
    write_be32(image, 0x08, fields.entry_address);
    write_be32(image, 0x0C, 0x0000144Cu); // boot code release
    for (uint32_t i = 0; i < 20; i++) {
        // For example, the name "DEMO" fills 0x20 to 0x23, and spaces pad 0x24 to 0x33.
        image[0x20 + i] = i < fields.name.size() ? static_cast<uint8_t>(fields.name[i]) : ' ';
    }
    image[0x3B] = 'N'; // cartridge media
    image[0x3C] = static_cast<uint8_t>(fields.cartridge_id[0]);
    image[0x3D] = static_cast<uint8_t>(fields.cartridge_id[1]);
    image[0x3E] = static_cast<uint8_t>(fields.country);
    image[0x3F] = fields.version;
    // The boot-code area holds no boot code of the console's; the host starts the program
    // itself. A marker word keeps the area recognisable.
    write_be32(image, header_size, 0x54564B42u);
    update_checksum(image);
}

void update_checksum(std::vector<uint8_t>& image) {
    const auto [crc1, crc2] = boot_checksum(image);
    write_be32(image, 0x10, crc1);
    write_be32(image, 0x14, crc2);
}

uint64_t image_digest(std::span<const uint8_t> image) { return XXH3_64bits(image.data(), image.size()); }

} // namespace programtool
