// What the mod API natives need of the runtime beyond its export tables and the mod
// registry's wrappers: the guest heap, the save file and the mods folder.
#pragma once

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

namespace tivra::mods {

std::filesystem::path get_mods_directory();

} // namespace tivra::mods
