// Readers of one mod's files, the same for a zip archive on disk, a zip archive in memory
// and a folder. Names are relative to the mod's root with "/" between folders.
#pragma once

#include "tivra/mods/mod_errors.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zip {
class Archive;
}

namespace tivra::mods {

class ModFileHandle {
public:
    virtual ~ModFileHandle() = default;
    // The whole file; empty with exists false when the file is absent or unreadable.
    virtual std::vector<uint8_t> read_file(const std::string& name, bool& exists) const = 0;
    virtual bool file_exists(const std::string& name) const = 0;
};

// Names are matched exactly and case-sensitively against the full entry paths.
class ZipModFileHandle final : public ModFileHandle {
public:
    // FileError when the file cannot be opened, InvalidZip when it is not an archive.
    ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error);
    // Reads in place; the bytes must outlive the handle.
    ZipModFileHandle(std::span<const uint8_t> bytes, ModOpenError& error);
    ~ZipModFileHandle() override;

    std::vector<uint8_t> read_file(const std::string& name, bool& exists) const override;
    bool file_exists(const std::string& name) const override;

private:
    std::unique_ptr<zip::Archive> archive_;
};

// Names that would lead outside the folder (absolute, "..") name no file.
class LooseModFileHandle final : public ModFileHandle {
public:
    // FileError when the path's status cannot be read, NotAFileOrFolder when it is not a
    // folder (a symbolic link counts as none).
    LooseModFileHandle(const std::filesystem::path& root_path, ModOpenError& error);

    std::vector<uint8_t> read_file(const std::string& name, bool& exists) const override;
    bool file_exists(const std::string& name) const override;

private:
    std::filesystem::path root_path_;
};

} // namespace tivra::mods
