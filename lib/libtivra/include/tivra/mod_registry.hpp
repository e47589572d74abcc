// The part of the mod registry that the runtime uses: the known mod game ids, the mod list
// file with the latest game mode, and the queries the game start and the command line
// make. It opens no mods yet: scans and loads report nothing and place no code.
#pragma once

#include "tivra/game.hpp"
#include "tivra/version.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tivra::mods {

struct ModOpenErrorDetails {
    std::filesystem::path mod_path;
    uint32_t error;
    std::string error_param;
};

struct ModLoadErrorDetails {
    std::string mod_id;
    uint32_t error;
    std::string error_param;
};

struct ModDetails {
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    Version version;
    std::vector<std::string> authors;
    bool enabled_by_default = false;
    bool custom_gamemode = false;
};

class ModRegistry {
public:
    // Adds a mod game id; an id already present keeps its place.
    void register_game(const std::string& mod_game_id);
    const std::vector<std::string>& mod_game_ids() const { return mod_game_ids_; }

    void set_mods_config_path(const std::filesystem::path& path) { mods_config_path_ = path; }
    void set_mod_config_directory(const std::filesystem::path& path) { mod_config_directory_ = path; }

    std::vector<ModOpenErrorDetails> scan_mod_folder(const std::filesystem::path& mods_folder);
    // Reads the latest game mode from the mod list file.
    void load_mods_config();
    std::vector<ModLoadErrorDetails> load_mods(const GameEntry& game, const std::string& game_mode,
                                               uint8_t* rdram, uint32_t address, uint32_t& code_size);

    std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) const;
    std::vector<ModDetails> get_mod_details(const std::string& mod_game_id) const;
    bool is_mod_enabled(const std::string& mod_id) const;
    bool is_mod_auto_enabled(const std::string& mod_id) const;

    std::string get_latest_game_mode() const { return latest_game_mode_; }
    // Stores the mode and rewrites the mod list file.
    void set_latest_game_mode(const std::string& game_mode);

private:
    std::vector<std::string> mod_game_ids_;
    std::filesystem::path mods_config_path_;
    std::filesystem::path mod_config_directory_;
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
