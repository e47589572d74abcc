// The options of one set in order, their lookup by id and their dependencies.
#pragma once

#include "tivra/config/option_dependencies.hpp"
#include "tivra/config/option_types.hpp"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace tivra::config {

struct ConfigSchema {
    std::vector<ConfigOption> options; // an option's index is its position
    std::unordered_map<std::string, std::size_t> option_indices;
    OptionDependencies disable_dependencies;
    OptionDependencies hide_dependencies;
};

} // namespace tivra::config
