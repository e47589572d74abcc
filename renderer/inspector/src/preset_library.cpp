/*
 * Loads and saves named presets as a JSON document whose "presets" array holds objects that each
 * carry a name, for four preset types instantiated from one template. Reading builds a fresh map
 * and swaps it in only on success, so a failed load keeps the previous presets. The draw-call
 * library adds a cache from a key's hash to the indices of matching material presets, which are
 * copied into materialCache. That cache must be cleared or updated when presets change, and load
 * clears it on success.
 */
#include "lumira/inspector/preset_library.h"

#include <cstdio>

#include "platform/safe_file.h"

namespace Lumira {

using nlohmann::json;

namespace {

// The message is always printed, and it is also stored when the caller passed a string for it.
void report(std::string *error, std::string message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    if (error != nullptr) {
        *error = std::move(message);
    }
}

// Reads the document into `presets`; throws the JSON library's error for anything outside
// the form.
template <typename Preset>
void readPresets(const json &document, std::map<std::string, Preset> &presets) {
    if (!document.is_object() || !document.contains("presets")) {
        throw json::other_error::create(501, "the document is not a preset library", &document);
    }
    const json &elements = document["presets"];
    // A null "presets" value reads as an empty library.
    if (elements.is_null()) {
        return;
    }
    if (!elements.is_array()) {
        throw json::type_error::create(302, "\"presets\" must be an array, but is " +
                                                std::string(elements.type_name()), &elements);
    }
    for (const json &element : elements) {
        // A missing or non-string name throws and fails the whole read, while an empty name only
        // skips the entry.
        const std::string name = element.at("name").get<std::string>();
        if (name.empty()) {
            continue;
        }
        Preset preset;
        // Entries whose readJson returns false are dropped, and a later entry with the same name
        // replaces an earlier one.
        if (preset.readJson(element)) {
            presets.insert_or_assign(name, std::move(preset));
        }
    }
}

} // namespace

template <typename Preset>
bool PresetLibrary<Preset>::readDocument(std::string_view text, std::string *error) {
    std::map<std::string, Preset> presets;
    try {
        // The document is parsed with exceptions on and comments not allowed, so any syntax error
        // lands in the catch below.
        readPresets(json::parse(text, nullptr, true, false), presets);
    } catch (const json::exception &exception) {
        if (error != nullptr) {
            *error = exception.what();
        }
        return false;
    }
    // This line is reached only when the whole document was read, so the old map survives any
    // failure.
    presetMap = std::move(presets);
    return true;
}

template <typename Preset>
std::string PresetLibrary<Preset>::writeDocument() const {
    json document = {{"presets", json::array()}};
    for (const auto &[name, preset] : presetMap) {
        json element = {{"name", name}};
        preset.writeJson(element);
        document["presets"].push_back(std::move(element));
    }
    // The output is indented by four spaces and ends with a newline. Because std::map orders its
    // keys, names come out sorted.
    return document.dump(4) + "\n";
}

template <typename Preset>
bool PresetLibrary<Preset>::load(const std::filesystem::path &path, std::string *error) {
    const std::optional<std::string> text = platform::read_whole_file(path);
    if (!text) {
        report(error, "Unable to open file at " + path.string() + ".");
        return false;
    }
    std::string reason;
    if (!readDocument(*text, &reason)) {
        report(error, "Unable to read the preset library at " + path.string() + ": " + reason);
        return false;
    }
    return true;
}

template <typename Preset>
bool PresetLibrary<Preset>::save(const std::filesystem::path &path, std::string *error) const {
    std::string text;
    try {
        // dump throws for strings that are not valid UTF-8, and that error is caught here.
        text = writeDocument();
    } catch (const json::exception &exception) {
        report(error, "Error when saving file to " + path.string() + ": " + exception.what());
        return false;
    }
    std::string reason;
    if (!platform::write_file_with_backup(path, text, &reason)) {
        report(error, "Unable to save file to " + path.string() + ": " + reason);
        return false;
    }
    return true;
}

// Member definitions live only in this file, so these four are the only preset types other files
// can use the template with.
template class PresetLibrary<PresetDrawCall>;
template class PresetLibrary<PresetMaterial>;
template class PresetLibrary<PresetLights>;
template class PresetLibrary<PresetScene>;

// The returned span points into callMaterialMap and is invalidated by clearCache.
std::span<const uint32_t> PresetDrawCallLibrary::findMaterials(const DrawCallKey &key,
                                                                const PresetMaterialLibrary &materials) {
    const uint64_t hash = key.hash();
    // operator[] creates both entries the first time a hash is seen, so the flag starts false and
    // the list starts empty.
    bool &evaluated = callEvaluatedMap[hash];
    std::vector<uint32_t> &indices = callMaterialMap[hash];
    // A hash that was already evaluated returns its cached list even if presets have changed
    // since; only clearCache forces a new evaluation.
    if (evaluated) {
        return indices;
    }
    evaluated = true;
    for (const auto &[name, preset] : presetMap) {
        if (!preset.enabled || !preset.matches(key)) {
            continue;
        }
        const auto material = materials.presetMap.find(preset.materialPresetName);
        if (material == materials.presetMap.end()) {
            continue;
        }
        // Each material name enters materialCache once, and later matches reuse its index. For
        // example, two draw-call presets naming the same material both get the index it was given
        // first.
        auto [cached, inserted] = materialIndexMap.try_emplace(material->first, uint32_t(materialCache.size()));
        if (inserted) {
            materialCache.push_back(material->second);
        }
        indices.push_back(cached->second);
    }
    return indices;
}

void PresetDrawCallLibrary::clearCache() {
    materialCache.clear();
    materialIndexMap.clear();
    callMaterialMap.clear();
    callEvaluatedMap.clear();
}

void PresetDrawCallLibrary::updateCachedMaterial(const std::string &name, const PresetMaterial &preset) {
    if (const auto it = materialIndexMap.find(name); it != materialIndexMap.end()) {
        // Only a material already in the cache is refreshed, in place, so indices already handed
        // out keep pointing at it.
        materialCache[it->second] = preset;
    }
}

bool PresetDrawCallLibrary::load(const std::filesystem::path &path, std::string *error) {
    if (!PresetLibrary<PresetDrawCall>::load(path, error)) {
        return false;
    }
    // The cache is cleared only after a successful load, because a failed load keeps the old
    // presets.
    clearCache();
    return true;
}

} // namespace Lumira
