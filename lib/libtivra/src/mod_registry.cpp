#include "tivra/mod_registry.hpp"

#include "platform/safe_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace tivra::mods {

void ModRegistry::register_game(const std::string& mod_game_id) {
    if (std::find(mod_game_ids_.begin(), mod_game_ids_.end(), mod_game_id) == mod_game_ids_.end()) {
        mod_game_ids_.push_back(mod_game_id);
    }
}

std::vector<ModOpenErrorDetails> ModRegistry::scan_mod_folder(const std::filesystem::path&) {
    return {};
}

void ModRegistry::load_mods_config() {
    platform::read_file_with_backup(mods_config_path_, [&](std::string_view content, const std::filesystem::path&) {
        const nlohmann::json document = nlohmann::json::parse(content, nullptr, false);
        if (document.is_discarded()) {
            return false;
        }
        if (document.is_object()) {
            const auto mode = document.find("latest_game_mode");
            if (mode != document.end() && mode->is_string()) {
                latest_game_mode_ = mode->get<std::string>();
            }
        }
        return true;
    });
}

std::vector<ModLoadErrorDetails> ModRegistry::load_mods(const GameEntry&, const std::string&, uint8_t*, uint32_t,
                                                        uint32_t& code_size) {
    code_size = 0;
    return {};
}

std::optional<ModDetails> ModRegistry::get_details_for_mod(const std::string&) const {
    return std::nullopt;
}

std::vector<ModDetails> ModRegistry::get_mod_details(const std::string&) const {
    return {};
}

bool ModRegistry::is_mod_enabled(const std::string&) const {
    return false;
}

bool ModRegistry::is_mod_auto_enabled(const std::string&) const {
    return false;
}

void ModRegistry::set_latest_game_mode(const std::string& game_mode) {
    latest_game_mode_ = game_mode;
    if (mods_config_path_.empty()) {
        return;
    }
    // Keys in ascending order, 4-space indentation, no line break at the end.
    const nlohmann::json document = {
        {"enabled_mods", nlohmann::json::array()},
        {"latest_game_mode", latest_game_mode_},
        {"mod_order", nlohmann::json::array()},
    };
    std::string error;
    if (!platform::write_file_with_backup(mods_config_path_, document.dump(4), &error)) {
        std::fprintf(stderr, "Failed to save the mods configuration file %s: %s\n",
                     mods_config_path_.string().c_str(), error.c_str());
    }
}

ModRegistry& registry() {
    static ModRegistry instance;
    return instance;
}

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::string get_latest_game_mode() {
    std::lock_guard lock(registry_mutex());
    return registry().get_latest_game_mode();
}

void set_latest_game_mode(const std::string& game_mode) {
    std::lock_guard lock(registry_mutex());
    registry().set_latest_game_mode(game_mode);
}

} // namespace tivra::mods
