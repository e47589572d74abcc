// Read-only views of one texture pack, a folder or a zip archive (".vud"), addressed by
// UTF-8 paths relative to the pack root with '/' separators. No path given to a file system
// reaches outside its pack: absolute paths, ".." and symbolic links are refused.
// Operations other than walking may run on several threads at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace zip {
class Archive;
struct Entry;
} // namespace zip

namespace Lumira {

class FileSystemIteratorImplementation {
public:
    virtual ~FileSystemIteratorImplementation() = default;
    virtual const std::string& get() = 0;
    virtual void increment() = 0;
    virtual bool equals(const FileSystemIteratorImplementation& other) const = 0;
};

// Shares one implementation; walks run from begin() until equal to end().
class FileSystemIterator {
public:
    FileSystemIterator() = default;
    explicit FileSystemIterator(std::shared_ptr<FileSystemIteratorImplementation> implementation)
        : implementation_(std::move(implementation)) {}

    const std::string& operator*() const { return implementation_->get(); }
    FileSystemIterator& operator++() {
        implementation_->increment();
        return *this;
    }
    bool operator==(const FileSystemIterator& other) const { return implementation_->equals(*other.implementation_); }

private:
    std::shared_ptr<FileSystemIteratorImplementation> implementation_;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual FileSystemIterator begin() const = 0;
    virtual FileSystemIterator end() const = 0;
    // True only when the whole file, exactly `size` bytes long, was placed at the destination.
    virtual bool load(const std::string& path, uint8_t* destination, uint64_t size) const = 0;
    // The file's size in bytes, 0 when absent.
    virtual uint64_t getSize(const std::string& path) const = 0;
    virtual bool exists(const std::string& path) const = 0;
    // The file system's own form of the path, empty when there is no such file.
    virtual std::string makeCanonical(const std::string& path) const = 0;
};

// A plain relative path (no root, no "..", no empty name), or empty when it is not one.
std::filesystem::path packRelativePath(const std::string& path);

// A pack folder; reads the disk afresh on every call. Symbolic links are neither walked nor read.
class FileSystemDirectory final : public FileSystem {
public:
    explicit FileSystemDirectory(std::filesystem::path root);

    FileSystemIterator begin() const override;
    FileSystemIterator end() const override { return endIterator_; }
    bool load(const std::string& path, uint8_t* destination, uint64_t size) const override;
    uint64_t getSize(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    std::string makeCanonical(const std::string& path) const override;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    FileSystemIterator endIterator_;
};

// A zip archive, mapped once; its directory is indexed at creation. Entries are checked by
// size and CRC-32 on every load.
class FileSystemZip final : public FileSystem {
public:
    // Null when the archive cannot be mapped or read; `innerFolder` selects a folder inside it.
    static std::unique_ptr<FileSystemZip> create(const std::filesystem::path& archivePath,
                                                 const std::string& innerFolder, std::string* error = nullptr);
    ~FileSystemZip() override;

    FileSystemIterator begin() const override;
    FileSystemIterator end() const override { return endIterator_; }
    bool load(const std::string& path, uint8_t* destination, uint64_t size) const override;
    uint64_t getSize(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    std::string makeCanonical(const std::string& path) const override;

    using EntryMap = std::unordered_map<std::string, const zip::Entry*>;

private:
    FileSystemZip() = default;

    std::unique_ptr<zip::Archive> archive_;
    EntryMap entries_;
    FileSystemIterator endIterator_;
};

} // namespace Lumira
