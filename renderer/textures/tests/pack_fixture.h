// Packs made on disk for the tests: a temporary folder, files in it, zip archives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zip_writer.hpp"

namespace Lumira::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file below the folder, making its parent folders.
    std::filesystem::path write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    std::filesystem::path write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> readFile(const std::filesystem::path& path);

} // namespace Lumira::test
