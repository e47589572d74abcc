/*
 * Parses and checks the JSON description of a program into a ProgramDescription. The local helpers
 * add string and C identifier checks on top of the modtool field readers.
 * parse_program_description reads the top-level fields, the header, the sections, the natives, the
 * images and the hashes in turn, stopping with a std::runtime_error that names the entry at the
 * first problem. Checks that need the ELF are left to the builder.
 */
#include "program_description.hpp"

#include "json_fields.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace programtool {

namespace {

using modtool::array_member;
using modtool::member;
using modtool::number_value;
using modtool::string_member;
using nlohmann::json;

// Reads a bare value rather than an object member, such as a native given only by its name.
std::string string_value(const json& value, const std::string& where) {
    if (!value.is_string()) {
        throw std::runtime_error(fmt::format("{} must be a string", where));
    }
    return value.get<std::string>();
}

// An absent key yields an empty string; a present one must hold a string.
std::string optional_string(const json& object, const char* key) {
    return object.contains(key) ? string_value(object.at(key), fmt::format("\"{}\"", key)) : std::string();
}

// Accepts letters, digits and underscores with no leading digit; empty text fails.
bool is_identifier(const std::string& text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

std::string identifier_member(const json& object, const char* key, const std::string& where) {
    std::string text = string_member(object, key, where);
    if (!is_identifier(text)) {
        throw std::runtime_error(fmt::format("{}: \"{}\" must be a C identifier", where, key));
    }
    return text;
}

} // namespace

ProgramDescription parse_program_description(const std::string& json_text) {
    json root;
    try {
        // Parse failures are rewrapped, so callers only ever see std::runtime_error.
        root = json::parse(json_text);
    } catch (const json::parse_error& error) {
        throw std::runtime_error(fmt::format("the description is not JSON: {}", error.what()));
    }
    if (!root.is_object()) {
        throw std::runtime_error("the description must be a JSON object");
    }
    ProgramDescription d;
    d.name = identifier_member(root, "name", "the description");
    d.entry = string_member(root, "entry", "the description");
    d.image_size = modtool::address_member(root, "image_size", "the description");

    const json& header = member(root, "header", "the description");
    d.header_name = string_member(header, "name", "\"header\"");
    // The header's name field holds at most 20 bytes.
    if (d.header_name.size() > 20) {
        throw std::runtime_error("\"header\": \"name\" takes at most 20 characters");
    }
    d.cartridge_id = string_member(header, "cartridge_id", "\"header\"");
    if (d.cartridge_id.size() != 2) {
        throw std::runtime_error("\"header\": \"cartridge_id\" takes two characters");
    }
    if (header.contains("country")) {
        std::string country = string_member(header, "country", "\"header\"");
        if (country.size() != 1) {
            throw std::runtime_error("\"header\": \"country\" takes one character");
        }
        d.country = country[0];
    }
    if (header.contains("version")) {
        // The version is read with the address reader and must then fit in a byte.
        uint32_t version = modtool::address_member(header, "version", "\"header\"");
        if (version > 0xFF) {
            throw std::runtime_error("\"header\": \"version\" must fit in a byte");
        }
        d.version = static_cast<uint8_t>(version);
    }

    // native_base must be known before the natives are read, since chained natives are placed from
    // it.
    if (root.contains("native_base")) {
        d.native_base = modtool::address_member(root, "native_base", "the description");
    }
    d.entry_routine_alias = optional_string(root, "entry_routine_alias");
    d.entry_address_alias = optional_string(root, "entry_address_alias");

    for (const json& entry : array_member(root, "sections")) {
        ProgramDescription::Section s;
        s.name = identifier_member(entry, "name", "a section");
        const std::string where = fmt::format("section {}", s.name);
        s.vram = modtool::address_member(entry, "vram", where);
        s.rom = modtool::address_member(entry, "rom", where);
        s.max_size = modtool::address_member(entry, "max_size", where);
        if (s.vram % 4 != 0 || s.rom % 4 != 0) {
            throw std::runtime_error(fmt::format("{} must start on a word", where));
        }
        // Computed in 64 bits so rom + max_size cannot wrap; the builder relies on this bound when
        // it copies contents into the image.
        if (uint64_t(s.rom) + s.max_size > d.image_size) {
            throw std::runtime_error(fmt::format("{} does not fit in the image", where));
        }
        d.sections.push_back(std::move(s));
    }
    if (d.sections.empty()) {
        throw std::runtime_error("the description lists no sections");
    }

    if (root.contains("natives")) {
        const json& natives = root.at("natives");
        if (!natives.is_object()) {
            throw std::runtime_error("\"natives\" must map program symbols to native names");
        }
        // A native is its name, placed after the one before it from native_base on, or
        // {"native": name, "address": a} at a fixed address.
        uint32_t address = d.native_base;
        // nlohmann::json objects keep keys sorted by default, so natives are visited in name
        // order, not in file order.
        for (const auto& [symbol, value] : natives.items()) {
            const std::string where = fmt::format("native {}", symbol);
            std::string name;
            if (value.is_object()) {
                name = string_member(value, "native", where);
                // A fixed address also restarts the chain, so later bare names follow on from it.
                address = modtool::address_member(value, "address", where);
            } else {
                name = string_value(value, where);
            }
            if (!is_identifier(name)) {
                throw std::runtime_error(fmt::format("{} must be a C identifier", where));
            }
            if (address % 4 != 0) {
                throw std::runtime_error(fmt::format("{} must lie on a word", where));
            }
            d.natives.push_back({symbol, name, address});
            // Example: native_base 0x8F200000 with a, then b fixed at 0x8F000060, then c gives
            // 0x8F200000, 0x8F000060 and 0x8F000064.
            address += 4;
        }
        std::vector<uint32_t> addresses;
        for (const ProgramDescription::Native& native : d.natives) {
            addresses.push_back(native.address);
        }
        // Sorting a copy and looking for equal neighbours catches any two natives at one address,
        // whether chained or fixed.
        std::sort(addresses.begin(), addresses.end());
        if (std::adjacent_find(addresses.begin(), addresses.end()) != addresses.end()) {
            throw std::runtime_error("two natives share an address");
        }
    }

    for (const json& entry : array_member(root, "images")) {
        ProgramDescription::Image image;
        image.name = identifier_member(entry, "name", "an image");
        if (entry.contains("bytes")) {
            const json& bytes = entry.at("bytes");
            if (!bytes.is_object()) {
                throw std::runtime_error(fmt::format("image {}: \"bytes\" must map offsets to values", image.name));
            }
            for (const auto& [offset_text, value] : bytes.items()) {
                const std::string where = fmt::format("image {} byte {}", image.name, offset_text);
                // Object keys are strings, so the offset text is wrapped in a json value and read
                // by the same number reader as the byte.
                uint32_t offset = number_value(json(offset_text), where);
                uint32_t byte = number_value(value, where);
                if (offset >= d.image_size || byte > 0xFF) {
                    throw std::runtime_error(fmt::format("{} lies outside the image or is not a byte", where));
                }
                image.bytes[offset] = static_cast<uint8_t>(byte);
            }
        }
        d.images.push_back(std::move(image));
    }
    // Without listed images, one image named after the program is written with no overrides.
    if (d.images.empty()) {
        d.images.push_back({d.name, {}});
    }

    for (const json& entry : array_member(root, "hashes")) {
        ProgramDescription::Hash hash;
        hash.name = identifier_member(entry, "name", "a hash");
        // Hash symbol and size are only read here; the builder checks that they name whole words
        // of a code section.
        hash.symbol = string_member(entry, "symbol", fmt::format("hash {}", hash.name));
        hash.size = modtool::address_member(entry, "size", fmt::format("hash {}", hash.name));
        d.hashes.push_back(std::move(hash));
    }
    return d;
}

} // namespace programtool
