/*
 * Thin layer over the mod registry. It creates the mod folders under the config path, scans mods,
 * and answers queries. Each query holds the registry mutex for the length of its call only.
 */
#include "tivra/mod_facade.hpp"

#include "tivra/game.hpp"

#include <cstdio>

namespace tivra::mods {

namespace fs = std::filesystem;

// Makes the mods and mod_config folders under the config path, then points the registry at
// mods.json and the mod_config folder.
void init_mods_folder() {
    const fs::path config = get_config_path();
    fs::create_directories(config / "mods");
    fs::create_directories(config / "mod_config");
    registry().set_mods_config_path(config / "mods.json");
    registry().set_mod_config_directory(config / "mod_config");
}

// The scan runs under the mutex, and its errors are printed after the mutex is released. The mods
// config is loaded after the scan.
void scan_mods() {
    std::vector<ModOpenErrorDetails> errors;
    {
        std::lock_guard lock(registry_mutex());
        errors = registry().scan_mod_folder(get_mods_directory());
    }
    for (const ModOpenErrorDetails& error : errors) {
        std::printf("Error opening mod %s: %u (%s)\n", error.mod_path.string().c_str(), error.error,
                    error.error_param.c_str());
    }
    registry().load_mods_config();
}

fs::path get_mods_directory() {
    return get_config_path() / "mods";
}

// Codes 1 to 3 have their own text; any other code gets the unknown-reason text.
std::string get_mod_block_reason_text(int32_t reason) {
    switch (reason) {
    case 1:
        return "This mod has already been integrated into the game";
    case 2:
        return "This version of the mod is known to cause issues. Please update it";
    case 3:
        return "This mod is known to cause issues. Please uninstall it";
    default:
        return "Reason is unknown";
    }
}

std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) {
    std::lock_guard lock(registry_mutex());
    return registry().get_details_for_mod(mod_id);
}

std::vector<ModDetails> get_mod_details(const std::string& mod_game_id) {
    std::lock_guard lock(registry_mutex());
    return registry().get_mod_details(mod_game_id);
}

bool is_mod_enabled(const std::string& mod_id) {
    std::lock_guard lock(registry_mutex());
    return registry().is_mod_enabled(mod_id);
}

bool is_mod_auto_enabled(const std::string& mod_id) {
    std::lock_guard lock(registry_mutex());
    return registry().is_mod_auto_enabled(mod_id);
}

} // namespace tivra::mods
