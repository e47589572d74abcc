// Parses arbitrary bytes as "mod.json", with and without a configuration.
#include "tivra/mods/mod_manifest.hpp"

#include "fake_mod_config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string param;
    tivra::mods::testing::FakeModConfig config;
    tivra::mods::ModManifest with_config;
    with_config.parse({data, size}, param, &config);
    tivra::mods::ModManifest without_config;
    without_config.parse({data, size}, param, nullptr);
    return 0;
}
