// Read-only zip archives: mods (".nrm") and texture packs (".vud").
// Central directory with ZIP64, stored / deflate / zstd entries, CRC-32 checked, every size
// and offset bounded by the archive's own length.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {
class MappedFile;
}

namespace zip {

enum class Method : uint16_t {
    Stored = 0,
    Deflate = 8,
    Zstd = 93,
};

struct Entry {
    std::string name;            // full path inside the archive, as stored
    uint16_t method = 0;         // compression method number of the directory record
    uint16_t flags = 0;          // general-purpose bit flags
    uint32_t crc32 = 0;
    uint64_t compressed_size = 0;
    uint64_t uncompressed_size = 0;
    uint64_t local_header_offset = 0;
    uint16_t made_by = 0;              // "version made by": the high byte names the system
    uint32_t external_attributes = 0;  // on Unix, the file mode in the high 16 bits

    bool is_directory() const { return !name.empty() && name.back() == '/'; }
    // A symbolic link stored by a Unix archiver: its data is the link's target.
    bool is_symbolic_link() const { return (made_by >> 8) == 3 && ((external_attributes >> 16) & 0170000) == 0120000; }
    bool is_encrypted() const { return (flags & 1) != 0; }
    bool is_supported() const;
};

// Receives extracted bytes in order; returning false stops the extraction.
using ChunkSink = std::function<bool(std::span<const uint8_t> chunk)>;

class Archive {
public:
    // Reads the archive in place from memory; the bytes must outlive the archive.
    static std::unique_ptr<Archive> open_memory(std::span<const uint8_t> bytes, std::string* error = nullptr);
    // Maps the file read-only for the archive's lifetime.
    static std::unique_ptr<Archive> open_file(const std::filesystem::path& path, std::string* error = nullptr);

    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Entries in central-directory order.
    const std::vector<Entry>& entries() const { return entries_; }

    // Exact, case-sensitive lookup of the full path; with duplicate names the later entry wins.
    const Entry* find(std::string_view name) const;

    // Extracts into a buffer of exactly the entry's uncompressed size (which the caller must
    // only allocate for sizes it accepts: the size is the archive's claim). False when the entry is
    // unsupported, its data lies outside the archive, decompression fails or the CRC differs.
    bool extract(const Entry& entry, std::span<uint8_t> destination) const;

    // Extracts into a new vector; nullopt on failure or when the entry is larger than max_size.
    // The vector grows as data arrives, so a forged uncompressed size allocates nothing.
    std::optional<std::vector<uint8_t>> read(const Entry& entry, uint64_t max_size = default_max_size) const;
    std::optional<std::vector<uint8_t>> read(std::string_view name, uint64_t max_size = default_max_size) const;

    // Streams the entry in chunks. The sink sees the bytes before the CRC is known: on a false
    // result the caller must discard what it received.
    bool extract_to(const Entry& entry, const ChunkSink& sink) const;

    static constexpr uint64_t default_max_size = uint64_t{1} << 31;

private:
    Archive() = default;
    bool parse(std::string* error);
    std::optional<std::span<const uint8_t>> entry_data(const Entry& entry) const;

    std::unique_ptr<platform::MappedFile> file_;
    std::span<const uint8_t> bytes_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string_view, size_t> index_;
};

// The path an entry name stands for below root, or nullopt when the name is absolute, empty,
// carries a drive or a ".." component, or otherwise would leave root. Both '/' and '\' separate.
std::optional<std::filesystem::path> resolve_entry_path(const std::filesystem::path& root, std::string_view name);

} // namespace zip
