/*
 * Turns the JSON text of a mod description into a ModDescription, list by list. Each entry gets a
 * location string such as "imports[0]" or "hooks[2]", which the field readers put into their error
 * messages. The first bad entry ends parsing with a std::runtime_error. A list missing from the
 * object reads as empty, as the tests show with descriptions that leave out most keys.
 */
#include "mod_description.hpp"

#include "json_fields.hpp"

#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace modtool {

namespace {

using nlohmann::json;

// An absent key or a non-boolean value reads as false, so "return": 1 leaves the flag unset rather
// than failing.
bool flag_member(const json& object, const char* key) {
    return object.contains(key) && object.at(key).is_boolean() && object.at(key).get<bool>();
}

// Rejects the whole list on its first non-string item, naming the list but not the item's
// position.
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

// Shared by hooks and replacements: both carry function, vrom and vram. Only the name of their
// boolean flag differs, "return" or "force", and either one is stored in Patch::flag.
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
    // With exceptions turned off, malformed text yields a discarded value instead of throwing, so
    // bad syntax and a non-object root such as "[1, 2]" reach the same error.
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
    // Reset so that each list numbers its entries from zero in error messages.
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
