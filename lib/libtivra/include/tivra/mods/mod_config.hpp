// What the mod system needs of a mod's configuration: the options its manifest declares,
// their values, and its option file. The configuration store implements it for mods.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tivra::mods {

// An option value: nothing, an enumeration index, a number, a string or a bool, in this
// index order (the configuration store's value type).
using ConfigValue = std::variant<std::monostate, uint32_t, double, std::string, bool>;

enum class ModOptionType : uint32_t {
    Enum = 1,
    Number = 2,
    String = 3,
    Bool = 4,
};

// One option of a mod's "config_schema"; only the fields of its type are meaningful.
struct ModOption {
    std::string id;
    std::string name;
    std::string description;
    ModOptionType type = ModOptionType::Bool;
    std::vector<std::string> choices; // Enum: key and display name of each choice, by index
    uint32_t enum_default = 0;
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    int32_t precision = 0;
    bool percent = false;
    double number_default = 0.0;
    std::string string_default;
    bool bool_default = false;
};

class ModConfig {
public:
    virtual ~ModConfig() = default;

    // The id names the option file (id + ".json" in the mod configuration folder).
    virtual void set_id(const std::string& id) = 0;
    virtual void set_mod_version(const std::string& version) = 0;

    // Appends the option; its default becomes its current value.
    virtual void add_option(const ModOption& option) = 0;
    // The option is disabled (hidden) while the source option holds one of the values.
    virtual void add_option_disable_dependency(const std::string& option_id, const std::string& source_id,
                                               const std::vector<ConfigValue>& values) = 0;
    virtual void add_option_hide_dependency(const std::string& option_id, const std::string& source_id,
                                            const std::vector<ConfigValue>& values) = 0;

    // Nothing (index 0) for an id that names no option.
    virtual ConfigValue get_option_value(const std::string& id) const = 0;
    virtual void set_option_value(const std::string& id, const ConfigValue& value) = 0;

    // Reads the option file (or its backup); false only when `validate` rejected it.
    virtual bool load(const std::function<bool(nlohmann::json& document)>& validate) = 0;
    virtual nlohmann::json to_json() const = 0;
    // Writes a document built earlier by to_json; false when the file was not replaced.
    virtual bool write_json_file(const nlohmann::json& document) const = 0;
};

using ModConfigFactory = std::function<std::unique_ptr<ModConfig>()>;

} // namespace tivra::mods
