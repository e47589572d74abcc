// Where the program keeps its configuration: set once by main before the runtime starts.
#pragma once

#include <filesystem>

namespace tivra {

void register_config_path(std::filesystem::path&& path);
std::filesystem::path get_config_path();

} // namespace tivra
