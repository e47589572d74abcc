/*
 * Tracks the run-time disabled and hidden state of options, along with their notes, edited
 * descriptions and disabled enum choices. Each change queues a refresh record for the settings
 * page. Disable and hide dependencies are registered by id and evaluated against a source option's
 * seen value. Their results go through the same setters, so only real state changes are queued.
 */
#include "tivra/config/config.hpp"

#include <algorithm>
#include <utility>

namespace tivra::config {

void Config::set_option_disabled(const std::string& id, bool disabled) {
    if (std::optional<std::size_t> index = index_of(id)) {
        set_option_disabled_by_index(*index, disabled);
    }
}

void Config::set_option_hidden(const std::string& id, bool hidden) {
    if (std::optional<std::size_t> index = index_of(id)) {
        set_option_hidden_by_index(*index, hidden);
    }
}

void Config::set_option_disabled_by_index(std::size_t index, bool disabled) {
    std::lock_guard guard(lock_.mutex);
    // insert reports whether the index was new and erase how many entries it removed, so only a
    // real change queues Disabled; repeating the same call queues nothing.
    const bool changed = disabled ? disabled_options_.insert(index).second : disabled_options_.erase(index) > 0;
    if (changed) {
        queue_option_update_locked(index, OptionUpdateKind::Disabled);
    }
}

void Config::set_option_hidden_by_index(std::size_t index, bool hidden) {
    // A statically hidden option never enters or leaves the run-time set.
    if (index >= schema_.options.size() || schema_.options[index].hidden) {
        return;
    }
    std::lock_guard guard(lock_.mutex);
    const bool changed = hidden ? hidden_options_.insert(index).second : hidden_options_.erase(index) > 0;
    if (changed) {
        queue_option_update_locked(index, OptionUpdateKind::Hidden);
    }
}

bool Config::is_option_disabled(std::size_t index) const {
    std::lock_guard guard(lock_.mutex);
    return disabled_options_.contains(index);
}

bool Config::is_option_hidden(std::size_t index) const {
    // The schema's static flag counts as hidden without consulting the run-time set, which never
    // holds such an option.
    if (index < schema_.options.size() && schema_.options[index].hidden) {
        return true;
    }
    std::lock_guard guard(lock_.mutex);
    return hidden_options_.contains(index);
}

void Config::set_option_note(const std::string& id, const std::string& text) {
    std::optional<std::size_t> index = index_of(id);
    if (!index) {
        return;
    }
    std::lock_guard guard(lock_.mutex);
    // A note queues an update each time it is set, even to the same text.
    option_notes_[*index] = text;
    queue_option_update_locked(*index, OptionUpdateKind::Note);
}

std::string Config::get_option_note(std::size_t index) const {
    std::lock_guard guard(lock_.mutex);
    auto found = option_notes_.find(index);
    return found != option_notes_.end() ? found->second : std::string();
}

void Config::update_option_description(const std::string& id, const std::string& text) {
    std::optional<std::size_t> index = index_of(id);
    if (!index) {
        return;
    }
    std::lock_guard guard(lock_.mutex);
    // The description is written under the lock because get_option_description reads it under the
    // same lock.
    schema_.options[*index].description = text;
    queue_option_update_locked(*index, OptionUpdateKind::Description);
}

std::string Config::get_option_description(std::size_t index) const {
    // For a bad index, get_option throws std::out_of_range before the lock is taken.
    const ConfigOption& option = get_option(index);
    std::lock_guard guard(lock_.mutex);
    return option.description;
}

void Config::set_enum_option_value_disabled(const std::string& id, std::uint32_t value, bool disabled) {
    std::optional<std::size_t> index = index_of(id);
    if (!index) {
        return;
    }
    std::lock_guard guard(lock_.mutex);
    // operator[] creates the option's set on first use, even when a value is being enabled. The
    // update is queued whether or not the set changed.
    std::unordered_set<std::uint32_t>& values = disabled_enum_values_[*index];
    if (disabled) {
        values.insert(value);
    } else {
        values.erase(value);
    }
    queue_option_update_locked(*index, OptionUpdateKind::EnumValueDisabled);
}

bool Config::is_enum_option_value_disabled(std::size_t index, std::uint32_t value) const {
    std::lock_guard guard(lock_.mutex);
    auto found = disabled_enum_values_.find(index);
    return found != disabled_enum_values_.end() && found->second.contains(value);
}

void Config::add_option_disable_dependency(const std::string& dependent_id, const std::string& source_id,
                                           const std::vector<ConfigValue>& matching_values) {
    add_dependency_by_ids(schema_.disable_dependencies, dependent_id, source_id, matching_values);
}

void Config::add_option_hide_dependency(const std::string& dependent_id, const std::string& source_id,
                                        const std::vector<ConfigValue>& matching_values) {
    add_dependency_by_ids(schema_.hide_dependencies, dependent_id, source_id, matching_values);
}

void Config::add_dependency_by_ids(OptionDependencies& dependencies, const std::string& dependent_id,
                                   const std::string& source_id, const std::vector<ConfigValue>& matching_values) {
    std::optional<std::size_t> dependent = index_of(dependent_id);
    std::optional<std::size_t> source = index_of(source_id);
    // Unknown ids are ignored silently, so both options must be added before the dependency is.
    if (dependent && source) {
        dependencies.add_dependency(*dependent, *source, matching_values);
    }
}

namespace {

// Dependents in ascending index order, so the queued updates come in a stable order.
std::vector<std::pair<std::size_t, bool>> in_index_order(std::unordered_map<std::size_t, bool> results) {
    // Each index appears once, being a map key, so the pairs sort by index alone.
    std::vector<std::pair<std::size_t, bool>> ordered(results.begin(), results.end());
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

} // namespace

void Config::evaluate_dependencies_of(std::size_t source_index) {
    if (source_index >= schema_.options.size()) {
        return;
    }
    // Under confirmation the seen value is the temporary one, so dependents follow an unapplied
    // edit. For example, with option 4 hidden while option 1 is true, setting option 1 to true
    // hides option 4 and setting it to false shows it again.
    const ConfigValue value = get_seen_option_value(schema_.options[source_index].id);
    for (auto [dependent, holds] : in_index_order(schema_.disable_dependencies.evaluate(source_index, value))) {
        // Disable dependencies are applied before hide dependencies, so an option affected by both
        // queues Disabled before Hidden.
        set_option_disabled_by_index(dependent, holds);
    }
    for (auto [dependent, holds] : in_index_order(schema_.hide_dependencies.evaluate(source_index, value))) {
        set_option_hidden_by_index(dependent, holds);
    }
}

void Config::evaluate_all_dependencies() {
    for (std::size_t index = 0; index < schema_.options.size(); index++) {
        evaluate_dependencies_of(index);
    }
}

} // namespace tivra::config
