// Stands in for the runtime's guest heap and save file: the heap records its blocks.
#pragma once

#include "tivra/mods/runtime_services.hpp"

#include <map>
#include <string>
#include <utility>

namespace tivra::mods::testing {

struct FakeRuntime {
    std::map<uint32_t, uint32_t> heap_blocks; // offset in the emulated memory -> size
    uint32_t heap_next = 0x100000;
    bool heap_exhausted = false;
    std::filesystem::path save_file_path;
    std::pair<std::string, std::string> changed_save_file;
    std::filesystem::path mods_directory;
};

FakeRuntime& fake_runtime();

} // namespace tivra::mods::testing
