/*
 * Reads a mod manifest from JSON bytes into a `ModManifest`, checking each field's presence and
 * type and naming the offending key or text in `error_param`. Small readers share one pattern:
 * look up a key, treat an absent optional key as success, and map a wrong type to the caller's
 * error code. The optional `config_schema` is read in two passes. The first pass parses every
 * option and adds it to the `Config`. The second attaches `hidden_from` and `disabled_from` rules,
 * which may name any option in the list. Parsing stops at the first error.
 */
#include "tivra/mods/mod_manifest.hpp"

#include "tivra/mods/number_conversion.hpp"

#include <tivra/config/json_file.hpp>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tivra::mods {

namespace {

using json = nlohmann::json;

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns a pointer into the object, or null when the key is absent.
const json* member(const json& object, const std::string& key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

ModOpenError read_dependencies(const json& manifest, const std::string& key, bool optional, ModManifest& out,
                               std::string& error_param) {
    // Required dependencies and optional dependencies are both appended to the same list, and only
    // the `optional` flag tells them apart.
    std::vector<std::string> texts;
    if (ModOpenError error = get_manifest_string_array(manifest, key, false, texts, error_param);
        error != ModOpenError::Good) {
        return error;
    }
    for (const std::string& text : texts) {
        std::optional<ModDependency> dependency = parse_dependency(text);
        if (!dependency) {
            error_param = text;
            return ModOpenError::InvalidDependencyString;
        }
        dependency->optional = optional;
        // `try_emplace` keeps the first index for a repeated id, e.g. "a", "b", "a" map "a" to 0
        // while the list holds three entries.
        out.dependencies_by_id.try_emplace(dependency->mod_id, out.dependencies.size());
        out.dependencies.push_back(std::move(*dependency));
    }
    return ModOpenError::Good;
}

ModOpenError read_native_libraries(const json& manifest, ModManifest& out, std::string& error_param) {
    const json* libraries = member(manifest, "native_libraries");
    if (libraries == nullptr) {
        return ModOpenError::Good;
    }
    // Must be an object that maps each library name to an array of export name strings.
    if (!libraries->is_object()) {
        error_param = "native_libraries";
        return ModOpenError::IncorrectManifestFieldType;
    }
    for (const auto& [name, value] : libraries->items()) {
        std::optional<std::vector<std::string>> exports = get_json_string_array(value);
        if (!exports) {
            error_param = "native_libraries";
            return ModOpenError::IncorrectManifestFieldType;
        }
        out.native_libraries.push_back({name, std::move(*exports)});
    }
    return ModOpenError::Good;
}

// Reads object[key] into `out` when the value has the type `is_type` accepts; an absent key
// leaves `out` alone unless it is required. The parameter of either failure is the key.
template <typename T>
ModOpenError read_member(const json& object, const std::string& key, bool required, T& out,
                         bool (json::*is_type)() const noexcept, ModOpenError missing, ModOpenError wrong_type,
                         std::string& error_param) {
    const json* value = member(object, key);
    if (value == nullptr) {
        if (required) {
            error_param = key;
            return missing;
        }
        return ModOpenError::Good;
    }
    if (!(value->*is_type)()) {
        error_param = key;
        return wrong_type;
    }
    // Only reached once the type check passed.
    out = value->get<T>();
    return ModOpenError::Good;
}

// Option readers: a missing required key is MissingConfigSchemaField, a wrong type
// IncorrectConfigSchemaType.
ModOpenError option_string(const json& option, const std::string& key, bool required, std::string& out,
                           std::string& error_param) {
    return read_member(option, key, required, out, &json::is_string, ModOpenError::MissingConfigSchemaField,
                       ModOpenError::IncorrectConfigSchemaType, error_param);
}

ModOpenError option_number(const json& option, const std::string& key, double& out, std::string& error_param) {
    // Numbers and booleans are never required; an absent key leaves the field at its prior value.
    return read_member(option, key, false, out, &json::is_number, ModOpenError::MissingConfigSchemaField,
                       ModOpenError::IncorrectConfigSchemaType, error_param);
}

ModOpenError option_bool(const json& option, const std::string& key, bool& out, std::string& error_param) {
    return read_member(option, key, false, out, &json::is_boolean, ModOpenError::MissingConfigSchemaField,
                       ModOpenError::IncorrectConfigSchemaType, error_param);
}

ModOpenError read_enum_option(const json& option, config::EnumOptionData& out, std::string& error_param) {
    if (const json* choices = member(option, "options")) {
        std::optional<std::vector<std::string>> strings = get_json_string_array(*choices);
        if (!strings) {
            error_param = "options";
            return ModOpenError::IncorrectConfigSchemaType;
        }
        // Values are numbered in list order, and each string is both key and display name; e.g.
        // ["Low", "High"] gives 0 and 1.
        for (std::string& choice : *strings) {
            if (out.options.find_by_key(choice) != out.options.end()) {
                error_param = "options";
                return ModOpenError::DuplicateEnumStrings;
            }
            const uint32_t value = uint32_t(out.options.size());
            out.options.push_back({value, choice, choice});
        }
    }
    if (member(option, "default") == nullptr) {
        return ModOpenError::Good;
    }
    std::string default_key;
    if (ModOpenError error = option_string(option, "default", false, default_key, error_param);
        error != ModOpenError::Good) {
        return error;
    }
    // Without an "options" array the list is empty, so any default fails here.
    auto choice = out.options.find_by_key(default_key);
    if (choice == out.options.end()) {
        error_param = "default";
        return ModOpenError::InvalidConfigSchemaDefault;
    }
    out.default_value = choice->value;
    return ModOpenError::Good;
}

ModOpenError read_number_option(const json& option, config::NumberOptionData& out, std::string& error_param) {
    double precision = 0.0;
    // Each absent key leaves its field unchanged, and precision stays 0.
    for (auto [key, field] : {std::pair{"min", &out.min}, {"max", &out.max}, {"step", &out.step}, {"precision", &precision}}) {
        if (ModOpenError error = option_number(option, key, *field, error_param); error != ModOpenError::Good) {
            return error;
        }
    }
    // Precision is read as a double like the other fields and only then truncated to an integer.
    out.precision = truncate_to_int32(precision);
    if (ModOpenError error = option_bool(option, "percent", out.percent, error_param); error != ModOpenError::Good) {
        return error;
    }
    return option_number(option, "default", out.default_value, error_param);
}

// The values of "matches" for the source option, or an empty list when they give none.
std::vector<config::ConfigValue> match_values(const json& matches, const config::ConfigOption& source) {
    std::vector<config::ConfigValue> values;
    if (source.type == config::ConfigOptionType::Bool && matches.is_boolean()) {
        // Bool sources need a boolean and enum sources need an array; any other pairing gives an
        // empty list.
        values.emplace_back(matches.get<bool>());
    } else if (source.type == config::ConfigOptionType::Enum && matches.is_array()) {
        const config::EnumOptionValues& choices = std::get<config::EnumOptionData>(source.details).options;
        for (const json& key : matches) {
            auto choice = key.is_string() ? choices.find_by_key(key.get_ref<const std::string&>()) : choices.end();
            if (choice == choices.end()) {
                // Stops at the first unknown key and keeps the values before it, e.g. ["A", "zzz",
                // "B"] yields only A's value.
                break;
            }
            values.emplace_back(choice->value);
        }
    }
    return values;
}

} // namespace

bool is_valid_mod_id(std::string_view id) {
    // The first character must be a letter or an underscore and the rest letters, digits or
    // underscores, so "_mod2" passes and "2mod" fails.
    if (id.empty() || !(is_ascii_letter(id[0]) || id[0] == '_')) {
        return false;
    }
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

std::optional<ModDependency> parse_dependency(std::string_view text) {
    const size_t colon = text.find(':');
    // Without a colon, substr takes the whole text as the id.
    std::string_view id = text.substr(0, colon);
    if (id != "*" && id != "." && !is_valid_mod_id(id)) {
        return std::nullopt;
    }
    // With no version given, the dependency requires 0.0.0.
    ModDependency dependency{std::string(id), Version{0, 0, 0, {}}, false};
    if (colon != std::string_view::npos && !Version::from_string(text.substr(colon + 1), dependency.version)) {
        return std::nullopt;
    }
    return dependency;
}

std::optional<std::vector<std::string>> get_json_string_array(const json& value) {
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> strings;
    strings.reserve(value.size());
    for (const json& element : value) {
        if (!element.is_string()) {
            // A single non-string element rejects the whole array.
            return std::nullopt;
        }
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

ModOpenError get_manifest_string(const json& object, const std::string& key, bool required, std::string& out,
                                 const std::string& default_value, std::string& error_param) {
    // The default is written first, so an absent optional key and a wrongly typed key both leave
    // the default in `out`.
    out = default_value;
    return read_member(object, key, required, out, &json::is_string, ModOpenError::MissingManifestField,
                       ModOpenError::IncorrectManifestFieldType, error_param);
}

ModOpenError get_manifest_bool(const json& object, const std::string& key, bool required, bool& out,
                               bool default_value, std::string& error_param) {
    out = default_value;
    return read_member(object, key, required, out, &json::is_boolean, ModOpenError::MissingManifestField,
                       ModOpenError::IncorrectManifestFieldType, error_param);
}

ModOpenError get_manifest_string_array(const json& object, const std::string& key, bool required,
                                       std::vector<std::string>& out, std::string& error_param) {
    const json* value = member(object, key);
    if (value == nullptr) {
        if (required) {
            error_param = key;
            return ModOpenError::MissingManifestField;
        }
        return ModOpenError::Good;
    }
    std::optional<std::vector<std::string>> strings = get_json_string_array(*value);
    if (!strings) {
        error_param = key;
        return ModOpenError::IncorrectManifestFieldType;
    }
    out = std::move(*strings);
    return ModOpenError::Good;
}

ModOpenError get_manifest_version(const json& object, const std::string& key, Version& out,
                                  ModOpenError invalid_code, std::string& error_param) {
    std::string text;
    if (ModOpenError error = get_manifest_string(object, key, true, text, {}, error_param);
        error != ModOpenError::Good) {
        return error;
    }
    if (!Version::from_string(text, out)) {
        // The version text itself becomes the error parameter, and the caller chooses the error
        // code.
        error_param = text;
        return invalid_code;
    }
    return ModOpenError::Good;
}

const std::map<std::string, config::ConfigOptionType, std::less<>>& config_option_type_names() {
    // The names are matched case-sensitively; the transparent comparator lets lookups avoid
    // building a string.
    static const std::map<std::string, config::ConfigOptionType, std::less<>> names{
        {"Enum", config::ConfigOptionType::Enum},
        {"Number", config::ConfigOptionType::Number},
        {"String", config::ConfigOptionType::String},
        {"Bool", config::ConfigOptionType::Bool},
    };
    return names;
}

ModOpenError parse_config_option(const json& option, config::Config* config, std::string& error_param) {
    if (!option.is_object()) {
        // A non-object option is reported as a missing "id".
        error_param = "id";
        return ModOpenError::MissingConfigSchemaField;
    }
    config::ConfigOption out;
    std::string type_name;
    for (auto [key, field, required] : {std::tuple{"id", &out.id, true}, {"name", &out.name, true},
                                        {"description", &out.description, false}, {"type", &type_name, true}}) {
        if (ModOpenError error = option_string(option, key, required, *field, error_param);
            error != ModOpenError::Good) {
            return error;
        }
    }
    auto type = config_option_type_names().find(type_name);
    if (type == config_option_type_names().end()) {
        error_param = "type";
        return ModOpenError::IncorrectConfigSchemaType;
    }
    out.type = type->second;
    ModOpenError error = ModOpenError::Good;
    switch (out.type) {
    case config::ConfigOptionType::Enum:
        error = read_enum_option(option, out.details.emplace<config::EnumOptionData>(), error_param);
        break;
    case config::ConfigOptionType::Number:
        error = read_number_option(option, out.details.emplace<config::NumberOptionData>(), error_param);
        break;
    case config::ConfigOptionType::String:
        error = option_string(option, "default", false, out.details.emplace<std::string>(), error_param);
        break;
    case config::ConfigOptionType::Bool:
        error = option_bool(option, "default", out.details.emplace<bool>(false), error_param);
        break;
    }
    // With a null config the option is only validated.
    if (error == ModOpenError::Good && config != nullptr) {
        config->add_option(out);
    }
    return error;
}

ModOpenError parse_option_dependencies(const json& option, config::Config& config) {
    // Called only after every option passed `parse_config_option`, which requires a string "id".
    const std::string& option_id = option["id"].get_ref<const std::string&>();
    const config::ConfigSchema& schema = config.get_config_schema();
    // Checks "disabled_from" first and then "hidden_from"; each needs an object with a string "id"
    // naming a known option and a "matches" value.
    for (bool hide : {false, true}) {
        const json* dependency = member(option, hide ? "hidden_from" : "disabled_from");
        if (dependency == nullptr) {
            continue;
        }
        // Only the code is returned; the caller sets `error_param`.
        const ModOpenError failure =
            hide ? ModOpenError::InvalidHiddenOptionDependency : ModOpenError::InvalidDisableOptionDependency;
        if (!dependency->is_object()) {
            return failure;
        }
        const json* source_id = member(*dependency, "id");
        const json* matches = member(*dependency, "matches");
        if (source_id == nullptr || !source_id->is_string() || matches == nullptr) {
            return failure;
        }
        auto source = schema.option_indices.find(source_id->get_ref<const std::string&>());
        if (source == schema.option_indices.end()) {
            return failure;
        }
        std::vector<config::ConfigValue> values = match_values(*matches, schema.options[source->second]);
        if (values.empty()) {
            return failure;
        }
        if (hide) {
            config.add_option_hide_dependency(option_id, source_id->get_ref<const std::string&>(), values);
        } else {
            config.add_option_disable_dependency(option_id, source_id->get_ref<const std::string&>(), values);
        }
    }
    return ModOpenError::Good;
}

ModOpenError ModManifest::parse(std::span<const uint8_t> bytes, std::string& error_param, config::Config* config) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The nesting depth is checked on the raw text before the JSON parser runs.
    if (!config::json_depth_within(text)) {
        return ModOpenError::FailedToParseManifest;
    }
    // Parses without exceptions; invalid JSON comes back as a discarded value.
    json manifest = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (manifest.is_discarded()) {
        return ModOpenError::FailedToParseManifest;
    }
    if (!manifest.is_object()) {
        return ModOpenError::InvalidManifestSchema;
    }

    std::string game_id;
    ModOpenError error = get_manifest_string(manifest, "game_id", true, game_id, {}, error_param);
    if (error != ModOpenError::Good) {
        return error;
    }
    // The single game id becomes a one-element list.
    mod_game_ids = {game_id};
    for (auto [key, field, required] :
         {std::tuple{"id", &id, true}, {"display_name", &display_name, true}, {"description", &description, false},
          {"short_description", &short_description, false}}) {
        if (error = get_manifest_string(manifest, key, required, *field, {}, error_param); error != ModOpenError::Good) {
            return error;
        }
    }
    // The chain stops at the first failure; version, authors and minimum_tivra_version are
    // required, and enabled_by_default defaults to true and custom_gamemode to false.
    if ((error = get_manifest_version(manifest, "version", version, ModOpenError::InvalidVersionString, error_param)) !=
            ModOpenError::Good ||
        (error = get_manifest_string_array(manifest, "authors", true, authors, error_param)) != ModOpenError::Good ||
        (error = get_manifest_version(manifest, "minimum_tivra_version", minimum_version,
                                      ModOpenError::InvalidMinimumTivraVersionString, error_param)) !=
            ModOpenError::Good ||
        (error = get_manifest_bool(manifest, "enabled_by_default", false, enabled_by_default, true, error_param)) !=
            ModOpenError::Good ||
        (error = get_manifest_bool(manifest, "custom_gamemode", false, custom_gamemode, false, error_param)) !=
            ModOpenError::Good ||
        (error = read_dependencies(manifest, "dependencies", false, *this, error_param)) != ModOpenError::Good ||
        (error = read_dependencies(manifest, "optional_dependencies", true, *this, error_param)) !=
            ModOpenError::Good ||
        (error = read_native_libraries(manifest, *this, error_param)) != ModOpenError::Good) {
        return error;
    }

    const json* schema = member(manifest, "config_schema");
    if (schema == nullptr) {
        return ModOpenError::Good;
    }
    if (!schema->is_object()) {
        error_param = "config_schema";
        return ModOpenError::IncorrectManifestFieldType;
    }
    const json* option_list = member(*schema, "options");
    // A schema object must have an "options" array.
    if (option_list == nullptr) {
        error_param = "options";
        return ModOpenError::MissingConfigSchemaField;
    }
    if (!option_list->is_array()) {
        error_param = "options";
        return ModOpenError::IncorrectManifestFieldType;
    }
    // All options are added before any dependency is read, so a rule may name an option that comes
    // later in the list.
    for (const json& option : *option_list) {
        if (error = parse_config_option(option, config, error_param);
            error != ModOpenError::Good) {
            return error;
        }
    }
    // Dependency rules need a config to record into, so without one they are not read.
    if (config == nullptr) {
        return ModOpenError::Good;
    }
    for (const json& option : *option_list) {
        if (error = parse_option_dependencies(option, *config); error != ModOpenError::Good) {
            error_param = error == ModOpenError::InvalidHiddenOptionDependency ? "hidden_from" : "disabled_from";
            return error;
        }
    }
    return ModOpenError::Good;
}

} // namespace tivra::mods
