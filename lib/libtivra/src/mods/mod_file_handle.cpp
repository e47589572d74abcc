#include "tivra/mods/mod_file_handle.hpp"

#include <zip/archive.hpp>

#include <fstream>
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

// The path of a regular file inside the root: never outside it, never a folder, a link or
// a device or pipe that could block the reader.
std::optional<fs::path> regular_file_below(const fs::path& root, const std::string& name) {
    std::optional<fs::path> path = zip::resolve_entry_path(root, name);
    if (!path) {
        return std::nullopt;
    }
    std::error_code ec;
    fs::file_status status = fs::symlink_status(*path, ec);
    if (ec || !fs::is_regular_file(status)) {
        return std::nullopt;
    }
    return path;
}

} // namespace

std::vector<uint8_t> LooseModFileHandle::read_file(const std::string& name, bool& exists) const {
    exists = false;
    std::optional<fs::path> path = regular_file_below(root_path_, name);
    if (!path) {
        return {};
    }
    std::ifstream file(*path, std::ios::binary);
    if (!file) {
        return {};
    }
    std::vector<uint8_t> bytes;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || !file) {
        return {};
    }
    bytes.resize(size_t(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return {};
    }
    exists = true;
    return bytes;
}

bool LooseModFileHandle::file_exists(const std::string& name) const {
    return regular_file_below(root_path_, name).has_value();
}

} // namespace tivra::mods
