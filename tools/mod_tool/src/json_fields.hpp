// Reading the fields of the build tools' JSON descriptions, with errors that say where.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace modtool {

// Each throws std::runtime_error naming `where` and the key when the field is missing or
// of the wrong kind.
const nlohmann::json& member(const nlohmann::json& object, const char* key, const std::string& where);
std::string string_member(const nlohmann::json& object, const char* key, const std::string& where);
// A 32-bit number: a JSON number or a string in C notation ("0x80001000").
uint32_t number_value(const nlohmann::json& value, const std::string& what);
uint32_t address_member(const nlohmann::json& object, const char* key, const std::string& where);
// An empty array when the key is absent.
const nlohmann::json& array_member(const nlohmann::json& root, const char* key);

} // namespace modtool
