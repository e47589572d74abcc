// A typed option set: options with defaults, current values, and for sets whose edits the
// user must confirm, temporary values that become current when applied. Listeners get one
// change callback per option; the settings page learns what to redraw from a queue of
// presentation updates. Values, temporary values, pending changes, presentation state and
// the update queue are guarded by the set's own lock, so console, audio and UI threads
// may read and write a set at once. Options, callbacks, converters and dependencies are
// registered before the set is shared.
#pragma once

#include "tivra/config/config_schema.hpp"
#include "tivra/config/option_types.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tivra::config {

using OptionJsonParser = std::function<ConfigValue(const nlohmann::json& member)>;
using OptionJsonSerializer = std::function<nlohmann::json(const ConfigValue& value)>;
using DocumentValidator = std::function<bool(nlohmann::json& document)>;
using FileCallback = std::function<void()>;

class Config {
public:
    Config(std::string name, std::string id, bool requires_confirmation);
    // The set of a mod configuration: "Mod Config", no id yet, no confirmation.
    static Config Config_mod();

    Config(Config&& other) noexcept;
    Config& operator=(Config&& other) noexcept;
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Identity.
    const std::string& get_name() const { return name_; }
    const std::string& get_id() const { return id_; }
    const std::string& get_file_name() const { return file_name_; }
    const std::string& get_mod_version() const { return mod_version_; }
    bool requires_confirmation() const { return requires_confirmation_; }
    bool is_mod_config() const { return is_mod_config_; }
    bool is_loaded() const;
    void set_id(const std::string& id);
    void set_mod_version(const std::string& version);

    // Options.
    const ConfigSchema& get_config_schema() const { return schema_; }
    ConfigSchema& get_config_schema() { return schema_; }
    void add_option(const ConfigOption& option);
    void add_enum_option(const std::string& id, const std::string& name, const std::string& description,
                         const EnumOptionValues& choices, std::uint32_t default_value, bool hidden);
    void add_number_option(const std::string& id, const std::string& name, const std::string& description,
                           double min, double max, double step, std::int32_t precision, bool percent,
                           double default_value, bool hidden);
    void add_percent_option(const std::string& id, const std::string& name, const std::string& description,
                            double default_value, bool hidden);
    void add_string_option(const std::string& id, const std::string& name, const std::string& description,
                           const std::string& default_value, bool hidden);
    void add_bool_option(const std::string& id, const std::string& name, const std::string& description,
                         bool default_value, bool hidden);
    // Throw std::out_of_range naming the index or id when there is no such option.
    const ConfigOption& get_option(std::size_t index) const;
    const ConfigOption& get_option_by_id(const std::string& id) const;
    bool has_option(const std::string& id) const;

    // Values. Ids that name no option read as the empty value and are ignored on writes.
    ConfigValue get_option_default_value(const std::string& id) const;
    ConfigValue get_option_value(const std::string& id) const;
    // A set without confirmation has no temporary values and answers with the default.
    ConfigValue get_temp_option_value(const std::string& id) const;
    // The value the user sees: temporary with confirmation, else current.
    ConfigValue get_seen_option_value(const std::string& id) const;
    std::unordered_map<std::string, ConfigValue> get_value_map() const;
    void set_option_value(const std::string& id, const ConfigValue& value);
    void set_option_value_and_notify(const std::string& id, const ConfigValue& value);
    void add_option_change_callback(const std::string& id, OptionChangeCallback callback);

    // Confirmation.
    void apply_option(const std::string& id);
    bool has_pending_changes() const;
    void revert_temp_config();

    // Presentation updates, taken once per frame by the settings page.
    void queue_option_update(std::size_t index, OptionUpdateKind kind);
    std::vector<OptionUpdate> take_option_updates();

    // Availability and annotations.
    void set_option_disabled(const std::string& id, bool disabled);
    void set_option_hidden(const std::string& id, bool hidden);
    void set_option_disabled_by_index(std::size_t index, bool disabled);
    void set_option_hidden_by_index(std::size_t index, bool hidden);
    bool is_option_disabled(std::size_t index) const;
    bool is_option_hidden(std::size_t index) const;
    void set_option_note(const std::string& id, const std::string& text);
    std::string get_option_note(std::size_t index) const;
    void update_option_description(const std::string& id, const std::string& text);
    // The description as last replaced; read this rather than the schema once the set is shared.
    std::string get_option_description(std::size_t index) const;
    void set_enum_option_value_disabled(const std::string& id, std::uint32_t value, bool disabled);
    bool is_enum_option_value_disabled(std::size_t index, std::uint32_t value) const;
    void add_option_disable_dependency(const std::string& dependent_id, const std::string& source_id,
                                       const std::vector<ConfigValue>& matching_values);
    void add_option_hide_dependency(const std::string& dependent_id, const std::string& source_id,
                                    const std::vector<ConfigValue>& matching_values);
    void evaluate_dependencies_of(std::size_t source_index);
    void evaluate_all_dependencies();

    // The option file.
    void add_option_json_parser(const std::string& id, OptionJsonParser parser);
    void add_option_json_serializer(const std::string& id, OptionJsonSerializer serializer);
    // Run after a load that read and converted the file, and after every write of the file.
    void set_load_callback(FileCallback callback);
    void set_save_callback(FileCallback callback);
    // Returns false only when `validate` rejected the document; then nothing changes.
    bool load(const DocumentValidator& validate);
    // Commits every edit, then writes the file; returns whether the file was replaced.
    bool save();
    nlohmann::json to_json() const;
    nlohmann::json values_to_json() const;
    // Reads only the file name and the mod flag, so another thread may write a document
    // built earlier with to_json.
    bool write_json_file(const nlohmann::json& document) const;
    ConfigValue value_from_json(const nlohmann::json& member, const ConfigOption& option) const;
    const nlohmann::json& get_storage_json(nlohmann::json& document) const;
    // The file's path; nothing when the id cannot name a file inside its folder.
    std::optional<std::filesystem::path> get_file_path() const;

private:
    // Movable, so a set can be owned by value; never moved while shared.
    struct Lock {
        Lock() = default;
        Lock(Lock&&) noexcept {}
        Lock& operator=(Lock&&) noexcept { return *this; }
        mutable std::mutex mutex;
    };

    std::optional<std::size_t> index_of(const std::string& id) const;
    void add_dependency_by_ids(OptionDependencies& dependencies, const std::string& dependent_id,
                               const std::string& source_id, const std::vector<ConfigValue>& matching_values);
    void notify_option_change(const std::string& id, const ConfigValue& new_value, const ConfigValue& old_value,
                              OptionChangeContext context) const;
    void update_pending_option_locked(std::size_t index);
    void queue_option_update_locked(std::size_t index, OptionUpdateKind kind);
    void commit_option(std::size_t index);
    std::optional<ConfigValue> converted_member(const nlohmann::json& member, const ConfigOption& option) const;
    nlohmann::json value_to_json(const ConfigOption& option, const ConfigValue& value) const;
    void store_loaded_values(const nlohmann::json& storage);
    void finish_load();

    std::string name_;
    std::string id_;
    bool requires_confirmation_ = false;
    std::unordered_set<std::size_t> pending_options_;
    bool loaded_ = false;
    bool is_mod_config_ = false;
    std::string file_name_;
    std::string mod_version_;
    ConfigSchema schema_;
    std::unordered_map<std::string, ConfigValue> values_;
    std::unordered_map<std::string, ConfigValue> temp_values_;
    std::unordered_map<std::size_t, OptionChangeCallback> change_callbacks_;
    std::vector<OptionUpdate> option_updates_;
    std::unordered_set<std::size_t> disabled_options_;
    std::unordered_set<std::size_t> hidden_options_;
    std::unordered_map<std::size_t, std::string> option_notes_;
    std::unordered_map<std::size_t, std::unordered_set<std::uint32_t>> disabled_enum_values_;
    std::unordered_map<std::string, OptionJsonParser> json_parsers_;
    std::unordered_map<std::string, OptionJsonSerializer> json_serializers_;
    FileCallback load_callback_;
    FileCallback save_callback_;
    Lock lock_;
};

} // namespace tivra::config
