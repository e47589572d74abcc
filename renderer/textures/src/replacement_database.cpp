/*
 * Reads and writes a pack's lumira.json and decides, for each replacement file, how it is loaded
 * and drawn. The from_json overloads fill defaults for missing keys and read unknown enum text as
 * the first member. They finish by rebuilding the hash index and raising the configuration
 * version. An entry's explicit operation or shift is used as it is. For Auto, the pack default
 * applies, overridden by matching wildcard filters. addResolvedPath stores both the entry values
 * and the result per hash, so resolveOperations and resolveShifts can redo the result after
 * defaults or filters change.
 */
#include "lumira/textures/replacement_database.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace Lumira {

namespace {

// Enumerations read by exact JSON equality in table order; anything else is the first member.
template <typename Enum, size_t N>
Enum enumFromJson(const nlohmann::json& j, const char* const (&texts)[N]) {
    // Case matters and non-strings never match, so "Stream" or 1 reads as preload for an
    // operation.
    for (size_t i = 0; i < N; i++) {
        if (j == texts[i]) {
            return static_cast<Enum>(i);
        }
    }
    return static_cast<Enum>(0);
}

template <typename Enum, size_t N>
const char* enumText(Enum value, const char* const (&texts)[N]) {
    const auto index = static_cast<uint32_t>(value);
    // A value outside the table, such as one cast from a stray number, is written as the first
    // text.
    return index < N ? texts[index] : texts[0];
}

// Each table's order must follow its enum's numbers, because both functions above use the value as
// the index.
constexpr const char* OperationTexts[] = {"preload", "stream", "stall", "auto"};
constexpr const char* ShiftTexts[] = {"none", "half", "auto"};
constexpr const char* AutoPathTexts[] = {"lumira", "rice"};

// Numbers or booleans; fractions dropped, out-of-range values clamped rather than undefined.
uint32_t readVersion(const nlohmann::json& j, const char* key, uint32_t fallback) {
    const auto it = j.find(key);
    if (it == j.end()) {
        return fallback;
    }
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // The negated test also sends NaN to 0. A value of 2.9 becomes 2, and 5e9 becomes the u32
        // maximum.
        if (!(value >= 0.0)) {
            return 0;
        }
        return value >= 4294967295.0 ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(value);
    }
    // Integers and booleans convert here; a string throws nlohmann::json's type_error.
    return it->get<uint32_t>();
}

} // namespace

// Reads base 16 up to the first non-hex character, so "1a2bz" gives 0x1a2b. Text without hex
// digits gives 0, and too many digits saturate at the u64 maximum.
uint64_t hashFromString(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 16); }

std::string stringFromHash(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string toLower(std::string text) {
    for (char& c : text) {
        // tolower needs unsigned char values; a plain char above 127 may be negative, which
        // tolower does not accept.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string forwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Exact and case-sensitive, dot included, unlike removeKnownExtension, which lower-cases first.
bool isKnownExtension(std::string_view extension) { return extension == ".dds" || extension == ".png"; }

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string removeKnownExtension(const std::string& path) {
    const std::string lower = toLower(path);
    if (endsWith(lower, ".dds") || endsWith(lower, ".png")) {
        // Both extensions are four characters long, so "Tex.PNG" becomes "Tex".
        return path.substr(0, path.size() - 4);
    }
    return path;
}

// '?' matches any one character and '*' any run. On a mismatch, only the latest star is retried,
// taking one more text character each time. For "a/b.png" against "*.png", the star first takes
// nothing, then grows until ".png" lines up. An empty pattern matches only empty text.
bool matchWildcard(std::string_view text, std::string_view pattern) {
    constexpr size_t Unset = std::string_view::npos;
    size_t i = 0, j = 0, starPos = Unset, starText = 0;
    while (i < text.size()) {
        // A star in the pattern is always a wildcard, even facing a star in the text.
        if (j < pattern.size() && pattern[j] == '*') {
            starPos = j;
            starText = i;
            j++;
        } else if (j < pattern.size() && (pattern[j] == '?' || pattern[j] == text[i])) {
            i++;
            j++;
        } else if (starPos != Unset) {
            starText++;
            i = starText;
            j = starPos + 1;
        } else {
            return false;
        }
    }
    // Once the text is used up, only trailing stars may remain, so "ab" matches "ab**" but not
    // "ab?".
    while (j < pattern.size() && pattern[j] == '*') {
        j++;
    }
    return j == pattern.size();
}

// hashToTextureIndex must agree with textures, which buildHashIndex ensures after loading. A hash
// already indexed is replaced in place, so no existing index moves.
uint32_t ReplacementDatabase::addReplacement(const ReplacementTexture& texture) {
    const uint64_t key = hashFromString(texture.hashes.lumira);
    if (const auto it = hashToTextureIndex.find(key); it != hashToTextureIndex.end()) {
        textures[it->second] = texture;
        return it->second;
    }
    const auto index = static_cast<uint32_t>(textures.size());
    hashToTextureIndex[key] = index;
    textures.push_back(texture);
    return index;
}

ReplacementTexture ReplacementDatabase::getReplacement(uint64_t hash) const {
    const auto it = hashToTextureIndex.find(hash);
    return it == hashToTextureIndex.end() ? ReplacementTexture{} : textures[it->second];
}

void ReplacementDatabase::buildHashIndex() {
    hashToTextureIndex.clear();
    // Entries without a lumira hash stay in textures but get no index entry. Of two entries with
    // the same hash, the later index wins, and the earlier one can no longer be found by hash.
    for (uint32_t i = 0; i < textures.size(); i++) {
        if (!textures[i].hashes.lumira.empty()) {
            hashToTextureIndex[hashFromString(textures[i].hashes.lumira)] = i;
        }
    }
}

ReplacementOperation ReplacementDatabase::resolveOperation(std::string_view path,
                                                           ReplacementOperation operation) const {
    if (operation != ReplacementOperation::Auto) {
        return operation;
    }
    ReplacementOperation result = configuration.defaultOperation;
    for (const ReplacementOperationFilter& filter : operationFilters) {
        if (matchWildcard(path, filter.wildcard)) {
            result = filter.operation;
        }
    }
    return result;
}

ReplacementShift ReplacementDatabase::resolveShift(std::string_view path, ReplacementShift shift) const {
    if (shift != ReplacementShift::Auto) {
        return shift;
    }
    ReplacementShift result = configuration.defaultShift;
    for (const ReplacementShiftFilter& filter : shiftFilters) {
        if (matchWildcard(path, filter.wildcard)) {
            result = filter.shift;
        }
    }
    return result;
}

void ReplacementDatabase::resolveOperations(ResolvedPathMap& map) const {
    for (auto& [hash, record] : map) {
        // Works from entryOperation, not the earlier result, so a changed default or filter
        // reaches every record.
        record.operation = resolveOperation(record.relativePath, record.entryOperation);
    }
}

void ReplacementDatabase::resolveShifts(ResolvedPathMap& map) const {
    for (auto& [hash, record] : map) {
        record.shift = resolveShift(record.relativePath, record.entryShift);
    }
}

void ReplacementDatabase::addResolvedPath(uint32_t fileSystemIndex, uint64_t hash, const std::string& path,
                                          ReplacementOperation entryOperation, ReplacementShift entryShift,
                                          ResolvedPathMap& resolvedMap, StreamedPathSet& streamedPaths) const {
    if (resolvedMap.contains(hash)) {
        return;
    }
    // The initialiser follows the field order of ReplacementResolvedPath: resolved operation,
    // entry operation, resolved shift, entry shift.
    ReplacementResolvedPath record{fileSystemIndex, hash,       path, resolveOperation(path, entryOperation),
                                   entryOperation,  resolveShift(path, entryShift), entryShift};
    if (record.operation == ReplacementOperation::Preload) {
        streamedPaths.insert(path);
    }
    resolvedMap.emplace(hash, std::move(record));
}

ReplacementDatabase ReplacementDatabase::fromJsonText(std::string_view text) {
    // Passes no callback, turns exceptions on and disallows comments, so a syntax error throws
    // parse_error.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, true, false);
    ReplacementDatabase database;
    from_json(document, database);
    return database;
}

std::string ReplacementDatabase::toJsonText() const {
    nlohmann::json document;
    to_json(document, *this);
    // dump adds no line end of its own, so one is appended.
    return document.dump(4) + "\n";
}

void to_json(nlohmann::json& j, ReplacementOperation value) { j = enumText(value, OperationTexts); }
void from_json(const nlohmann::json& j, ReplacementOperation& value) {
    value = enumFromJson<ReplacementOperation>(j, OperationTexts);
}
void to_json(nlohmann::json& j, ReplacementShift value) { j = enumText(value, ShiftTexts); }
void from_json(const nlohmann::json& j, ReplacementShift& value) { value = enumFromJson<ReplacementShift>(j, ShiftTexts); }
void to_json(nlohmann::json& j, ReplacementAutoPath value) { j = enumText(value, AutoPathTexts); }
void from_json(const nlohmann::json& j, ReplacementAutoPath& value) {
    value = enumFromJson<ReplacementAutoPath>(j, AutoPathTexts);
}

void to_json(nlohmann::json& j, const ReplacementConfiguration& value) {
    // Writes the current ConfigurationVersion whatever was loaded, and always writes defaultShift
    // explicitly.
    j = nlohmann::json{{"autoPath", value.autoPath},
                       {"configurationVersion", ReplacementDatabase::ConfigurationVersion},
                       {"defaultOperation", value.defaultOperation},
                       {"defaultShift", value.defaultShift},
                       {"hashVersion", value.hashVersion}};
}

void from_json(const nlohmann::json& j, ReplacementConfiguration& value) {
    // The default shift depends on the version read just before it.
    value.configurationVersion = j.is_object() ? readVersion(j, "configurationVersion", 1) : 1;
    value.autoPath = j.value("autoPath", nlohmann::json(AutoPathTexts[0])).get<ReplacementAutoPath>();
    value.defaultOperation = j.value("defaultOperation", nlohmann::json("stream")).get<ReplacementOperation>();
    // A configuration without configurationVersion or defaultShift reads as version 1 with shift
    // none. With version 3 and no defaultShift, the shift reads as half.
    value.defaultShift =
        j.value("defaultShift", nlohmann::json(value.configurationVersion >= 3 ? "half" : "none")).get<ReplacementShift>();
    // Falls back to 1 here, while a missing "configuration" object keeps the struct default of 5.
    value.hashVersion = readVersion(j, "hashVersion", 1);
}

void to_json(nlohmann::json& j, const ReplacementHashes& value) {
    j = nlohmann::json{{"lumira", value.lumira}, {"rice", value.rice}};
}

void from_json(const nlohmann::json& j, ReplacementHashes& value) {
    // A "lumira" key wins. Without it, "lumirav1" is used, and with neither, the hash stays empty.
    const std::string older = j.value("lumirav1", std::string());
    value.lumira = j.value("lumira", older);
    value.rice = j.value("rice", std::string());
}

void to_json(nlohmann::json& j, const ReplacementTexture& value) {
    j = nlohmann::json{{"path", value.path}, {"hashes", value.hashes}};
    // Auto values are left out and a missing key reads back as "auto", so a round trip keeps them.
    if (value.operation != ReplacementOperation::Auto) {
        j["operation"] = value.operation;
    }
    if (value.shift != ReplacementShift::Auto) {
        j["shift"] = value.shift;
    }
}

void from_json(const nlohmann::json& j, ReplacementTexture& value) {
    value.path = j.value("path", std::string());
    value.hashes = j.value("hashes", ReplacementHashes{});
    value.operation = j.value("operation", nlohmann::json("auto")).get<ReplacementOperation>();
    value.shift = j.value("shift", nlohmann::json("auto")).get<ReplacementShift>();
}

void to_json(nlohmann::json& j, const ReplacementOperationFilter& value) {
    j = nlohmann::json{{"wildcard", value.wildcard}, {"operation", value.operation}};
}

void from_json(const nlohmann::json& j, ReplacementOperationFilter& value) {
    // Backslashes become '/' so filters compare like pack paths.
    value.wildcard = forwardSlashes(j.value("wildcard", std::string()));
    value.operation = j.value("operation", nlohmann::json("stream")).get<ReplacementOperation>();
}

void to_json(nlohmann::json& j, const ReplacementShiftFilter& value) {
    j = nlohmann::json{{"wildcard", value.wildcard}, {"shift", value.shift}};
}

void from_json(const nlohmann::json& j, ReplacementShiftFilter& value) {
    value.wildcard = forwardSlashes(j.value("wildcard", std::string()));
    value.shift = j.value("shift", nlohmann::json("half")).get<ReplacementShift>();
}

void to_json(nlohmann::json& j, const ReplacementDatabase& value) {
    j = nlohmann::json{{"configuration", value.configuration},
                       {"textures", value.textures},
                       {"operationFilters", value.operationFilters},
                       {"shiftFilters", value.shiftFilters},
                       {"extraFiles", value.extraFiles}};
}

void from_json(const nlohmann::json& j, ReplacementDatabase& value) {
    // A missing "configuration" gives the struct defaults, half shift and hash version 5. A
    // present but empty one gives shift none and hash version 1.
    value.configuration = j.value("configuration", ReplacementConfiguration{});
    value.textures = j.value("textures", std::vector<ReplacementTexture>{});
    value.operationFilters = j.value("operationFilters", std::vector<ReplacementOperationFilter>{});
    value.shiftFilters = j.value("shiftFilters", std::vector<ReplacementShiftFilter>{});
    value.extraFiles = j.value("extraFiles", std::vector<std::string>{});
    // The index is not stored in JSON, so it is rebuilt from the textures just read.
    value.buildHashIndex();
    // Raised only after the default shift was chosen from the stored version, so an old file keeps
    // its shift. Since to_json writes defaultShift explicitly, a saved file reads back the same.
    value.configuration.configurationVersion = ReplacementDatabase::ConfigurationVersion;
}

} // namespace Lumira
