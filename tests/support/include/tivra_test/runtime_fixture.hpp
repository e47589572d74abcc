// What the runtime's device tests share: a real emulated memory (4 GiB reserved, the
// first 512 MiB writable) and a temporary configuration folder.
#pragma once

#include "platform/platform.h"
#include "tivra/game.hpp"
#include "tivra/mod_registry.hpp"
#include "tivra_test/temporary_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tivra_test {

class EmulatedMemory {
public:
    EmulatedMemory() {
        base_ = static_cast<uint8_t*>(platform::reserve_memory(reserved));
        if (base_ != nullptr && !platform::commit_memory(base_, writable)) {
            platform::release_memory(base_, reserved);
            base_ = nullptr;
        }
    }
    ~EmulatedMemory() {
        if (base_ != nullptr) {
            platform::release_memory(base_, reserved);
        }
    }
    EmulatedMemory(const EmulatedMemory&) = delete;
    EmulatedMemory& operator=(const EmulatedMemory&) = delete;

    uint8_t* rdram() const { return base_; }

private:
    static constexpr std::size_t reserved = std::size_t{1} << 32;
    static constexpr std::size_t writable = std::size_t{512} << 20;
    uint8_t* base_ = nullptr;
};

// A fresh folder registered as the configuration folder; removed afterwards, once the mod
// registry wrote what it still had to write there.
class ConfigFolder {
public:
    ConfigFolder() { tivra::register_config_path(std::filesystem::path(folder_.path())); }
    ~ConfigFolder() { tivra::mods::registry().flush_saves(); }
    ConfigFolder(const ConfigFolder&) = delete;
    ConfigFolder& operator=(const ConfigFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    TemporaryFolder folder_{"tivra-runtime"};
};

inline std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace tivra_test
