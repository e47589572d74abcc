// The runtime's way to the mod registry: the mods folder and mod list prepared at start,
// the folder scan, and locked wrappers that each hold the mod-registry mutex around one
// registry call.
#pragma once

#include "tivra/mod_registry.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tivra::mods {

// Creates "mods" and "mod_config" in the configuration folder and names the registry's
// mod list "mods.json" there. Before any other runtime thread exists.
void init_mods_folder();
// Opens the mods in the mods folder, prints the failures, then applies the mod list.
void scan_mods();
std::filesystem::path get_mods_directory();
std::string get_mod_block_reason_text(int32_t reason);

std::optional<ModDetails> get_details_for_mod(const std::string& mod_id);
std::vector<ModDetails> get_mod_details(const std::string& mod_game_id);
bool is_mod_enabled(const std::string& mod_id);
bool is_mod_auto_enabled(const std::string& mod_id);

} // namespace tivra::mods
