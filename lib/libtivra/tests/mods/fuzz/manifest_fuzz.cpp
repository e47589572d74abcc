// Parses arbitrary bytes as "mod.json", with and without a configuration.
#include "tivra/mods/mod_manifest.hpp"
#include <nlohmann/json.hpp>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string param;
    tivra::config::Config config = tivra::config::Config::Config_mod();
    tivra::mods::ModManifest with_config;
    with_config.parse({data, size}, param, &config);
    tivra::mods::ModManifest without_config;
    without_config.parse({data, size}, param, nullptr);
    return 0;
}
