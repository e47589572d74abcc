// Records the change reports of options.
#pragma once

#include "tivra/config/config.hpp"

#include <string>
#include <vector>

namespace tivra::config::testing {

// One reported change; the defaulted == lets tests compare whole report lists with EXPECT_EQ.
struct ChangeReport {
    std::string id;
    ConfigValue new_value;
    ConfigValue old_value;
    OptionChangeContext context;

    bool operator==(const ChangeReport&) const = default;
};

class ChangeRecorder {
public:
    void attach(Config& config, const std::string& id) {
        // The lambda captures this, so the recorder must outlive every config it is attached to.
        config.add_option_change_callback(id, [this, id](ConfigValue new_value, ConfigValue old_value,
                                                         OptionChangeContext context) {
            // Reports are appended in the order the config invokes callbacks.
            reports.push_back({id, std::move(new_value), std::move(old_value), context});
        });
    }
    void attach_all(Config& config) {
        for (const ConfigOption& option : config.get_config_schema().options) {
            attach(config, option.id);
        }
    }

    std::vector<ChangeReport> reports;
};

} // namespace tivra::config::testing
