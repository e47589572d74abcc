// Reads arbitrary bytes as "mods.json".
#include "tivra/mods/mod_registry.hpp"

#include <unistd.h>

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("mods-config-fuzz-" + std::to_string(getpid()) + ".json");
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::string game_mode;
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    tivra::mods::read_mods_config(path, game_mode, enabled, order);
    return 0;
}
