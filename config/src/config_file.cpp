/*
 * Converts a set's values to and from JSON and moves them through its option file. Loading reads
 * the file or its backup, optionally validates the whole document, and converts each option's
 * member with a registered parser or the type's rule. A member that fails conversion falls back to
 * the option's default with a message. Saving first commits pending edits, then writes the current
 * values. A mod configuration wraps its values in a "storage" member beside its id and versions.
 */
#include "tivra/config/config.hpp"

#include "tivra/config/json_file.hpp"

#include <platform/safe_file.h>
#include <sorvane/error.hpp>
#include <tivra/version.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <nlohmann/json.hpp>

namespace tivra::config {

namespace {

// A precision-0 number is stored as a signed 32-bit integer, truncated toward zero and
// held to that range; NaN becomes 0.
std::int32_t to_stored_integer(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // For example, 2.9 stores 2, -2.9 stores -2 and 3e10 stores 2147483647. The bounds compare
    // exactly as doubles.
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

bool holds_type_of(const ConfigValue& value, ConfigOptionType type) {
    // The type enumerators 1 to 4 equal the variant indices of uint32_t, double, string and bool,
    // so Number (2) matches a double; an empty value (index 0) matches no type.
    return value.index() == static_cast<std::size_t>(type);
}

} // namespace

void Config::add_option_json_parser(const std::string& id, OptionJsonParser parser) {
    json_parsers_[id] = std::move(parser);
}

void Config::add_option_json_serializer(const std::string& id, OptionJsonSerializer serializer) {
    json_serializers_[id] = std::move(serializer);
}

void Config::set_load_callback(FileCallback callback) {
    load_callback_ = std::move(callback);
}

void Config::set_save_callback(FileCallback callback) {
    save_callback_ = std::move(callback);
}

std::optional<std::filesystem::path> Config::get_file_path() const {
    // The id may come from a mod's manifest: it must not lead outside the folder.
    const std::string_view name(file_name_);
    // The 5 is the length of ".json", and only the part before it is checked. An empty file name,
    // such as a mod configuration has before set_id, yields nothing.
    if (!name.ends_with(".json") || !platform::is_plain_file_name(name.substr(0, name.size() - 5))) {
        return std::nullopt;
    }
    return get_config_folder(is_mod_config_) / file_name_;
}

std::optional<ConfigValue> Config::converted_member(const nlohmann::json& member, const ConfigOption& option) const {
    // A registered parser replaces the type's rule entirely. Its result counts only if it holds
    // the option's type, and a JSON exception it throws counts as a failed conversion.
    if (auto parser = json_parsers_.find(option.id); parser != json_parsers_.end()) {
        try {
            ConfigValue value = parser->second(member);
            if (holds_type_of(value, option.type)) {
                return value;
            }
        } catch (const nlohmann::json::exception&) {
        }
        return std::nullopt;
    }
    switch (option.type) {
    case ConfigOptionType::Enum: {
        if (!member.is_string()) {
            return std::nullopt;
        }
        const EnumOptionValues& choices = std::get<EnumOptionData>(option.details).options;
        // The key matches ignoring ASCII case, and the stored value is the choice's number, not
        // its key.
        auto choice = choices.find_by_key(member.get_ref<const std::string&>());
        if (choice == choices.end()) {
            return std::nullopt;
        }
        return choice->value;
    }
    case ConfigOptionType::Number:
        if (!member.is_number()) {
            return std::nullopt;
        }
        // Integers and floating values are both accepted, and nothing here holds the number to
        // min, max or step.
        return member.get<double>();
    case ConfigOptionType::String:
        if (!member.is_string()) {
            return std::nullopt;
        }
        return member.get<std::string>();
    case ConfigOptionType::Bool:
        if (!member.is_boolean()) {
            return std::nullopt;
        }
        return member.get<bool>();
    }
    return ConfigValue{};
}

ConfigValue Config::value_from_json(const nlohmann::json& member, const ConfigOption& option) const {
    std::optional<ConfigValue> value = converted_member(member, option);
    return value ? *value : default_value_of(option);
}

nlohmann::json Config::value_to_json(const ConfigOption& option, const ConfigValue& value) const {
    if (auto serializer = json_serializers_.find(option.id); serializer != json_serializers_.end()) {
        return serializer->second(value);
    }
    // A serializer receives the value whatever its kind; without one, a value of the wrong kind
    // writes null.
    if (!holds_type_of(value, option.type)) {
        return nullptr;
    }
    switch (option.type) {
    case ConfigOptionType::Enum: {
        const EnumOptionValues& choices = std::get<EnumOptionData>(option.details).options;
        auto choice = choices.find_by_value(std::get<std::uint32_t>(value));
        return choice != choices.end() ? nlohmann::json(choice->key) : nlohmann::json();
    }
    case ConfigOptionType::Number: {
        const double number = std::get<double>(value);
        if (std::get<NumberOptionData>(option.details).precision == 0) {
            return to_stored_integer(number);
        }
        return number;
    }
    case ConfigOptionType::String:
        return std::get<std::string>(value);
    case ConfigOptionType::Bool:
        return std::get<bool>(value);
    }
    return nullptr;
}

nlohmann::json Config::values_to_json() const {
    nlohmann::json values = nlohmann::json::object();
    for (const ConfigOption& option : schema_.options) {
        // The current values are written, not the temporary ones.
        nlohmann::json member = value_to_json(option, get_option_value(option.id));
        // An Enum value that no choice holds is left out; it loads back as the default.
        if (!member.is_null() || json_serializers_.contains(option.id)) {
            // A null returned by a registered serializer is kept as an explicit null member.
            values[option.id] = std::move(member);
        }
    }
    return values;
}

nlohmann::json Config::to_json() const {
    if (!is_mod_config_) {
        return values_to_json();
    }
    return {
        {"mod_id", id_},
        {"mod_version", mod_version_},
        {"tivra_version", tivra::get_project_version().to_string()},
        {"storage", values_to_json()},
    };
}

const nlohmann::json& Config::get_storage_json(nlohmann::json& document) const {
    static const nlohmann::json no_storage;
    if (!is_mod_config_) {
        return document;
    }
    // A mod document that is neither an object nor null yields a shared null value, which loads
    // every default without a message. Otherwise operator[] adds a null "storage" member when one
    // is missing, turning a null document into an object.
    if (!document.is_object() && !document.is_null()) {
        return no_storage;
    }
    return document["storage"];
}

bool Config::write_json_file(const nlohmann::json& document) const {
    std::optional<std::filesystem::path> path = get_file_path();
    if (!path) {
        const std::string message = "Cannot write the settings of \"" + id_ + "\": the id is not a plain file name.";
        sorvane::report_error(message.c_str());
        return false;
    }
    return write_json_to_file(*path, document);
}

bool Config::save() {
    if (requires_confirmation_) {
        for (std::size_t index = 0; index < schema_.options.size(); index++) {
            // Each changed option notifies Permanent before the current values are written.
            commit_option(index);
        }
        std::lock_guard guard(lock_.mutex);
        pending_options_.clear();
    }
    const bool written = write_json_file(to_json());
    // The save callback runs only when the file was written.
    if (written && save_callback_) {
        save_callback_();
    }
    return written;
}

void Config::store_loaded_values(const nlohmann::json& storage) {
    const nlohmann::json null_member;
    if (!storage.is_object() && !storage.is_null()) {
        std::fprintf(stderr, "Settings file \"%s\" holds %s, not an object; using the defaults.\n",
                     file_name_.c_str(), storage.type_name());
    }
    for (std::size_t index = 0; index < schema_.options.size(); index++) {
        const ConfigOption& option = schema_.options[index];
        const nlohmann::json* member = &null_member;
        // A missing member, or every member when the storage is not an object, is read as JSON
        // null, which a registered parser also receives. A null member falls back silently.
        if (storage.is_object()) {
            if (auto found = storage.find(option.id); found != storage.end()) {
                member = &*found;
            }
        }
        std::optional<ConfigValue> converted = converted_member(*member, option);
        if (!converted && !member->is_null()) {
            // A scalar is shown (shortened); an array or object only by its type, as it may be
            // nested arbitrarily deep.
            const std::string shown = member->is_primitive() ? " " + member->dump().substr(0, 80) : "";
            std::fprintf(stderr, "Settings file \"%s\": option \"%s\" cannot hold %s%s; using its default.\n",
                         file_name_.c_str(), option.id.c_str(), member->type_name(), shown.c_str());
        }
        const ConfigValue value = converted ? *converted : default_value_of(option);
        {
            std::lock_guard guard(lock_.mutex);
            values_[option.id] = value;
            // A loaded value replaces both the current and the temporary value, discarding any
            // unapplied edit.
            if (requires_confirmation_) {
                temp_values_[option.id] = value;
                pending_options_.erase(index);
            }
        }
        notify_option_change(option.id, value, value, OptionChangeContext::Load);
    }
}

void Config::finish_load() {
    evaluate_all_dependencies();
    std::lock_guard guard(lock_.mutex);
    // Updates queued while loading, including those from dependency evaluation, are discarded.
    option_updates_.clear();
    loaded_ = true;
}

bool Config::load(const DocumentValidator& validate) {
    std::optional<std::filesystem::path> path = get_file_path();
    nlohmann::json document;
    if (!path) {
        std::fprintf(stderr, "Settings of \"%s\" not loaded: the id is not a plain file name.\n", id_.c_str());
    }
    // When neither the file nor its backup can be read, current values are kept, temporary edits
    // are reverted and a non-mod set writes its file; loading still succeeds.
    if (!path || !read_json_file(*path, document)) {
        if (requires_confirmation_) {
            revert_temp_config();
        }
        if (!is_mod_config_) {
            save();
        }
        finish_load();
        return true;
    }
    if (validate && !validate(document)) {
        // A rejected document stores nothing, leaves the loaded flag as it was and skips the load
        // callback.
        return false;
    }
    store_loaded_values(get_storage_json(document));
    finish_load();
    if (load_callback_) {
        load_callback_();
    }
    return true;
}

} // namespace tivra::config
