// The database of a texture replacement pack ("lumira.json"): which image replaces which
// texture hash, how it is loaded (operation) and drawn (shift), with pack-wide defaults and
// wildcard filters. Plain values without a lock: the owner serialises access.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace Lumira {

class FileSystem;

enum class ReplacementOperation : uint32_t { Preload = 0, Stream = 1, Stall = 2, Auto = 3 };
enum class ReplacementShift : uint32_t { None = 0, Half = 1, Auto = 2 };
enum class ReplacementAutoPath : uint32_t { Lumira = 0, Rice = 1 };

struct ReplacementConfiguration {
    ReplacementAutoPath autoPath = ReplacementAutoPath::Lumira;
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
    ReplacementShift defaultShift = ReplacementShift::Half;
    uint32_t configurationVersion = 3;
    uint32_t hashVersion = 5;
};

struct ReplacementHashes {
    std::string lumira;
    std::string rice;
};

struct ReplacementTexture {
    std::string path;
    ReplacementHashes hashes;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
};

struct ReplacementOperationFilter {
    std::string wildcard;
    ReplacementOperation operation = ReplacementOperation::Stream;
};

struct ReplacementShiftFilter {
    std::string wildcard;
    ReplacementShift shift = ReplacementShift::Half;
};

// One texture hash tied to one file of a loaded pack.
struct ReplacementResolvedPath {
    uint32_t fileSystemIndex = 0;
    uint64_t hash = 0;
    std::string relativePath;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementOperation entryOperation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
    ReplacementShift entryShift = ReplacementShift::Auto;

    bool operator==(const ReplacementResolvedPath&) const = default;
};

using ResolvedPathMap = std::unordered_map<uint64_t, ReplacementResolvedPath>;
using StreamedPathSet = std::unordered_set<std::string>;

struct ReplacementDatabase {
    static constexpr uint32_t ConfigurationVersion = 3;
    static constexpr uint32_t MaxHashVersion = 5;

    ReplacementConfiguration configuration;
    std::vector<ReplacementTexture> textures;
    std::vector<ReplacementOperationFilter> operationFilters;
    std::vector<ReplacementShiftFilter> shiftFilters;
    std::vector<std::string> extraFiles;
    std::unordered_map<uint64_t, uint32_t> hashToTextureIndex;

    // Adds or overwrites the entry of the texture's hash; returns its index.
    uint32_t addReplacement(const ReplacementTexture& texture);
    // The hash's entry, or an empty one with Auto operation and shift.
    ReplacementTexture getReplacement(uint64_t hash) const;
    void buildHashIndex();

    // Auto takes the last matching filter, else the pack default.
    ReplacementOperation resolveOperation(std::string_view path, ReplacementOperation operation) const;
    ReplacementShift resolveShift(std::string_view path, ReplacementShift shift) const;
    void resolveOperations(ResolvedPathMap& map) const;
    void resolveShifts(ResolvedPathMap& map) const;

    // Ties every entry to a file of the pack (by its path, or by the hash in a file name).
    void resolvePaths(const FileSystem& fileSystem, uint32_t fileSystemIndex, ResolvedPathMap& resolvedMap,
                      StreamedPathSet& streamedPaths) const;
    // The first file registered for a hash wins; Preload files join the streamed paths.
    void addResolvedPath(uint32_t fileSystemIndex, uint64_t hash, const std::string& path,
                         ReplacementOperation entryOperation, ReplacementShift entryShift,
                         ResolvedPathMap& resolvedMap, StreamedPathSet& streamedPaths) const;

    // Parses a whole "lumira.json" document; throws nlohmann::json exceptions.
    static ReplacementDatabase fromJsonText(std::string_view text);
    // Four-space indentation and a final line end, keys in byte order.
    std::string toJsonText() const;
};

uint64_t hashFromString(const std::string& text);
std::string stringFromHash(uint64_t hash);
std::string toLower(std::string text);
// Every '\\' turned into '/'.
std::string forwardSlashes(std::string text);
bool isKnownExtension(std::string_view extension);
std::string removeKnownExtension(const std::string& path);
bool endsWith(std::string_view text, std::string_view end);
bool matchWildcard(std::string_view text, std::string_view pattern);

void to_json(nlohmann::json& j, ReplacementOperation value);
void from_json(const nlohmann::json& j, ReplacementOperation& value);
void to_json(nlohmann::json& j, ReplacementShift value);
void from_json(const nlohmann::json& j, ReplacementShift& value);
void to_json(nlohmann::json& j, ReplacementAutoPath value);
void from_json(const nlohmann::json& j, ReplacementAutoPath& value);
void to_json(nlohmann::json& j, const ReplacementConfiguration& value);
void from_json(const nlohmann::json& j, ReplacementConfiguration& value);
void to_json(nlohmann::json& j, const ReplacementHashes& value);
void from_json(const nlohmann::json& j, ReplacementHashes& value);
void to_json(nlohmann::json& j, const ReplacementTexture& value);
void from_json(const nlohmann::json& j, ReplacementTexture& value);
void to_json(nlohmann::json& j, const ReplacementOperationFilter& value);
void from_json(const nlohmann::json& j, ReplacementOperationFilter& value);
void to_json(nlohmann::json& j, const ReplacementShiftFilter& value);
void from_json(const nlohmann::json& j, ReplacementShiftFilter& value);
void to_json(nlohmann::json& j, const ReplacementDatabase& value);
void from_json(const nlohmann::json& j, ReplacementDatabase& value);

} // namespace Lumira
