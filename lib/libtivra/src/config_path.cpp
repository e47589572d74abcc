/*
 * Holds the configuration folder path in one function-local static; register_config_path sets it
 * and get_config_path returns a copy.
 */
#include "tivra/config_path.hpp"

namespace tivra {

namespace {

std::filesystem::path& config_path() {
    static std::filesystem::path path;
    return path;
}

} // namespace

void register_config_path(std::filesystem::path&& path) {
    config_path() = std::move(path);
}

std::filesystem::path get_config_path() {
    return config_path();
}

} // namespace tivra
