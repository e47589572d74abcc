// Options that become disabled or hidden while another option holds one of some values.
#pragma once

#include "tivra/config/option_types.hpp"

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tivra::config {

class OptionDependencies {
public:
    // The dependent holds while the source's value equals one of `matching_values`. A
    // dependent has one list per kind: a second dependency replaces its list.
    void add_dependency(std::size_t dependent, std::size_t source, const std::vector<ConfigValue>& matching_values);

    // For each dependent of the source, whether `value` makes the dependency hold.
    std::unordered_map<std::size_t, bool> evaluate(std::size_t source, const ConfigValue& value) const;

    std::unordered_map<std::size_t, std::unordered_set<std::size_t>> dependents;
    std::unordered_map<std::size_t, std::vector<ConfigValue>> matches;
};

} // namespace tivra::config
