// Ties database entries to the files of one pack: by the entry's own path, or by the hash
// carried in a file name as the pack's autoPath prescribes.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "lumira/textures/file_system.h"
#include "lumira/textures/replacement_database.h"

namespace Lumira {

namespace {

constexpr std::array<std::string_view, 2> KnownExtensions = {".dds", ".png"};

// The last component's extension, lower-cased; a name whose only '.' leads it has none.
std::string lowerExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return toLower(std::string(name.substr(dot)));
}

// Already in the form a walk gives: names joined by single '/', none of them "." or "..".
bool isPlainPackPath(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, slash - start);
        if (name.empty() || name == "." || name == "..") {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

// The hash text a file name carries, or empty when it carries none.
std::string nameKey(std::string_view name, ReplacementAutoPath autoPath) {
    if (autoPath == ReplacementAutoPath::Lumira) {
        return toLower(std::string(name.substr(0, name.find('.'))));
    }
    const size_t first = name.find('#');
    const size_t last = name.rfind('_');
    if (first == std::string_view::npos || last == std::string_view::npos || first >= last) {
        return {};
    }
    return toLower(std::string(name.substr(first + 1, last - first - 1)));
}

} // namespace

void ReplacementDatabase::resolvePaths(const FileSystem& fileSystem, uint32_t fileSystemIndex,
                                       ResolvedPathMap& resolvedMap, StreamedPathSet& streamedPaths) const {
    std::unordered_map<std::string, std::string> nameKeys;
    // Every file of the walk: a named file is looked up here before asking the file system.
    std::unordered_set<std::string> files;
    const FileSystemIterator end = fileSystem.end();
    for (FileSystemIterator it = fileSystem.begin(); !(it == end); ++it) {
        const std::string& relative = *it;
        files.insert(forwardSlashes(relative));
        const size_t slash = relative.find_last_of("/\\");
        const std::string_view name =
            slash == std::string::npos ? std::string_view(relative) : std::string_view(relative).substr(slash + 1);
        if (!isKnownExtension(lowerExtension(name))) {
            continue;
        }
        std::string key = nameKey(name, configuration.autoPath);
        if (!key.empty()) {
            nameKeys[std::move(key)] = forwardSlashes(relative);
        }
    }

    for (const ReplacementTexture& texture : textures) {
        const uint64_t hash = hashFromString(texture.hashes.lumira);
        if (!texture.path.empty()) {
            const std::string base = removeKnownExtension(forwardSlashes(texture.path));
            for (std::string_view extension : KnownExtensions) {
                const std::string candidate = base + std::string(extension);
                if (files.contains(candidate)) {
                    addResolvedPath(fileSystemIndex, hash, candidate, texture.operation, texture.shift, resolvedMap,
                                    streamedPaths);
                    break;
                }
                // A plain path the walk did not meet is absent; other forms ("./a", "a/../b")
                // are the file system's to judge.
                if (isPlainPackPath(candidate)) {
                    continue;
                }
                const std::string canonical = fileSystem.makeCanonical(candidate);
                if (!canonical.empty() && fileSystem.exists(canonical)) {
                    addResolvedPath(fileSystemIndex, hash, forwardSlashes(canonical), texture.operation, texture.shift,
                                    resolvedMap, streamedPaths);
                    break;
                }
            }
            continue;
        }
        const std::string& key =
            configuration.autoPath == ReplacementAutoPath::Rice ? texture.hashes.rice : texture.hashes.lumira;
        if (const auto it = nameKeys.find(key); it != nameKeys.end()) {
            addResolvedPath(fileSystemIndex, hash, it->second, texture.operation, texture.shift, resolvedMap,
                            streamedPaths);
        }
    }
}

} // namespace Lumira
