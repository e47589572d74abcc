/*
 * Looks up enum choices by key, compared without regard to ASCII case, or by number. It refuses a
 * new choice whose key or number is already taken, and takes an option's default from the variant
 * alternative that its type tag selects.
 */
#include "tivra/config/option_types.hpp"

#include "tivra/config/text_utils.hpp"

#include <algorithm>

namespace tivra::config {

EnumOptionValues::const_iterator EnumOptionValues::find_by_key(std::string_view key) const {
    return std::find_if(begin(), end(), [key](const EnumOptionValue& choice) {
        return equals_ignore_case(choice.key, key);
    });
}

EnumOptionValues::const_iterator EnumOptionValues::find_by_value(std::uint32_t value) const {
    return std::find_if(begin(), end(), [value](const EnumOptionValue& choice) { return choice.value == value; });
}

bool EnumOptionValues::can_add(std::string_view key, std::uint32_t value) const {
    // Both must be unused: key "auto" clashes with an existing "Auto" even when the numbers
    // differ.
    return find_by_key(key) == end() && find_by_value(value) == end();
}

ConfigValue default_value_of(const ConfigOption& option) {
    switch (option.type) {
    case ConfigOptionType::Enum:
        return std::get<EnumOptionData>(option.details).default_value;
    case ConfigOptionType::Number:
        return std::get<NumberOptionData>(option.details).default_value;
    case ConfigOptionType::String:
        return std::get<std::string>(option.details);
    case ConfigOptionType::Bool:
        return std::get<bool>(option.details);
    }
    return {};
}

} // namespace tivra::config
