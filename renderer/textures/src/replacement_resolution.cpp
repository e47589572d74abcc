// Ties database entries to the files of one pack: by the entry's own path, or by the hash
// carried in a file name as the pack's autoPath prescribes.
#include <algorithm>
#include <array>

#include "lumira/textures/file_system.h"
#include "lumira/textures/replacement_database.h"

namespace Lumira {

namespace {

constexpr std::array<std::string_view, 2> KnownExtensions = {".dds", ".png"};

std::string slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The last component's extension, lower-cased; a name whose only '.' leads it has none.
std::string lowerExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return toLower(std::string(name.substr(dot)));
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
    const FileSystemIterator end = fileSystem.end();
    for (FileSystemIterator it = fileSystem.begin(); !(it == end); ++it) {
        const std::string& relative = *it;
        const size_t slash = relative.find_last_of("/\\");
        const std::string_view name =
            slash == std::string::npos ? std::string_view(relative) : std::string_view(relative).substr(slash + 1);
        if (!isKnownExtension(lowerExtension(name))) {
            continue;
        }
        std::string key = nameKey(name, configuration.autoPath);
        if (!key.empty()) {
            nameKeys[std::move(key)] = slashes(relative);
        }
    }

    for (const ReplacementTexture& texture : textures) {
        const uint64_t hash = hashFromString(texture.hashes.lumira);
        if (!texture.path.empty()) {
            const std::string base = removeKnownExtension(slashes(texture.path));
            for (std::string_view extension : KnownExtensions) {
                const std::string canonical = fileSystem.makeCanonical(base + std::string(extension));
                if (!canonical.empty() && fileSystem.exists(canonical)) {
                    addResolvedPath(fileSystemIndex, hash, slashes(canonical), texture.operation, texture.shift,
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
