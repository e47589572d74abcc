#include "tivra/mods/mod_file_handle.hpp"

#include <platform/regular_file.h>
#include <zip/archive.hpp>

#include <fstream>
#include <optional>
#include <system_error>

namespace tivra::mods {

namespace fs = std::filesystem;

ZipModFileHandle::ZipModFileHandle(const fs::path& path, ModOpenError& error) {
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
        error = ModOpenError::FileError;
        return;
    }
    probe.close();
    archive_ = zip::Archive::open_file(path);
    error = archive_ ? ModOpenError::Good : ModOpenError::InvalidZip;
}

ZipModFileHandle::ZipModFileHandle(std::span<const uint8_t> bytes, ModOpenError& error)
    : archive_(zip::Archive::open_memory(bytes)) {
    error = archive_ ? ModOpenError::Good : ModOpenError::InvalidZip;
}

ZipModFileHandle::~ZipModFileHandle() = default;

std::vector<uint8_t> ZipModFileHandle::read_file(const std::string& name, bool& exists) const {
    exists = false;
    const zip::Entry* entry = archive_ ? archive_->find(name) : nullptr;
    if (entry == nullptr) {
        return {};
    }
    std::optional<std::vector<uint8_t>> bytes = archive_->read(*entry);
    if (!bytes) {
        return {};
    }
    exists = true;
    return std::move(*bytes);
}

bool ZipModFileHandle::file_exists(const std::string& name) const {
    return archive_ && archive_->find(name) != nullptr;
}

LooseModFileHandle::LooseModFileHandle(const fs::path& root_path, ModOpenError& error) : root_path_(root_path) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(root_path, ec);
    if (ec) {
        error = ModOpenError::FileError;
    } else if (!fs::is_directory(status)) {
        error = ModOpenError::NotAFileOrFolder;
    } else {
        error = ModOpenError::Good;
    }
}

namespace {

// A name inside the mod as a path relative to its root; nothing for names that would leave it.
std::optional<fs::path> relative_path(const std::string& name) {
    return zip::resolve_entry_path(fs::path(), name);
}

} // namespace

// Only regular files are read, never a device or pipe that could block the reader, and no
// component of the name may be a link, so nothing outside the mod's folder is reached.
std::vector<uint8_t> LooseModFileHandle::read_file(const std::string& name, bool& exists) const {
    exists = false;
    std::optional<fs::path> relative = relative_path(name);
    std::vector<uint8_t> bytes;
    if (!relative || platform::read_regular_file_below(root_path_, *relative, zip::Archive::default_max_size,
                                                       bytes) != platform::FileReadStatus::Read) {
        return {};
    }
    exists = true;
    return bytes;
}

bool LooseModFileHandle::file_exists(const std::string& name) const {
    std::optional<fs::path> relative = relative_path(name);
    return relative && platform::regular_file_exists_below(root_path_, *relative);
}

} // namespace tivra::mods
