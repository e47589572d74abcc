/*
 * Loads and saves the controls JSON file that holds every binding profile and every known
 * controller. load_controls first registers the built-in profiles, then reads the file or, failing
 * that, its backup. A document without a version fills the built-in keyboard and controller
 * profiles from top-level "keyboard" and "controller" objects. A versioned one registers each
 * entry of "profiles", then links each "controllers" entry to a profile by key. Any input whose
 * stored bindings are missing or malformed takes the device default, and save_controls writes
 * everything back in the versioned layout.
 */
#include "tivrainput/controls_file.h"

#include "platform/safe_file.h"
#include "tivrainput/default_mappings.h"

#include <tivra/config/json_file.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <nlohmann/json.hpp>

namespace tivrainput {
namespace {

using json = nlohmann::json;

constexpr int controls_version = 3;

bool parse_file(const std::filesystem::path& path, json& out) {
    const std::optional<std::string> content = platform::read_whole_file(path);
    return content && tivra::config::parse_json(*content, out);
}

std::optional<uint32_t> read_input_type(const json& value) {
    // nlohmann also reports an unsigned number as an integer, so the unsigned case is tested
    // first. A negative value, a value above the uint32_t range or a non-number gives nothing, and
    // a float is truncated, so 3.9 reads as 3.
    if (value.is_number_unsigned()) {
        uint64_t number = value.get<uint64_t>();
        if (number <= std::numeric_limits<uint32_t>::max()) {
            return static_cast<uint32_t>(number);
        }
    } else if (value.is_number_integer()) {
        int64_t number = value.get<int64_t>();
        if (number >= 0 && number <= std::numeric_limits<uint32_t>::max()) {
            return static_cast<uint32_t>(number);
        }
    } else if (value.is_number_float()) {
        double number = std::trunc(value.get<double>());
        if (number >= 0.0 && number <= std::numeric_limits<uint32_t>::max()) {
            return static_cast<uint32_t>(number);
        }
    }
    return std::nullopt;
}

std::optional<int32_t> read_input_id(const json& value) {
    // Booleans read as 1 and 0. Unsigned values are tested before signed ones because nlohmann
    // counts them as integers too. Floats are truncated toward zero, so -2.7 reads as -2, and
    // anything outside the int32_t range gives nothing.
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (!value.is_number()) {
        return std::nullopt;
    }
    double number = value.is_number_float() ? std::trunc(value.get<double>()) : 0.0;
    if (value.is_number_unsigned()) {
        uint64_t whole = value.get<uint64_t>();
        return whole <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                   ? std::optional<int32_t>(static_cast<int32_t>(whole))
                   : std::nullopt;
    }
    if (value.is_number_integer()) {
        number = static_cast<double>(value.get<int64_t>());
    }
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(number);
}

std::optional<InputField> read_binding(const json& value) {
    // Both members must be present, and a failure to convert either one drops the whole binding.
    if (!value.is_object() || !value.contains("input_type") || !value.contains("input_id")) {
        return std::nullopt;
    }
    std::optional<uint32_t> type = read_input_type(value["input_type"]);
    std::optional<int32_t> id = read_input_id(value["input_id"]);
    if (!type || !id) {
        return std::nullopt;
    }
    return InputField{*type, *id};
}

// The stored bindings of one input, or nothing when the member is missing or malformed.
std::optional<std::vector<InputField>> read_input_bindings(const json& mappings, GameInput input) {
    if (!mappings.is_object()) {
        return std::nullopt;
    }
    auto member = mappings.find(get_input_enum_name(input));
    if (member == mappings.end() || !member->is_array()) {
        return std::nullopt;
    }
    std::vector<InputField> bindings;
    // At most two slots are read and any later elements are ignored; one malformed slot among them
    // discards the whole input. An empty array gives an empty list, which writes nothing and
    // leaves that input's bindings as they were.
    for (size_t slot = 0; slot < member->size() && slot < 2; slot++) {
        std::optional<InputField> binding = read_binding((*member)[slot]);
        if (!binding) {
            return std::nullopt;
        }
        bindings.push_back(*binding);
    }
    return bindings;
}

std::string string_member(const json& object, const char* name) {
    auto member = object.find(name);
    // A missing or non-string member reads as empty, which load_profile_entry treats as a reason
    // to skip the entry.
    return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

// Registers and fills one stored profile; the index, or -1 when the entry is skipped.
int32_t load_profile_entry(const json& entry) {
    if (!entry.is_object()) {
        return -1;
    }
    std::string key = string_member(entry, "key");
    std::string name = string_member(entry, "name");
    auto device_member = entry.find("device");
    // device only has to be present, because from_json turns anything but the string "Keyboard"
    // into Controller.
    if (key.empty() || name.empty() || device_member == entry.end()) {
        return -1;
    }
    InputDevice device = device_member->get<InputDevice>();
    auto custom_member = entry.find("custom");
    bool custom = custom_member != entry.end() && custom_member->is_boolean() && custom_member->get<bool>();
    int32_t profile = add_profile(key, name, device, custom);
    // Defaults are used here only when the entry has no "mappings" member. A malformed member
    // still loads input by input, with each bad input falling back to its default.
    if (!load_profile_mappings(entry, profile, device, "mappings")) {
        reset_profile_to_defaults(profile, device);
    }
    return profile;
}

void load_controller_entry(const json& entry) {
    if (!entry.is_object()) {
        return;
    }
    auto guid_member = entry.find("guid");
    auto profile_member = entry.find("profile");
    if (guid_member == entry.end() || !guid_member->is_object() || profile_member == entry.end() ||
        !profile_member->is_string()) {
        return;
    }
    // Only profiles already registered are found, so controller entries must be loaded after the
    // profile list.
    int32_t profile = find_profile(profile_member->get<std::string>());
    if (profile < 0) {
        return;
    }
    try {
        // from_json uses at(), which throws on a missing member or a wrong type. The hash is
        // rebuilt from the four numbers rather than read from the file.
        add_controller(guid_member->get<ControllerGuid>(), profile);
    } catch (const json::exception&) {
        // A malformed identity skips the entry.
    }
}

void report_problem(const std::filesystem::path& path, const char* problem) {
    std::fprintf(stderr, "Controls file \"%s\" %s.\n", path.string().c_str(), problem);
}

} // namespace

void to_json(json& out, const InputField& field) {
    out = json{{"input_type", field.input_type}, {"input_id", field.input_id}};
}

void to_json(json& out, InputDevice device) {
    // Any device other than Keyboard, COUNT included, is written as "Controller".
    out = device == InputDevice::Keyboard ? "Keyboard" : "Controller";
}

void from_json(const json& in, InputDevice& device) {
    device = in.is_string() && in.get<std::string>() == "Keyboard" ? InputDevice::Keyboard : InputDevice::Controller;
}

void to_json(json& out, const ControllerGuid& guid) {
    out = json{{"serial", guid.serial},   {"vendor", guid.vendor}, {"product", guid.product},
               {"version", guid.version}, {"crc16", guid.crc16}};
}

void from_json(const json& in, ControllerGuid& guid) {
    guid.serial = in.at("serial").get<std::string>();
    guid.vendor = in.at("vendor").get<uint32_t>();
    guid.product = in.at("product").get<uint32_t>();
    guid.version = in.at("version").get<uint32_t>();
    guid.crc16 = in.at("crc16").get<uint32_t>();
    guid.hash = controller_guid_hash(guid.vendor, guid.product, guid.version, guid.crc16);
}

bool read_json_file(const std::filesystem::path& path, json& out) {
    // The backup is tried when the main file is missing, unreadable or not valid JSON.
    return parse_file(path, out) || parse_file(platform::backup_file_path(path), out);
}

bool write_json_file(const std::filesystem::path& path, const json& document) {
    // Invalid UTF-8 (a controller serial, say) is replaced rather than failing the save.
    std::string error;
    // The output is indented by four spaces, and non-ASCII characters are kept as they are.
    if (!platform::write_file_with_backup(path, document.dump(4, ' ', false, json::error_handler_t::replace), &error)) {
        std::fprintf(stderr, "Failed to save %s: %s\n", path.string().c_str(), error.c_str());
        return false;
    }
    return true;
}

bool load_profile_mappings(const json& document, int32_t profile, InputDevice device, const std::string& member) {
    // Returns false only when the document is not an object or lacks the member; after that, every
    // input is written, either from the file or from the defaults. Reading defaults through
    // get_default_mapping also freezes them, so set_default_mapping must run before the first
    // load.
    if (!document.is_object()) {
        return false;
    }
    auto mappings = document.find(member);
    if (mappings == document.end()) {
        return false;
    }
    for (size_t index = 0; index < num_game_inputs; index++) {
        auto input = static_cast<GameInput>(index);
        std::optional<std::vector<InputField>> stored = read_input_bindings(*mappings, input);
        const std::vector<InputField>& bindings = stored ? *stored : get_default_mapping(device, input);
        for (size_t slot = 0; slot < bindings.size() && slot < 2; slot++) {
            set_profile_binding(profile, input, static_cast<int>(slot), bindings[slot]);
        }
    }
    return true;
}

void save_input_mappings(json& mappings, int32_t profile, GameInput input) {
    // Both slots are always written, empty ones included, so each input reads back as a
    // two-element array.
    mappings[get_input_enum_name(input)] =
        json::array({get_profile_binding(profile, input, 0), get_profile_binding(profile, input, 1)});
}

bool save_controls(const std::filesystem::path& path) {
    json profiles = json::array();
    for (int32_t profile = 0; profile < get_profile_count(); profile++) {
        json mappings = json::object();
        for (size_t input = 0; input < num_game_inputs; input++) {
            save_input_mappings(mappings, profile, static_cast<GameInput>(input));
        }
        profiles.push_back(json{{"key", get_profile_key(profile)},
                                {"name", get_profile_name(profile)},
                                {"device", get_profile_device(profile)},
                                {"custom", is_profile_custom(profile)},
                                {"mappings", std::move(mappings)}});
    }
    json controllers = json::array();
    for (int32_t index = 0; index < get_controller_count(); index++) {
        // A controller is stored with its profile's key rather than its index, and
        // load_controller_entry resolves that key back to an index.
        controllers.push_back(json{{"guid", get_controller_guid(index)},
                                   {"profile", get_profile_key(get_controller_entry_profile(index))}});
    }
    json document{{"version", controls_version}, {"profiles", std::move(profiles)}, {"controllers", std::move(controllers)}};
    return write_json_file(path, document);
}

bool load_controls(const std::filesystem::path& path) {
    // The built-in profiles are registered first, so their indices exist before the file is read
    // and before finish uses them.
    register_default_profiles();
    const int32_t keyboard_sp = get_default_keyboard_profile();
    const int32_t controller_sp = get_default_controller_profile();
    std::set<int32_t> loaded;
    // Built-in profiles the file did not fill take the defaults, so that a later save
    // never writes them back unbound.
    auto finish = [&](bool result) {
        if (!loaded.contains(keyboard_sp)) {
            reset_profile_to_defaults(keyboard_sp, InputDevice::Keyboard);
        }
        if (!loaded.contains(controller_sp)) {
            reset_profile_to_defaults(controller_sp, InputDevice::Controller);
        }
        return result;
    };

    json document;
    if (!read_json_file(path, document)) {
        report_problem(path, "cannot be read; using the default controls");
        return finish(false);
    }
    // A non-object document, or one without "version", is read in the older layout. That path
    // returns true even when neither member is found, leaving both built-ins at their defaults.
    if (!document.is_object() || !document.contains("version")) {
        if (load_profile_mappings(document, keyboard_sp, InputDevice::Keyboard, "keyboard")) {
            loaded.insert(keyboard_sp);
        }
        if (load_profile_mappings(document, controller_sp, InputDevice::Controller, "controller")) {
            loaded.insert(controller_sp);
        }
        return finish(true);
    }

    auto profiles = document.find("profiles");
    if (profiles == document.end() || !profiles->is_array()) {
        report_problem(path, "has no profile list; using the default controls");
        return finish(false);
    }
    // Only entries that register a profile are marked as loaded.
    for (const json& entry : *profiles) {
        int32_t profile = load_profile_entry(entry);
        if (profile >= 0) {
            loaded.insert(profile);
        }
    }

    auto controllers = document.find("controllers");
    // A missing controller list returns false, although the profiles loaded above stay registered.
    if (controllers == document.end() || !controllers->is_array()) {
        report_problem(path, "has no controller list; known controllers were not restored");
        return finish(false);
    }
    for (const json& entry : *controllers) {
        load_controller_entry(entry);
    }
    return finish(true);
}

} // namespace tivrainput
