// Writes the stand-in game's ".z64" image and a header holding its XXH3-64 digest, which
// the stand-in game registers as its identity.
#include "stand_in_layout.hpp"

#include <xxhash.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

void put_word(std::vector<uint8_t>& image, uint32_t offset, uint32_t value) {
    for (uint32_t i = 0; i < 4; i++) {
        image[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

std::vector<uint8_t> build_image() {
    std::vector<uint8_t> image(stand_in::image_size, 0);
    put_word(image, 0x00, 0x80371240u); // byte-order mark of an image in the console's order
    put_word(image, 0x04, 0x0000000Fu); // clock rate
    put_word(image, 0x08, stand_in::entry_address);
    std::memcpy(image.data() + 0x20, stand_in::header_name, sizeof(stand_in::header_name) - 1);
    // The boot segment: a recognisable word at its start and its end.
    put_word(image, stand_in::boot_segment_offset, 0x3C1D8030u);
    put_word(image, stand_in::boot_segment_offset + stand_in::boot_segment_size - 4, 0x03E00008u);
    for (uint32_t i = 0; i < stand_in::dma_payload_size; i++) {
        image[stand_in::dma_payload_offset + i] = stand_in::dma_payload_byte(i);
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s <image.z64> <digest header>\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> image = build_image();
    std::ofstream image_file(argv[1], std::ios::binary | std::ios::trunc);
    image_file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    image_file.close();
    if (!image_file) {
        std::fprintf(stderr, "Cannot write %s\n", argv[1]);
        return 1;
    }
    std::ofstream header(argv[2], std::ios::trunc);
    char digest[32];
    std::snprintf(digest, sizeof(digest), "0x%016" PRIX64 "ull", XXH3_64bits(image.data(), image.size()));
    header << "// Written by make_stand_in_image: the identity of the stand-in game's image.\n"
              "#pragma once\n\n#include <cstdint>\n\n"
              "inline constexpr uint64_t stand_in_image_digest = "
           << digest << ";\n";
    header.close();
    if (!header) {
        std::fprintf(stderr, "Cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
