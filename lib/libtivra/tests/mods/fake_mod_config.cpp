/*
 * Implements the in-memory test configuration. add_option records each option and seeds its value
 * from the default that matches its type; later sets change only ids that were added. load and
 * write_json_file go through the shared folder's <id>.json, and load keeps the defaults when there
 * is no folder, no file or no parseable JSON. to_json builds the document from the id, the version
 * and the stored values.
 */
#include "fake_mod_config.hpp"

#include <fstream>

namespace tivra::mods::testing {

void FakeModConfig::add_option(const ModOption& option) {
    options.push_back(option);
    switch (option.type) {
    case ModOptionType::Enum:
        values_[option.id] = option.enum_default;
        break;
    case ModOptionType::Number:
        values_[option.id] = option.number_default;
        break;
    case ModOptionType::String:
        values_[option.id] = option.string_default;
        break;
    case ModOptionType::Bool:
        values_[option.id] = option.bool_default;
        break;
    }
}

ConfigValue FakeModConfig::get_option_value(const std::string& id) const {
    auto it = values_.find(id);
    return it == values_.end() ? ConfigValue{} : it->second;
}

void FakeModConfig::set_option_value(const std::string& id, const ConfigValue& value) {
    // Ids never added are ignored, so a loaded file cannot add options.
    if (values_.contains(id)) {
        values_[id] = value;
    }
}

bool FakeModConfig::load(const std::function<bool(nlohmann::json& document)>& validate) {
    if (!folder_) {
        return true;
    }
    std::ifstream file(folder_->folder / (id_ + ".json"));
    if (!file) {
        return true;
    }
    nlohmann::json document = nlohmann::json::parse(file, nullptr, false);
    if (document.is_discarded()) {
        return true;
    }
    // Only a rejected document fails the load; the validator may also edit the document first.
    if (!validate(document)) {
        return false;
    }
    // Stored values are mapped by JSON type, so every number arrives as a double whatever the
    // option's type; other kinds, such as arrays, are skipped.
    for (const auto& [key, value] : document["storage"].items()) {
        if (value.is_string()) {
            set_option_value(key, value.get<std::string>());
        } else if (value.is_boolean()) {
            set_option_value(key, value.get<bool>());
        } else if (value.is_number()) {
            set_option_value(key, value.get<double>());
        }
    }
    return true;
}

nlohmann::json FakeModConfig::to_json() const {
    nlohmann::json storage = nlohmann::json::object();
    for (const auto& entry : values_) {
        std::visit(
            [&](const auto& v) {
                // Empty values are left out of storage.
                if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) {
                    storage[entry.first] = v;
                }
            },
            entry.second);
    }
    return {{"mod_id", id_}, {"mod_version", mod_version_}, {"storage", storage}};
}

bool FakeModConfig::write_json_file(const nlohmann::json& document) const {
    if (!folder_ || folder_->fail_writes) {
        return false;
    }
    std::ofstream(folder_->folder / (id_ + ".json")) << document.dump(4);
    // writes counts successful writes for tests to check.
    folder_->writes++;
    return true;
}

ModConfigFactory fake_config_factory(std::shared_ptr<FakeConfigFolder> folder) {
    return [folder] { return std::make_unique<FakeModConfig>(folder); };
}

} // namespace tivra::mods::testing
