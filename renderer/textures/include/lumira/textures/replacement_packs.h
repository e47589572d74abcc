// The loaded texture packs, in priority order (a later pack wins): each pack's file system,
// resolved replacements, preload list and low-resolution mip cache, without any GPU work.
// The texture cache owns one and calls it under its own mutex; it has no lock of its own.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumira/textures/file_system.h"
#include "lumira/textures/low_mip_cache.h"
#include "lumira/textures/replacement_database.h"
#include "lumira/textures/replacement_image.h"

namespace Lumira {

// A pack folder, or a pack archive with the folder inside it that holds the pack.
struct ReplacementDirectory {
    std::filesystem::path directoryPath;
    std::string innerFolder;
};

struct ReplacementPack {
    // Shared with the stream threads reading from it.
    std::shared_ptr<const FileSystem> fileSystem;
    ResolvedPathMap resolvedPaths;
    StreamedPathSet streamedPaths;
    uint32_t hashVersion = 0; // 0 while the pack has no usable database
    std::vector<uint8_t> lowMipCacheBytes;
};

// A low-resolution texture of one pack file, its mips lying in the pack's lowMipCacheBytes.
struct LowMipTexture {
    uint32_t packIndex = 0;
    LowMipCacheEntry entry;
};

enum class PackLoadStage : uint32_t { Opening, ReadingDatabase, Resolving, ReadingLowMipCache, Preloading, Done };

struct PackLoadProgress {
    PackLoadStage stage = PackLoadStage::Opening;
    uint32_t packIndex = 0;
    uint32_t packCount = 0;
    const std::filesystem::path* packPath = nullptr;
    // While preloading: images read so far of all the packs' preload images.
    uint64_t imagesDone = 0;
    uint64_t imageCount = 0;
};

using PackProgressCallback = std::function<void(const PackLoadProgress&)>;

// Shows progress on one terminal line of standard error.
void printPackProgress(const PackLoadProgress& progress);

const char* packLoadStageName(PackLoadStage stage);

// Largest pack files read whole: anything bigger is refused before allocating.
constexpr uint64_t MaxDatabaseFileSize = uint64_t{64} << 20;
constexpr uint64_t MaxLowMipCacheFileSize = uint64_t{1} << 30;

class ReplacementPacks {
public:
    // Replaces the loaded packs. False, with nothing loaded, when a pack cannot be opened;
    // a pack whose database or low-mip cache is unusable loads but replaces less.
    bool load(const std::vector<ReplacementDirectory>& directories, const PackProgressCallback& progress = {});
    void clear();

    // The replacement of a texture: `hashByVersion` holds its hash for each hash version up
    // to 5. The last pack that has one wins; expectedHash (0 for any) must equal the hash used.
    const ReplacementResolvedPath* findReplacement(const std::array<uint64_t, 6>& hashByVersion,
                                                   uint64_t expectedHash = 0) const;
    const LowMipTexture* findLowMipTexture(const std::string& relativePath) const;
    const std::unordered_map<std::string, LowMipTexture>& lowMipTextures() const { return lowMipTextures_; }

    // Whether the one loaded pack is a folder, whose database can be edited.
    bool singleDirectory() const { return singleDirectory_; }
    const std::vector<ReplacementDirectory>& directories() const { return directories_; }
    std::vector<ReplacementPack>& packs() { return packs_; }
    const std::vector<ReplacementPack>& packs() const { return packs_; }
    // Hash versions of the loaded databases, ascending.
    const std::vector<uint32_t>& hashVersions() const { return hashVersions_; }
    // The single folder's database (the default one when it has none usable).
    ReplacementDatabase& database() { return database_; }
    const ReplacementDatabase& database() const { return database_; }

    // Editing the single folder pack's database: every operation does nothing, or returns
    // false, unless singleDirectory(). Changes stay in memory until saveDatabase().

    // Makes the pack file at relativePath the replacement of hash; false when the file is
    // missing, outside the pack or neither DDS nor PNG. The decoded image goes to `decoded`.
    bool addReplacement(uint64_t hash, const std::string& relativePath, ReplacementShift shift,
                        ReplacementImage* decoded = nullptr);
    void setDefaultShift(ReplacementShift shift);
    void setDefaultOperation(ReplacementOperation operation);
    // True when the hash has a resolved file whose operation or shift may have changed.
    bool setReplacementShift(uint64_t hash, ReplacementShift shift);
    bool setReplacementOperation(uint64_t hash, ReplacementOperation operation);
    bool updateReplacement(uint64_t hash, const ReplacementTexture& entry);
    // Drops entries without a path that no file of the pack backs.
    void removeUnusedEntries();
    // Writes "lumira.json" through "lumira.json.new", keeping the previous one as "lumira.json.old".
    bool saveDatabase();

private:
    std::unique_ptr<FileSystem> openFileSystem(const ReplacementDirectory& directory, size_t directoryCount);
    void readDatabase(uint32_t packIndex, std::vector<uint32_t>& versions,
                      const std::function<void(PackLoadStage)>& report);
    void readLowMipCache(uint32_t packIndex);

    std::vector<ReplacementDirectory> directories_;
    std::vector<ReplacementPack> packs_;
    std::vector<uint32_t> hashVersions_;
    std::unordered_map<std::string, LowMipTexture> lowMipTextures_;
    ReplacementDatabase database_;
    bool singleDirectory_ = false;
};

} // namespace Lumira
