#include "mod_description.hpp"

#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace modtool {

namespace {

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

// Addresses may be JSON numbers or strings in C notation ("0x80001000").
uint32_t address_member(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    if (value.is_number_unsigned() && value.get<uint64_t>() <= UINT32_MAX) {
        return static_cast<uint32_t>(value.get<uint64_t>());
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        size_t used = 0;
        try {
            unsigned long long parsed = std::stoull(text, &used, 0);
            if (used == text.size() && parsed <= UINT32_MAX) {
                return static_cast<uint32_t>(parsed);
            }
        } catch (const std::exception&) {
        }
    }
    throw std::runtime_error(fmt::format("{}: \"{}\" must be a 32-bit address", where, key));
}

bool flag_member(const json& object, const char* key) {
    return object.contains(key) && object.at(key).is_boolean() && object.at(key).get<bool>();
}

const json& array_member(const json& root, const char* key) {
    static const json empty = json::array();
    if (!root.contains(key)) {
        return empty;
    }
    if (!root.at(key).is_array()) {
        throw std::runtime_error(fmt::format("\"{}\" must be an array", key));
    }
    return root.at(key);
}

std::vector<std::string> string_list(const json& root, const char* key) {
    std::vector<std::string> out;
    for (const json& item : array_member(root, key)) {
        if (!item.is_string()) {
            throw std::runtime_error(fmt::format("\"{}\" must hold strings", key));
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::vector<ModDescription::Patch> patches(const json& root, const char* key, const char* flag_key) {
    std::vector<ModDescription::Patch> out;
    size_t index = 0;
    for (const json& item : array_member(root, key)) {
        std::string where = fmt::format("{}[{}]", key, index++);
        out.push_back({string_member(item, "function", where), address_member(item, "vrom", where),
                       address_member(item, "vram", where), flag_member(item, flag_key)});
    }
    return out;
}

} // namespace

ModDescription parse_mod_description(const std::string& json_text) {
    json root = json::parse(json_text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        throw std::runtime_error("the mod description is not a JSON object");
    }
    ModDescription d;
    d.dependencies = string_list(root, "dependencies");
    d.events = string_list(root, "events");
    d.exports = string_list(root, "exports");
    size_t index = 0;
    for (const json& item : array_member(root, "imports")) {
        std::string where = fmt::format("imports[{}]", index++);
        d.imports.push_back({string_member(item, "name", where), string_member(item, "dependency", where)});
    }
    index = 0;
    for (const json& item : array_member(root, "dependency_events")) {
        std::string where = fmt::format("dependency_events[{}]", index++);
        d.dependency_events.push_back({string_member(item, "name", where), string_member(item, "dependency", where)});
    }
    index = 0;
    for (const json& item : array_member(root, "callbacks")) {
        std::string where = fmt::format("callbacks[{}]", index++);
        d.callbacks.push_back({string_member(item, "function", where), string_member(item, "dependency", where),
                               string_member(item, "event", where)});
    }
    d.hooks = patches(root, "hooks", "return");
    d.replacements = patches(root, "replacements", "force");
    index = 0;
    for (const json& item : array_member(root, "base_sections")) {
        std::string where = fmt::format("base_sections[{}]", index++);
        d.base_sections.push_back(
            {address_member(item, "vrom", where), address_member(item, "vram", where), address_member(item, "size", where)});
    }
    return d;
}

} // namespace modtool
