#include "tivra/mod_registry.hpp"

#include <algorithm>

namespace tivra::mods {

void ModRegistry::register_game(const std::string& mod_game_id) {
    if (std::find(mod_game_ids_.begin(), mod_game_ids_.end(), mod_game_id) == mod_game_ids_.end()) {
        mod_game_ids_.push_back(mod_game_id);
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
