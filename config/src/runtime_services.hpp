// What the option files need of the translated-code runtime: the configuration folder and
// the program's own version. The runtime library provides them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tivra {

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::string label;

    std::string to_string() const;
};

std::filesystem::path get_config_path();
const Version& get_project_version();

} // namespace tivra
