// What the mod API natives need of the translated-code runtime: the guest heap, the save
// file, the export tables and the locked wrappers of the mod registry. The runtime
// library defines them.
#pragma once

#include "tivra.h"
#include "tivra/mods/mod_config.hpp"
#include "tivra/mods/mod_registry.hpp"
#include "tivra/version.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tivra {

// A block of the guest heap inside the emulated memory, or null when none is free.
void* alloc(uint8_t* rdram, uint32_t size);
void free(uint8_t* rdram, void* pointer);

std::filesystem::path get_save_file_path();
// Waits for pending save writes, then switches to "saves"/folder/file + ".bin".
void change_save_file(const std::string& folder_name, const std::string& file_name);

} // namespace tivra

namespace tivra::overlays {

using ModAwareExport = void (*)(uint8_t* rdram, tivra_context* ctx, std::size_t mod_index);

// A name registered before keeps its first native.
void register_base_export(const std::string& name, void* native);
void register_mod_aware_export(const std::string& name, ModAwareExport function);

} // namespace tivra::overlays

namespace tivra::mods {

std::filesystem::path get_mods_directory();

// Locked wrappers: each holds the runtime's mod mutex around the registry's method.
ConfigValue get_mod_config_value(size_t mod_index, const std::string& option_id);
Version get_mod_version(size_t mod_index);
std::string get_mod_id(size_t mod_index);
std::filesystem::path get_mod_path(size_t mod_index);
DependencyStatus is_dependency_met(size_t mod_index, const std::string& dependency_id);

} // namespace tivra::mods
