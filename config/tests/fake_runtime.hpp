// Stands in for the runtime's configuration folder in tests.
#pragma once

#include <filesystem>

namespace tivra::config::testing {

void set_fake_config_path(const std::filesystem::path& path);

} // namespace tivra::config::testing
