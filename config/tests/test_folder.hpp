// A fresh temporary configuration folder per test, with file helpers.
#pragma once

#include <tivra/config_path.hpp>
#include <tivra_test/temporary_folder.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tivra::config::testing {

// Each instance owns its own TemporaryFolder; copying is deleted so only one object manages that
// folder.
class TestFolder {
public:
    // Creates the mod_config subfolder and registers the folder as the config path, so code under
    // test resolves its files here.
    TestFolder() {
        std::filesystem::create_directories(path() / "mod_config");
        tivra::register_config_path(std::filesystem::path(path()));
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path() / name, std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream file(path() / name, std::ios::binary);
        // Reads the whole file in binary mode; a missing file gives an empty string because the
        // failed stream yields no characters.
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path() / name); }

private:
    tivra_test::TemporaryFolder folder_{"tivra-config"};
};

} // namespace tivra::config::testing
