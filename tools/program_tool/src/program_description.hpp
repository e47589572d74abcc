// The JSON description that goes with a console program's ELF: where its code sections
// lie in the image and in memory, which symbols are natives of the runtime, what the
// image header holds and which images and hashes to write.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace programtool {

struct ProgramDescription {
    struct Section {
        std::string name;
        uint32_t vram = 0;
        uint32_t rom = 0;
        uint32_t max_size = 0; // bytes of the image the section may take
    };
    struct Native {
        std::string symbol; // the program's name for it
        std::string native; // the runtime function that serves it
        uint32_t address = 0;
    };
    // One image written from the program; `bytes` overrides single bytes of it.
    struct Image {
        std::string name;
        std::map<uint32_t, uint8_t> bytes;
    };
    // A range of the program hashed as it lies in the emulated memory.
    struct Hash {
        std::string name;
        std::string symbol;
        uint32_t size = 0;
    };

    std::string name;           // C identifier: prefix of the generated files and names
    std::string entry;          // symbol of the entry routine
    std::string header_name;    // the image header's name field (up to 20 characters)
    std::string cartridge_id;   // two characters
    char country = 'E';
    uint8_t version = 0;
    uint32_t image_size = 0;
    uint32_t native_base = 0x8F100000;
    // Optional names under which the tables also define the entry routine and a getter of
    // the entry address.
    std::string entry_routine_alias;
    std::string entry_address_alias;
    std::vector<Section> sections;
    std::vector<Native> natives; // in name order, 4 bytes apart from native_base on unless fixed
    std::vector<Image> images;
    std::vector<Hash> hashes;
};

// Parses the description; throws std::runtime_error naming the offending entry.
ProgramDescription parse_program_description(const std::string& json_text);

} // namespace programtool
