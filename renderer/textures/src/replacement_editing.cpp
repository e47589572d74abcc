// Editing the database of a single loaded folder pack.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "lumira/textures/replacement_packs.h"

namespace Lumira {

namespace fs = std::filesystem;

bool ReplacementPacks::addReplacement(uint64_t hash, const std::string& relativePath, ReplacementShift shift,
                                      ReplacementImage* decoded) {
    // Only one plain folder loaded alone sets singleDirectory_, so archives and multi-pack setups
    // cannot be edited. Nothing changes until the file has loaded and decoded as DDS or PNG. On
    // success the decoded image goes to decoded when it is non-null. The lone pack's resolved map
    // also gets a record, so lookups find the file at once without a reload.
    if (!singleDirectory_) {
        return false;
    }
    const FileSystem& fileSystem = *packs_[0].fileSystem;
    // An empty canonical path or a file size of zero rejects the edit before any state is touched.
    const std::string path = fileSystem.makeCanonical(relativePath);
    const uint64_t size = fileSystem.getSize(path);
    if (path.empty() || size == 0) {
        return false;
    }
    std::vector<uint8_t> bytes(size);
    if (!fileSystem.load(path, bytes.data(), size)) {
        return false;
    }
    std::optional<ReplacementImage> image = decodeReplacementImage(bytes);
    if (!image) {
        return false;
    }
    if (decoded != nullptr) {
        *decoded = std::move(*image);
    }

    // A folder that had no usable database now has one, of the edited database's hash version.
    packs_[0].hashVersion = database_.configuration.hashVersion;
    // hashVersions_ is kept sorted and without duplicates, as load builds it; inserting at
    // upper_bound keeps that order, e.g. {1, 3} plus 2 becomes {1, 2, 3}.
    if (std::find(hashVersions_.begin(), hashVersions_.end(), packs_[0].hashVersion) == hashVersions_.end()) {
        hashVersions_.insert(std::upper_bound(hashVersions_.begin(), hashVersions_.end(), packs_[0].hashVersion),
                             packs_[0].hashVersion);
    }

    ReplacementTexture entry;
    entry.path = removeKnownExtension(path);
    // The hash is stored as a string, and a non-empty hashes.lumira is what setReplacementShift
    // and setReplacementOperation test to know an entry exists.
    entry.hashes.lumira = stringFromHash(hash);
    entry.shift = shift;
    database_.addReplacement(entry);
    // Filters see the file's path with its extension, as they do when the pack is loaded again.
    packs_[0].resolvedPaths[hash] = ReplacementResolvedPath{
        0, hash, path, database_.resolveOperation(path, ReplacementOperation::Auto), ReplacementOperation::Auto,
        database_.resolveShift(path, shift), shift};
    return true;
}

// The new default reaches records already resolved only through resolveShifts; unless a single
// folder is loaded, the call does nothing.
void ReplacementPacks::setDefaultShift(ReplacementShift shift) {
    if (singleDirectory_) {
        database_.configuration.defaultShift = shift;
        database_.resolveShifts(packs_[0].resolvedPaths);
    }
}

void ReplacementPacks::setDefaultOperation(ReplacementOperation operation) {
    if (singleDirectory_) {
        database_.configuration.defaultOperation = operation;
        database_.resolveOperations(packs_[0].resolvedPaths);
    }
}

// The entry is copied, edited and written back through updateReplacement, so the database and the
// resolved record change together.
bool ReplacementPacks::setReplacementShift(uint64_t hash, ReplacementShift shift) {
    ReplacementTexture entry = database_.getReplacement(hash);
    if (!singleDirectory_ || entry.hashes.lumira.empty()) {
        return false;
    }
    entry.shift = shift;
    return updateReplacement(hash, entry);
}

bool ReplacementPacks::setReplacementOperation(uint64_t hash, ReplacementOperation operation) {
    ReplacementTexture entry = database_.getReplacement(hash);
    if (!singleDirectory_ || entry.hashes.lumira.empty()) {
        return false;
    }
    entry.operation = operation;
    return updateReplacement(hash, entry);
}

// The database entry is written before the resolved record is looked up, so a hash with no
// resolved file still has its entry updated even though false is returned.
bool ReplacementPacks::updateReplacement(uint64_t hash, const ReplacementTexture& entry) {
    if (!singleDirectory_) {
        return false;
    }
    database_.addReplacement(entry);
    const auto it = packs_[0].resolvedPaths.find(hash);
    if (it == packs_[0].resolvedPaths.end()) {
        return false;
    }
    ReplacementResolvedPath& record = it->second;
    record.entryOperation = entry.operation;
    record.entryShift = entry.shift;
    // Both resolved values are computed against the record's path with its extension, while
    // entryOperation and entryShift keep the entry's own settings.
    record.operation = database_.resolveOperation(record.relativePath, entry.operation);
    record.shift = database_.resolveShift(record.relativePath, entry.shift);
    return true;
}

void ReplacementPacks::removeUnusedEntries() {
    if (!singleDirectory_) {
        return;
    }
    const ResolvedPathMap& resolved = packs_[0].resolvedPaths;
    // Entries with a path are always kept; a pathless entry is dropped when its hash has no
    // resolved record or that record has no relative path.
    std::erase_if(database_.textures, [&](const ReplacementTexture& texture) {
        if (!texture.path.empty()) {
            return false;
        }
        const auto it = resolved.find(hashFromString(texture.hashes.lumira));
        return it == resolved.end() || it->second.relativePath.empty();
    });
    // The hash index is rebuilt after erasing so that it matches the shortened texture list.
    database_.buildHashIndex();
}

bool ReplacementPacks::saveDatabase() {
    if (!singleDirectory_) {
        return false;
    }
    // The JSON goes to lumira.json.new first, then any existing lumira.json becomes
    // lumira.json.old and the new file is renamed into place, so a failed write leaves the
    // previous database in place.
    const fs::path folder = directories_[0].directoryPath;
    const fs::path target = folder / "lumira.json";
    const fs::path fresh = folder / "lumira.json.new";
    const fs::path previous = folder / "lumira.json.old";

    std::string text;
    // Serialisation errors are reported before any file is touched.
    try {
        text = database_.toJsonText();
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "JSON writing error: %s\n", exception.what());
        return false;
    }
    std::error_code error;
    // A link left at the temporary name must not redirect the write out of the folder.
    fs::remove(fresh, error);
    {
        // The stream is scoped so that the file is closed before it is renamed.
        std::ofstream stream(fresh, std::ios::binary | std::ios::trunc);
        stream.write(text.data(), std::streamsize(text.size()));
        stream.flush();
        if (!stream) {
            return false;
        }
    }
    std::error_code statusError;
    // symlink_status counts a link at the target as present even when it points nowhere, so it is
    // moved aside rather than followed. Removing a missing lumira.json.old sets no error, so a
    // first save goes on.
    if (fs::exists(fs::symlink_status(target, statusError))) {
        fs::remove(previous, error);
        if (!error) {
            fs::rename(target, previous, error);
        }
    }
    // error still holds any failure from removing the stale temporary file or moving the old
    // database, so the rename runs only when every earlier step succeeded.
    if (!error) {
        fs::rename(fresh, target, error);
    }
    if (error) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return false;
    }
    return true;
}

} // namespace Lumira
