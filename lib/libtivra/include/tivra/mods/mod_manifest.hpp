// "mod.json": the record a mod describes itself with, its dependency strings and the
// options of its configuration schema.
#pragma once

#include "tivra/config/config.hpp"
#include "tivra/mods/mod_errors.hpp"
#include "tivra/mods/mod_file_handle.hpp"
#include "tivra/version.hpp"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tivra::mods {

struct ModDependency {
    std::string mod_id;
    Version version; // the lowest acceptable version
    bool optional = false;
};

struct NativeLibraryManifest {
    std::string name; // without folder or extension
    std::vector<std::string> exports;
};

struct ModManifest {
    std::filesystem::path mod_root_path; // empty for a mod opened from memory
    std::vector<std::string> mod_game_ids;
    std::string id;
    std::string display_name;
    std::string description;
    std::string short_description;
    std::vector<std::string> authors;
    std::vector<ModDependency> dependencies; // required ones first, then optional ones
    std::unordered_map<std::string, size_t> dependencies_by_id; // first declaration wins
    Version minimum_version;
    Version version;
    bool enabled_by_default = false;
    bool custom_gamemode = false;
    std::vector<NativeLibraryManifest> native_libraries;
    std::unique_ptr<ModFileHandle> file_handle;

    // Fills this manifest from the bytes of "mod.json", stopping at the first problem. With
    // no configuration the options are validated but not stored, and their dependencies
    // are not looked at. On failure the manifest and configuration are partly filled.
    ModOpenError parse(std::span<const uint8_t> bytes, std::string& error_param, config::Config* config);
};

// Whether the text is a mod id: an ASCII letter or "_", then letters, digits and "_".
bool is_valid_mod_id(std::string_view id);

// "id" or "id:version"; the id may also be "*" or ".". Without a version any version
// (0.0.0) satisfies it. Nothing when malformed.
std::optional<ModDependency> parse_dependency(std::string_view text);

// Present only when the value is an array whose elements are all strings.
std::optional<std::vector<std::string>> get_json_string_array(const nlohmann::json& value);

// Readers of one manifest key; on failure the error parameter is the key.
ModOpenError get_manifest_string(const nlohmann::json& object, const std::string& key, bool required,
                                 std::string& out, const std::string& default_value, std::string& error_param);
ModOpenError get_manifest_bool(const nlohmann::json& object, const std::string& key, bool required, bool& out,
                               bool default_value, std::string& error_param);
ModOpenError get_manifest_string_array(const nlohmann::json& object, const std::string& key, bool required,
                                       std::vector<std::string>& out, std::string& error_param);
// Always required; a text that is not a version gives `invalid_code` with the text as parameter.
ModOpenError get_manifest_version(const nlohmann::json& object, const std::string& key, Version& out,
                                  ModOpenError invalid_code, std::string& error_param);

// Reads one option object and, with a configuration, adds the option to it.
ModOpenError parse_config_option(const nlohmann::json& option, config::Config* config, std::string& error_param);
// Resolves "disabled_from" and then "hidden_from" of one option against the options of the
// configuration; gives InvalidDisableOptionDependency or InvalidHiddenOptionDependency.
ModOpenError parse_option_dependencies(const nlohmann::json& option, config::Config& config);

// Option type names as "type" spells them.
const std::map<std::string, config::ConfigOptionType, std::less<>>& config_option_type_names();

} // namespace tivra::mods
