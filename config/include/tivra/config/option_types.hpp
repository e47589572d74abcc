// The records of one option: its value, its type-specific data, its choices, and the
// reports a set gives when values or presentation change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tivra::config {

// Alternatives in this order; code tests a value's kind by its index. Equality is the
// variant's: same alternative and equal contents, so a NaN equals nothing.
using ConfigValue = std::variant<std::monostate, std::uint32_t, double, std::string, bool>;

enum class OptionChangeContext : std::uint32_t {
    Load = 0,      // read from the option file
    Temporary = 1, // the unapplied value of a set that requires confirmation changed
    Permanent = 2, // the current value changed
};

enum class ConfigOptionType : std::uint32_t {
    Enum = 1,
    Number = 2,
    String = 3,
    Bool = 4,
};

struct EnumOptionValue {
    std::uint32_t value = 0;
    std::string key;  // stored in the option file
    std::string name; // shown to the user
};

class EnumOptionValues : public std::vector<EnumOptionValue> {
public:
    using std::vector<EnumOptionValue>::vector;

    // The first choice whose key equals `key` ignoring ASCII letter case, or end().
    const_iterator find_by_key(std::string_view key) const;
    // The first choice holding `value`, or end().
    const_iterator find_by_value(std::uint32_t value) const;
    // Whether a choice with this key and value would be distinct from every choice so far.
    bool can_add(std::string_view key, std::uint32_t value) const;
};

struct EnumOptionData {
    EnumOptionValues options;
    std::uint32_t default_value = 0;
};

struct NumberOptionData {
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    // Digits the option's element shows; 0 also stores the value as an integer.
    std::int32_t precision = 0;
    bool percent = false;
    double default_value = 0.0;
};

// Always the alternative of the option's type: Enum, Number, String default, Bool default.
using ConfigOptionVariant = std::variant<EnumOptionData, NumberOptionData, std::string, bool>;

struct ConfigOption {
    std::string id;
    std::string name;
    std::string description;
    bool hidden = false; // never shown, still loaded and saved
    ConfigOptionType type = ConfigOptionType::Bool;
    ConfigOptionVariant details;
};

// The option's default as a value of its type.
ConfigValue default_value_of(const ConfigOption& option);

enum class OptionUpdateKind : std::uint32_t {
    Disabled = 0,
    Hidden = 1,
    Note = 2,
    EnumValueDisabled = 3,
    Value = 4,
    Description = 5,
};

// What the settings page must refresh for one option, in arrival order, repeats kept.
struct OptionUpdate {
    std::size_t option_index = 0;
    std::vector<OptionUpdateKind> kinds;
};

using OptionChangeCallback =
    std::function<void(ConfigValue new_value, ConfigValue old_value, OptionChangeContext context)>;

} // namespace tivra::config
