// Reads arbitrary bytes as "mods.json".
#include "tivra/mods/mod_registry.hpp"

#include <tivra_test/fuzz_folder.hpp>
#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path = tivra_test::fuzz_folder() / "mods.json";
    // Every input overwrites the same file, and read_mods_config parses it into the game mode, the
    // enabled set and the order, which are then discarded.
    tivra_test::write_fuzz_input(path, data, size);
    std::string game_mode;
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    tivra::mods::read_mods_config(path, game_mode, enabled, order);
    return 0;
}
