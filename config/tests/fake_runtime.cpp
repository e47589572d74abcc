/*
 * Supplies the runtime functions for tests: the configuration folder is whatever
 * set_fake_config_path last stored, empty before that, the version is fixed at 1.0.0, and
 * to_string appends the label without a separator.
 */
#include "fake_runtime.hpp"

#include "runtime_services.hpp"

namespace {
std::filesystem::path config_path;
} // namespace

namespace tivra {

std::string Version::to_string() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + label;
}

std::filesystem::path get_config_path() {
    return config_path;
}

const Version& get_project_version() {
    static const Version version{1, 0, 0, ""};
    return version;
}

} // namespace tivra

namespace tivra::config::testing {

void set_fake_config_path(const std::filesystem::path& path) {
    config_path = path;
}

} // namespace tivra::config::testing
