/*
 * Gives the replacement code one way to list, size and read pack files, whether the pack is a
 * folder on disk or a zip archive with an optional inner folder. Folder lookups first pass through
 * packRelativePath and then the platform helpers that look only below the root. Zip lookups use
 * the entry names gathered when the archive was opened. Both hand out iterators over pack-relative
 * names with '/' separators. load succeeds only for the exact size getSize reports.
 */
#include "lumira/textures/file_system.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "lumira/textures/replacement_database.h"
#include "platform/regular_file.h"
#include "zip/archive.hpp"

namespace Lumira {

namespace fs = std::filesystem;

// Returns a normalised relative path, or an empty one when the input is empty, absolute or would
// leave the pack. Normalising comes first, so "textures\\..\\a.png" becomes "a.png" and is kept,
// while "..\\a.png" keeps its ".." and is refused.
std::filesystem::path packRelativePath(const std::string& path) {
    const std::string text = forwardSlashes(path);
    const fs::path relative = fs::path(text).lexically_normal();
    if (text.empty() || relative.has_root_name() || relative.has_root_directory() || relative.empty()) {
        return {};
    }
    // Any ".." or "." left after normalising would point at or above the root, so one such part
    // refuses the whole path.
    for (const fs::path& part : relative) {
        if (part == ".." || part == ".") {
            return {};
        }
    }
    return relative;
}

namespace {

// Walks regular files only: links are skipped, as reading would refuse them.
class FileSystemDirectoryIterator final : public FileSystemIteratorImplementation {
public:
    // A default-constructed walk equals the end of every walk, so FileSystemDirectory keeps one as
    // its end iterator.
    FileSystemDirectoryIterator() = default;
    // The walk starts on the first regular file, so an empty folder begins at the end.
    explicit FileSystemDirectoryIterator(const fs::path& root) : iterator_(root), root_(root) { skipToFile(); }

    // The relative name is built once after each step and cached until increment clears it.
    const std::string& get() override {
        if (!currentPathValid_) {
            currentPath_ = iterator_->path().lexically_relative(root_).generic_string();
            currentPathValid_ = true;
        }
        return currentPath_;
    }

    void increment() override {
        currentPathValid_ = false;
        ++iterator_;
        skipToFile();
    }

    bool equals(const FileSystemIteratorImplementation& other) const override {
        return iterator_ == static_cast<const FileSystemDirectoryIterator&>(other).iterator_;
    }

private:
    void skipToFile() {
        while (iterator_ != fs::recursive_directory_iterator() &&
               (iterator_->is_symlink() || !iterator_->is_regular_file())) {
            ++iterator_;
        }
    }

    fs::recursive_directory_iterator iterator_;
    fs::path root_;
    std::string currentPath_;
    bool currentPathValid_ = false;
};

class FileSystemZipIterator final : public FileSystemIteratorImplementation {
public:
    explicit FileSystemZipIterator(FileSystemZip::EntryMap::const_iterator position) : position_(position) {}

    const std::string& get() override { return position_->first; }
    void increment() override { ++position_; }
    bool equals(const FileSystemIteratorImplementation& other) const override {
        return position_ == static_cast<const FileSystemZipIterator&>(other).position_;
    }

private:
    FileSystemZip::EntryMap::const_iterator position_;
};

} // namespace

FileSystemDirectory::FileSystemDirectory(fs::path root)
    : root_(std::move(root)), endIterator_(std::make_shared<FileSystemDirectoryIterator>()) {}

FileSystemIterator FileSystemDirectory::begin() const {
    return FileSystemIterator(std::make_shared<FileSystemDirectoryIterator>(root_));
}

// The destination must hold size bytes. The read is capped at size and must return exactly that
// many, so a file that changed after getSize fails instead of filling only part of the buffer.
bool FileSystemDirectory::load(const std::string& path, uint8_t* destination, uint64_t size) const {
    const fs::path relative = packRelativePath(path);
    if (relative.empty()) {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (platform::read_regular_file_below(root_, relative, size, bytes) != platform::FileReadStatus::Read ||
        bytes.size() != size) {
        return false;
    }
    std::memcpy(destination, bytes.data(), bytes.size());
    return true;
}

// 0 means a missing or refused path, an empty file, or a file_size error alike.
uint64_t FileSystemDirectory::getSize(const std::string& path) const {
    const fs::path relative = packRelativePath(path);
    if (relative.empty() || !platform::regular_file_exists_below(root_, relative)) {
        return 0;
    }
    std::error_code error;
    const uintmax_t size = fs::file_size(root_ / relative, error);
    return error ? 0 : size;
}

bool FileSystemDirectory::exists(const std::string& path) const {
    const fs::path relative = packRelativePath(path);
    return !relative.empty() && platform::regular_file_exists_below(root_, relative);
}

// Gives the name as the folder stores it; for example "a\\b\\..\\c.png" becomes "a/c.png". Returns
// an empty string when no such regular file exists.
std::string FileSystemDirectory::makeCanonical(const std::string& path) const {
    const fs::path relative = packRelativePath(path);
    if (relative.empty() || !platform::regular_file_exists_below(root_, relative)) {
        return {};
    }
    return relative.generic_string();
}

std::unique_ptr<FileSystemZip> FileSystemZip::create(const fs::path& archivePath, const std::string& innerFolder,
                                                     std::string* error) {
    std::unique_ptr<FileSystemZip> fileSystem(new FileSystemZip());
    fileSystem->archive_ = zip::Archive::open_file(archivePath, error);
    if (!fileSystem->archive_) {
        return nullptr;
    }
    // With inner folder "pack", "pack/a.png" (or "pack\\a.png", since slashes are turned first) is
    // listed as "a.png" and "other/b.png" is skipped.
    const std::string prefix = innerFolder.empty() ? std::string() : innerFolder + "/";
    for (const zip::Entry& entry : fileSystem->archive_->entries()) {
        if (entry.is_directory() || !entry.is_supported()) {
            continue;
        }
        std::string name = forwardSlashes(entry.name);
        if (!prefix.empty()) {
            if (!name.starts_with(prefix)) {
                continue;
            }
            name.erase(0, prefix.size());
        }
        // A later entry of the same name wins.
        fileSystem->entries_[std::move(name)] = &entry;
    }
    // Taken only once the map is complete, so no insertion follows it.
    fileSystem->endIterator_ = FileSystemIterator(std::make_shared<FileSystemZipIterator>(fileSystem->entries_.end()));
    return fileSystem;
}

FileSystemZip::~FileSystemZip() = default;

FileSystemIterator FileSystemZip::begin() const {
    return FileSystemIterator(std::make_shared<FileSystemZipIterator>(entries_.begin()));
}

// The name is matched exactly, without packRelativePath, so "a\\b.png" finds nothing because
// stored names use '/'.
bool FileSystemZip::load(const std::string& path, uint8_t* destination, uint64_t size) const {
    const auto it = entries_.find(path);
    if (it == entries_.end() || size != it->second->uncompressed_size) {
        return false;
    }
    return archive_->extract(*it->second, std::span<uint8_t>(destination, size));
}

uint64_t FileSystemZip::getSize(const std::string& path) const {
    const auto it = entries_.find(path);
    return it == entries_.end() ? 0 : it->second->uncompressed_size;
}

bool FileSystemZip::exists(const std::string& path) const { return entries_.contains(path); }

// Zip names are already in stored form, so the path comes back unchanged even when no entry has
// it.
std::string FileSystemZip::makeCanonical(const std::string& path) const { return path; }

} // namespace Lumira
