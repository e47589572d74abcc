// The one mod registry of the process and the mutex that every access from outside the
// mod system takes, with the locked wrappers over it.
#pragma once

#include "tivra/mods/mod_registry.hpp"

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tivra::mods {

// Lock order: the game-start mutex before this one.
ModRegistry& registry();
std::mutex& registry_mutex();

// Locked wrappers.
std::string get_latest_game_mode();
void set_latest_game_mode(const std::string& game_mode);
config::ConfigValue get_mod_config_value(size_t mod_index, const std::string& option_id);
Version get_mod_version(size_t mod_index);
std::string get_mod_id(size_t mod_index);
std::filesystem::path get_mod_path(size_t mod_index);
DependencyStatus is_dependency_met(size_t mod_index, const std::string& dependency_id);
std::optional<ModDetails> get_details_for_mod(const std::string& mod_id);
std::vector<ModDetails> get_mod_details(const std::string& mod_game_id);
bool is_mod_enabled(const std::string& mod_id);
bool is_mod_auto_enabled(const std::string& mod_id);
std::string get_mod_display_name(size_t mod_index);
std::pair<std::string, std::string> get_mod_import_info(size_t mod_index, size_t import_index);
bool is_mod_blocked(const std::string& mod_id, const Version& version);
int32_t get_mod_block_reason(const std::string& mod_id);
std::string get_mod_id_from_filename(const std::filesystem::path& filename);
void close_mods();
// Enabling asks the save thread to write "mods.json".
void enable_mod(const std::string& mod_id, bool enabled);
void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, uint64_t index);
config::ConfigSchema get_mod_config_schema(const std::string& mod_id);
// The option set of a mod; null for an unknown id. Valid until the mods are closed.
config::Config* get_mod_config(const std::string& mod_id);
std::vector<uint8_t> get_mod_thumbnail(const std::string& mod_id);

} // namespace tivra::mods
