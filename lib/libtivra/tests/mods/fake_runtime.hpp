// Stands in for the runtime's services that the configuration natives use: a guest heap
// that records its blocks, the save file, the export tables and the locked wrappers over
// a registry the test owns.
#pragma once

#include "tivra/mods/runtime_services.hpp"

#include <map>
#include <string>
#include <utility>

namespace tivra::mods::testing {

struct FakeRuntime {
    ModRegistry* registry = nullptr;
    std::map<std::string, void*> base_exports;
    std::map<std::string, overlays::ModAwareExport> mod_aware_exports;
    std::map<uint32_t, uint32_t> heap_blocks; // offset in the emulated memory -> size
    uint32_t heap_next = 0x100000;
    bool heap_exhausted = false;
    std::filesystem::path save_file_path;
    std::pair<std::string, std::string> changed_save_file;
    std::filesystem::path mods_directory;
};

FakeRuntime& fake_runtime();

} // namespace tivra::mods::testing
