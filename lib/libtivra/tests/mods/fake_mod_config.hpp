// A mod configuration that keeps its options in memory and its option file in a test
// folder, standing in for the configuration store.
#pragma once

#include "tivra/mods/mod_config.hpp"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tivra::mods::testing {

// A disable or hide rule as registered; hide is true only for rules added through
// add_option_hide_dependency.
struct OptionDependency {
    std::string option_id;
    std::string source_id;
    std::vector<ConfigValue> values;
    bool hide = false;
};

struct FakeConfigFolder {
    std::filesystem::path folder;
    // Atomics let these be read and set from any thread without a lock. Setting fail_writes makes
    // every write_json_file return false and skips the write count.
    std::atomic<int> writes{0};
    std::atomic<bool> fail_writes{false};
};

class FakeModConfig final : public ModConfig {
public:
    // Without a folder, load keeps the defaults and every write fails.
    explicit FakeModConfig(std::shared_ptr<FakeConfigFolder> folder = nullptr) : folder_(std::move(folder)) {}

    void set_id(const std::string& id) override { id_ = id; }
    void set_mod_version(const std::string& version) override { mod_version_ = version; }
    void add_option(const ModOption& option) override;
    void add_option_disable_dependency(const std::string& option_id, const std::string& source_id,
                                       const std::vector<ConfigValue>& values) override {
        dependencies.push_back({option_id, source_id, values, false});
    }
    void add_option_hide_dependency(const std::string& option_id, const std::string& source_id,
                                    const std::vector<ConfigValue>& values) override {
        dependencies.push_back({option_id, source_id, values, true});
    }
    ConfigValue get_option_value(const std::string& id) const override;
    void set_option_value(const std::string& id, const ConfigValue& value) override;
    bool load(const std::function<bool(nlohmann::json& document)>& validate) override;
    nlohmann::json to_json() const override;
    bool write_json_file(const nlohmann::json& document) const override;

    // Public so tests can inspect each option and rule that was added.
    std::vector<ModOption> options;
    std::vector<OptionDependency> dependencies;

private:
    std::shared_ptr<FakeConfigFolder> folder_;
    std::string id_;
    std::string mod_version_;
    // Current value per option id, seeded by add_option.
    std::map<std::string, ConfigValue> values_;
};

// Every config made by the factory shares the same folder, so writes from all of them add to one
// count.
ModConfigFactory fake_config_factory(std::shared_ptr<FakeConfigFolder> folder = nullptr);

} // namespace tivra::mods::testing
