// The mods folder and mod list prepared at start, the folder scan, and the texts of block
// reasons. The locked wrappers over the registry are in "tivra/mod_registry.hpp".
#pragma once

#include "tivra/mod_registry.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tivra::mods {

// Creates "mods" and "mod_config" in the configuration folder and names the registry's
// mod list "mods.json" there. Before any other runtime thread exists.
void init_mods_folder();
// Opens the mods in the mods folder, prints the failures, then applies the mod list.
void scan_mods();
std::filesystem::path get_mods_directory();
std::string get_mod_block_reason_text(int32_t reason);

} // namespace tivra::mods
