/*
 * Readers for JSON fields that throw std::runtime_error naming the place and key. member checks
 * that the value is an object holding the key; string_member and address_member build on it, and
 * address_member passes the key into number_value's message.
 */
#include "json_fields.hpp"

#include <stdexcept>

#include <fmt/format.h>

namespace modtool {

using nlohmann::json;

const json& member(const json& object, const char* key, const std::string& where) {
    if (!object.is_object() || !object.contains(key)) {
        throw std::runtime_error(fmt::format("{} needs \"{}\"", where, key));
    }
    return object.at(key);
}

std::string string_member(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    if (!value.is_string()) {
        throw std::runtime_error(fmt::format("{}: \"{}\" must be a string", where, key));
    }
    return value.get<std::string>();
}

uint32_t number_value(const json& value, const std::string& what) {
    // A JSON number is taken only when unsigned and within 32 bits, so negative and fractional
    // numbers fall through to the error.
    if (value.is_number_unsigned() && value.get<uint64_t>() <= UINT32_MAX) {
        return static_cast<uint32_t>(value.get<uint64_t>());
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        size_t used = 0;
        try {
            // Base 0 takes "0x" as hex, a leading 0 as octal and else decimal; all text must be
            // used, so "12abc" is refused and "0x80001000" gives 0x80001000.
            unsigned long long parsed = std::stoull(text, &used, 0);
            if (used == text.size() && parsed <= UINT32_MAX) {
                return static_cast<uint32_t>(parsed);
            }
        } catch (const std::exception&) {
        }
    }
    throw std::runtime_error(fmt::format("{} must be a 32-bit address or size", what));
}

uint32_t address_member(const json& object, const char* key, const std::string& where) {
    return number_value(member(object, key, where), fmt::format("{}: \"{}\"", where, key));
}

const json& array_member(const json& root, const char* key) {
    // Static so the returned reference stays valid after the call returns.
    static const json empty = json::array();
    if (!root.contains(key)) {
        return empty;
    }
    if (!root.at(key).is_array()) {
        throw std::runtime_error(fmt::format("\"{}\" must be an array", key));
    }
    return root.at(key);
}

} // namespace modtool
