/*
 * Holds one option set's schema and values. Options are registered in order and start at their
 * defaults. A set that requires confirmation keeps a second, temporary map: edits go there until
 * apply or save copies them to the current map. A value change calls the option's single callback
 * outside the lock and re-evaluates the dependencies that the option is the source of. Refresh
 * records are queued for the settings page, which drains them with take_option_updates.
 */
#include "tivra/config/config.hpp"

#include <stdexcept>
#include <utility>

namespace tivra::config {

Config::Config(std::string name, std::string id, bool requires_confirmation)
    : name_(std::move(name)), id_(std::move(id)), requires_confirmation_(requires_confirmation),
      file_name_(id_ + ".json") {}

// A mod configuration starts with an empty id and file name, so get_file_path yields nothing until
// set_id gives it one. Unlike other sets, load never creates its file when it is missing.
Config Config::Config_mod() {
    Config config("Mod Config", "", false);
    config.file_name_.clear();
    config.is_mod_config_ = true;
    return config;
}

Config::Config(Config&& other) noexcept = default;
Config& Config::operator=(Config&& other) noexcept = default;

bool Config::is_loaded() const {
    std::lock_guard guard(lock_.mutex);
    return loaded_;
}

void Config::set_id(const std::string& id) {
    id_ = id;
    file_name_ = id + ".json";
}

void Config::set_mod_version(const std::string& version) {
    mod_version_ = version;
}

// Registering an id twice keeps both entries in the option list, but the index map and value maps
// then refer to the newer one, and the value is reset to its default. Only the value maps are
// changed under the lock.
void Config::add_option(const ConfigOption& option) {
    schema_.options.push_back(option);
    schema_.option_indices[option.id] = schema_.options.size() - 1;
    ConfigValue value = default_value_of(option);
    std::lock_guard guard(lock_.mutex);
    if (requires_confirmation_) {
        temp_values_[option.id] = value;
    }
    values_[option.id] = std::move(value);
}

void Config::add_enum_option(const std::string& id, const std::string& name, const std::string& description,
                             const EnumOptionValues& choices, std::uint32_t default_value, bool hidden) {
    add_option({id, name, description, hidden, ConfigOptionType::Enum, EnumOptionData{choices, default_value}});
}

void Config::add_number_option(const std::string& id, const std::string& name, const std::string& description,
                               double min, double max, double step, std::int32_t precision, bool percent,
                               double default_value, bool hidden) {
    add_option({id, name, description, hidden, ConfigOptionType::Number,
                NumberOptionData{min, max, step, precision, percent, default_value}});
}

void Config::add_percent_option(const std::string& id, const std::string& name, const std::string& description,
                                double default_value, bool hidden) {
    // Precision 0 makes a percent option an integer from 0 to 100, and it is stored as an integer
    // in the file.
    add_number_option(id, name, description, 0.0, 100.0, 1.0, 0, true, default_value, hidden);
}

void Config::add_string_option(const std::string& id, const std::string& name, const std::string& description,
                               const std::string& default_value, bool hidden) {
    add_option({id, name, description, hidden, ConfigOptionType::String, default_value});
}

void Config::add_bool_option(const std::string& id, const std::string& name, const std::string& description,
                             bool default_value, bool hidden) {
    add_option({id, name, description, hidden, ConfigOptionType::Bool, default_value});
}

const ConfigOption& Config::get_option(std::size_t index) const {
    if (index >= schema_.options.size()) {
        throw std::out_of_range("Option index out of range: " + std::to_string(index));
    }
    return schema_.options[index];
}

const ConfigOption& Config::get_option_by_id(const std::string& id) const {
    std::optional<std::size_t> index = index_of(id);
    if (!index) {
        throw std::out_of_range("Option ID not found: " + id);
    }
    return schema_.options[*index];
}

bool Config::has_option(const std::string& id) const {
    return index_of(id).has_value();
}

std::optional<std::size_t> Config::index_of(const std::string& id) const {
    auto found = schema_.option_indices.find(id);
    if (found == schema_.option_indices.end()) {
        return std::nullopt;
    }
    return found->second;
}

ConfigValue Config::get_option_default_value(const std::string& id) const {
    std::optional<std::size_t> index = index_of(id);
    return index ? default_value_of(schema_.options[*index]) : ConfigValue{};
}

ConfigValue Config::get_option_value(const std::string& id) const {
    std::lock_guard guard(lock_.mutex);
    auto found = values_.find(id);
    return found != values_.end() ? found->second : ConfigValue{};
}

ConfigValue Config::get_temp_option_value(const std::string& id) const {
    // Without confirmation this returns the option's default, not its current value;
    // get_seen_option_value never takes this branch.
    if (!requires_confirmation_) {
        return get_option_default_value(id);
    }
    std::lock_guard guard(lock_.mutex);
    auto found = temp_values_.find(id);
    return found != temp_values_.end() ? found->second : ConfigValue{};
}

ConfigValue Config::get_seen_option_value(const std::string& id) const {
    return requires_confirmation_ ? get_temp_option_value(id) : get_option_value(id);
}

std::unordered_map<std::string, ConfigValue> Config::get_value_map() const {
    std::lock_guard guard(lock_.mutex);
    return values_;
}

void Config::notify_option_change(const std::string& id, const ConfigValue& new_value, const ConfigValue& old_value,
                                  OptionChangeContext context) const {
    std::optional<std::size_t> index = index_of(id);
    // Load notifications always go out, because store_loaded_values reports each value as both new
    // and old. Other contexts are dropped when the value is unchanged under variant equality.
    if (!index || (context != OptionChangeContext::Load && new_value == old_value)) {
        return;
    }
    OptionChangeCallback callback;
    {
        std::lock_guard guard(lock_.mutex);
        auto found = change_callbacks_.find(*index);
        if (found == change_callbacks_.end()) {
            return;
        }
        // The callback is copied while locked, so a concurrent add_option_change_callback cannot
        // replace it during the call.
        callback = found->second;
    }
    // Called without the lock: listeners read the set back.
    callback(new_value, old_value, context);
}

// The caller holds the lock. An option is pending exactly while its temporary value differs from
// its current one; operator[] inserts an empty value for an id missing from either map.
void Config::update_pending_option_locked(std::size_t index) {
    const std::string& id = schema_.options[index].id;
    if (temp_values_[id] != values_[id]) {
        pending_options_.insert(index);
    } else {
        pending_options_.erase(index);
    }
}

void Config::set_option_value(const std::string& id, const ConfigValue& value) {
    std::optional<std::size_t> index = index_of(id);
    if (!index) {
        return;
    }
    ConfigValue old_value;
    {
        std::lock_guard guard(lock_.mutex);
        // Under confirmation edits go to the temporary map, and the current value changes only on
        // apply or save.
        auto& map = requires_confirmation_ ? temp_values_ : values_;
        auto stored = map.find(id);
        if (stored == map.end()) {
            return;
        }
        old_value = std::exchange(stored->second, value);
        if (requires_confirmation_) {
            update_pending_option_locked(*index);
        }
    }
    notify_option_change(id, value, old_value,
                         requires_confirmation_ ? OptionChangeContext::Temporary : OptionChangeContext::Permanent);
    // Dependencies follow the seen value, which is the temporary one under confirmation, so
    // dependents react before the edit is applied. This runs even when the value did not change;
    // an unchanged disabled or hidden state queues nothing.
    evaluate_dependencies_of(*index);
}

void Config::set_option_value_and_notify(const std::string& id, const ConfigValue& value) {
    set_option_value(id, value);
    if (std::optional<std::size_t> index = index_of(id)) {
        // Unlike set_option_value, this also queues a Value update so that the settings page
        // redraws the option's element.
        queue_option_update(*index, OptionUpdateKind::Value);
    }
}

void Config::add_option_change_callback(const std::string& id, OptionChangeCallback callback) {
    std::optional<std::size_t> index = index_of(id);
    if (!index) {
        return;
    }
    std::lock_guard guard(lock_.mutex);
    // Each option has one callback: a later registration replaces the earlier one, and unknown ids
    // are ignored.
    change_callbacks_[*index] = std::move(callback);
}

// Copies the temporary value into the current one and clears the pending mark. Dependencies are
// not re-evaluated because they already follow the temporary value, which does not change here.
// The index is not checked, and the temporary map is filled only under confirmation.
void Config::commit_option(std::size_t index) {
    const std::string& id = schema_.options[index].id;
    ConfigValue new_value;
    ConfigValue old_value;
    {
        std::lock_guard guard(lock_.mutex);
        new_value = temp_values_[id];
        old_value = std::exchange(values_[id], new_value);
        pending_options_.erase(index);
    }
    notify_option_change(id, new_value, old_value, OptionChangeContext::Permanent);
}

void Config::apply_option(const std::string& id) {
    // Without confirmation there is no temporary value to apply.
    if (!requires_confirmation_) {
        return;
    }
    if (std::optional<std::size_t> index = index_of(id)) {
        commit_option(*index);
    }
}

bool Config::has_pending_changes() const {
    std::lock_guard guard(lock_.mutex);
    return !pending_options_.empty();
}

void Config::revert_temp_config() {
    if (!requires_confirmation_) {
        return;
    }
    {
        std::lock_guard guard(lock_.mutex);
        // Pending marks are dropped first because every temporary value is about to equal its
        // current value.
        pending_options_.clear();
    }
    for (const ConfigOption& option : schema_.options) {
        ConfigValue current;
        ConfigValue discarded;
        {
            // The lock is taken per option so that each notification runs unlocked. The
            // notification reports the current value as new and the discarded edit as old, and it
            // is skipped where nothing was edited.
            std::lock_guard guard(lock_.mutex);
            current = values_[option.id];
            discarded = std::exchange(temp_values_[option.id], current);
        }
        notify_option_change(option.id, current, discarded, OptionChangeContext::Temporary);
    }
    {
        std::lock_guard guard(lock_.mutex);
        for (std::size_t index = 0; index < schema_.options.size(); index++) {
            // Every option gets a Value update, edited or not, so the page redraws the whole set.
            queue_option_update_locked(index, OptionUpdateKind::Value);
        }
    }
    // Seen values may have moved back, so every dependency is evaluated again.
    evaluate_all_dependencies();
}

void Config::queue_option_update(std::size_t index, OptionUpdateKind kind) {
    std::lock_guard guard(lock_.mutex);
    queue_option_update_locked(index, kind);
}

void Config::queue_option_update_locked(std::size_t index, OptionUpdateKind kind) {
    // There is one record per option, and a later kind is appended to it. For example, queuing (3,
    // Value), (5, Hidden), (3, Disabled) leaves [{3, [Value, Disabled]}, {5, [Hidden]}]. The
    // search is linear in the number of queued options.
    for (OptionUpdate& update : option_updates_) {
        if (update.option_index == index) {
            update.kinds.push_back(kind);
            return;
        }
    }
    option_updates_.push_back({index, {kind}});
}

std::vector<OptionUpdate> Config::take_option_updates() {
    std::lock_guard guard(lock_.mutex);
    // Hands over the queue and empties it in one locked step, so no record is lost or delivered
    // twice.
    return std::exchange(option_updates_, {});
}

} // namespace tivra::config
