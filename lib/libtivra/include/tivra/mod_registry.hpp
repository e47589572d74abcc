// The part of the mod registry that the game registry and the game start use: the set of
// known mod game ids and the latest game mode, behind the one mod-registry mutex.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace tivra::mods {

class ModRegistry {
public:
    // Adds a mod game id; an id already present keeps its place.
    void register_game(const std::string& mod_game_id);
    const std::vector<std::string>& mod_game_ids() const { return mod_game_ids_; }

    std::string get_latest_game_mode() const { return latest_game_mode_; }
    void set_latest_game_mode(const std::string& game_mode) { latest_game_mode_ = game_mode; }

private:
    std::vector<std::string> mod_game_ids_;
    std::string latest_game_mode_;
};

// The one registry and the mutex every access outside the mod system takes. Lock order:
// the game-start mutex before this one.
ModRegistry& registry();
std::mutex& registry_mutex();

// Locked wrappers.
std::string get_latest_game_mode();
void set_latest_game_mode(const std::string& game_mode);

} // namespace tivra::mods
