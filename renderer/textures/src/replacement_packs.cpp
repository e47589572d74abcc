/*
 * Loads an ordered list of replacement packs, each a folder or a zip archive, and answers texture
 * lookups across them. load opens every pack first, then reads each pack's lumira.json database
 * and low mip cache from the last pack to the first, and keeps the sorted distinct hash versions
 * seen. findReplacement also searches from the last pack, so a later pack overrides an earlier one
 * for the same hash. When the list is exactly one plain folder, its parsed database is kept in
 * database_ for the editing functions.
 */
#include "lumira/textures/replacement_packs.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace Lumira {

namespace fs = std::filesystem;

namespace {

constexpr const char* DatabaseFileName = "lumira.json";
constexpr const char* LowMipCacheFileName = "lumira-low-mip-cache.bin";

// The whole file when it is present, not empty and at most maxSize bytes long.
std::vector<uint8_t> readPackFile(const FileSystem& fileSystem, const std::string& path, uint64_t maxSize) {
    const uint64_t size = fileSystem.getSize(path);
    if (size == 0) {
        return {};
    }
    if (size > maxSize) {
        std::fprintf(stderr, "Pack file %s is too large (%llu bytes).\n", path.c_str(), (unsigned long long)size);
        return {};
    }
    std::vector<uint8_t> bytes(size);
    if (!fileSystem.load(path, bytes.data(), size)) {
        std::fprintf(stderr, "Failed to read %s from a pack.\n", path.c_str());
        return {};
    }
    return bytes;
}

} // namespace

const char* packLoadStageName(PackLoadStage stage) {
    switch (stage) {
    case PackLoadStage::Opening: return "opening";
    case PackLoadStage::ReadingDatabase: return "reading database";
    case PackLoadStage::Resolving: return "resolving files";
    case PackLoadStage::ReadingLowMipCache: return "reading low mip cache";
    case PackLoadStage::Preloading: return "preloading images";
    case PackLoadStage::Done: return "done";
    }
    return "";
}

// \r moves the cursor to the start of the line and \x1b[K clears the rest, so each report
// overwrites the last; only Done ends the line.
void printPackProgress(const PackLoadProgress& progress) {
    if (progress.stage == PackLoadStage::Done) {
        std::fprintf(stderr, "\rLoaded %u texture pack%s.\x1b[K\n", progress.packCount, progress.packCount == 1 ? "" : "s");
        return;
    }
    if (progress.stage == PackLoadStage::Preloading) {
        std::fprintf(stderr, "\rTexture packs: preloading images %llu/%llu...\x1b[K",
                     (unsigned long long)progress.imagesDone, (unsigned long long)progress.imageCount);
        std::fflush(stderr);
        return;
    }
    // Done carries no pack path, so the name is then empty.
    const std::string name = progress.packPath != nullptr ? progress.packPath->filename().string() : std::string();
    std::fprintf(stderr, "\rTexture pack %u/%u %s: %s...\x1b[K", progress.packIndex + 1, progress.packCount,
                 name.c_str(), packLoadStageName(progress.stage));
    std::fflush(stderr);
}

// A regular file opens as a zip archive rooted at innerFolder. A directory opens as a folder, and
// singleDirectory_ becomes true only when it is the sole pack. Anything else, including a path
// whose status cannot be read, returns null and makes load fail.
std::unique_ptr<FileSystem> ReplacementPacks::openFileSystem(const ReplacementDirectory& directory,
                                                             size_t directoryCount) {
    std::error_code error;
    const fs::file_status status = fs::status(directory.directoryPath, error);
    if (fs::is_regular_file(status)) {
        std::string reason;
        auto archive = FileSystemZip::create(directory.directoryPath, directory.innerFolder, &reason);
        if (!archive) {
            std::fprintf(stderr, "Failed to load file system as a pack for replacements.\n%s\n", reason.c_str());
            return nullptr;
        }
        return archive;
    }
    if (fs::is_directory(status)) {
        singleDirectory_ = directoryCount == 1;
        return std::make_unique<FileSystemDirectory>(directory.directoryPath);
    }
    std::fprintf(stderr, "Failed to identify what type of filesystem the path is.\n");
    return nullptr;
}

bool ReplacementPacks::load(const std::vector<ReplacementDirectory>& directories, const PackProgressCallback& progress) {
    // Clearing first means a failed load leaves no partial state; one pack that fails to open
    // clears everything again.
    clear();
    directories_ = directories;
    const auto packCount = uint32_t(directories.size());
    auto report = [&](PackLoadStage stage, uint32_t index) {
        if (progress) {
            progress({stage, index, packCount, index < packCount ? &directories[index].directoryPath : nullptr});
        }
    };

    for (uint32_t i = 0; i < packCount; i++) {
        report(PackLoadStage::Opening, i);
        std::unique_ptr<FileSystem> fileSystem = openFileSystem(directories[i], directories.size());
        if (!fileSystem) {
            clear();
            return false;
        }
        packs_.push_back(ReplacementPack{std::move(fileSystem), {}, {}, 0, {}});
    }

    // From the last pack to the first, so a later pack's low-mip textures win.
    std::vector<uint32_t> versions;
    // i-- > 0 runs from packCount - 1 down to 0 and runs no times for an empty list.
    for (uint32_t i = packCount; i-- > 0;) {
        readDatabase(i, versions, [&](PackLoadStage stage) { report(stage, i); });
        report(PackLoadStage::ReadingLowMipCache, i);
        readLowMipCache(i);
    }
    // Sorted and unique, which addReplacement relies on when it inserts with upper_bound.
    std::sort(versions.begin(), versions.end());
    versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
    hashVersions_ = std::move(versions);
    report(PackLoadStage::Done, packCount);
    return true;
}

void ReplacementPacks::readDatabase(uint32_t packIndex, std::vector<uint32_t>& versions,
                                    const std::function<void(PackLoadStage)>& report) {
    ReplacementPack& pack = packs_[packIndex];
    report(PackLoadStage::ReadingDatabase);
    // A pack with no database keeps an empty resolved map, which findReplacement skips.
    const std::vector<uint8_t> bytes = readPackFile(*pack.fileSystem, DatabaseFileName, MaxDatabaseFileSize);
    if (bytes.empty()) {
        return;
    }
    try {
        ReplacementDatabase database =
            ReplacementDatabase::fromJsonText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // A hash version above MaxHashVersion skips the pack without a message and leaves its
        // version unrecorded.
        if (database.configuration.hashVersion > ReplacementDatabase::MaxHashVersion) {
            return;
        }
        report(PackLoadStage::Resolving);
        database.resolvePaths(*pack.fileSystem, packIndex, pack.resolvedPaths, pack.streamedPaths);
        pack.hashVersion = database.configuration.hashVersion;
        versions.push_back(pack.hashVersion);
        if (singleDirectory_) {
            database_ = std::move(database);
        }
    } catch (const std::exception& exception) {
        // Parse errors and folder walks that fail leave this pack without replacements.
        pack.resolvedPaths.clear();
        pack.streamedPaths.clear();
        std::fprintf(stderr, "JSON parsing error: %s\n", exception.what());
    }
}

void ReplacementPacks::readLowMipCache(uint32_t packIndex) {
    ReplacementPack& pack = packs_[packIndex];
    std::vector<uint8_t> bytes = readPackFile(*pack.fileSystem, LowMipCacheFileName, MaxLowMipCacheFileSize);
    if (bytes.empty()) {
        return;
    }
    std::string error;
    std::optional<std::vector<LowMipCacheEntry>> entries = parseLowMipCache(bytes, &error);
    if (!entries) {
        std::fprintf(stderr, "Failed to load low mip cache.\n%s\n", error.c_str());
        return;
    }
    for (LowMipCacheEntry& entry : *entries) {
        // A path an earlier-read (later-listed) pack provides keeps that pack's texture.
        const std::string path = entry.relativePath;
        lowMipTextures_.try_emplace(path, LowMipTexture{packIndex, std::move(entry)});
    }
    pack.lowMipCacheBytes = std::move(bytes);
}

void ReplacementPacks::clear() {
    directories_.clear();
    packs_.clear();
    hashVersions_.clear();
    lowMipTextures_.clear();
    database_ = ReplacementDatabase();
    singleDirectory_ = false;
}

const ReplacementResolvedPath* ReplacementPacks::findReplacement(const std::array<uint64_t, 6>& hashByVersion,
                                                                 uint64_t expectedHash) const {
    // Each pack uses the hash for its own version, clamped to the last slot: version 2 reads
    // hashByVersion[2] and version 9 reads [5]. A non-zero expectedHash skips packs whose hash
    // differs.
    for (size_t i = packs_.size(); i-- > 0;) {
        const ReplacementPack& pack = packs_[i];
        if (pack.resolvedPaths.empty()) {
            continue;
        }
        const uint64_t hash = hashByVersion[std::min<size_t>(pack.hashVersion, hashByVersion.size() - 1)];
        if (expectedHash != 0 && hash != expectedHash) {
            continue;
        }
        if (const auto it = pack.resolvedPaths.find(hash); it != pack.resolvedPaths.end()) {
            return &it->second;
        }
    }
    return nullptr;
}

const LowMipTexture* ReplacementPacks::findLowMipTexture(const std::string& relativePath) const {
    const auto it = lowMipTextures_.find(relativePath);
    // The pointer stays valid until lowMipTextures_ changes, as load and clear do.
    return it == lowMipTextures_.end() ? nullptr : &it->second;
}

} // namespace Lumira
