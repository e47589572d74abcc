/*
 * Records which option indices depend on which source index, with one list of matching values per
 * dependent, and reports for a new source value whether each dependent of that source matches it.
 */
#include "tivra/config/option_dependencies.hpp"

#include <algorithm>

namespace tivra::config {

void OptionDependencies::add_dependency(std::size_t dependent, std::size_t source,
                                        const std::vector<ConfigValue>& matching_values) {
    dependents[source].insert(dependent);
    // Assignment overwrites any earlier list for this dependent, even one registered under another
    // source, which still keeps the dependent in its set.
    matches[dependent] = matching_values;
}

std::unordered_map<std::size_t, bool> OptionDependencies::evaluate(std::size_t source, const ConfigValue& value) const {
    std::unordered_map<std::size_t, bool> result;
    auto found = dependents.find(source);
    if (found == dependents.end()) {
        return result;
    }
    for (std::size_t dependent : found->second) {
        auto list = matches.find(dependent);
        result[dependent] = list != matches.end() &&
                            std::find(list->second.begin(), list->second.end(), value) != list->second.end();
    }
    return result;
}

} // namespace tivra::config
