// The four preset libraries, each a map from a preset name to a record, kept in byte order
// of the names. A library file is {"presets": [{"name": ..., record keys ...}, ...]},
// written with sorted keys and four-space indent. A load that fails for any reason (file
// missing, malformed JSON, a document that is not a library, a wrong value type) leaves
// the library as it was; a save replaces the file only once the new content is on disk.
// Owned by the renderer state and used on its action thread only, so there is no lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lumira/inspector/preset_records.h"

namespace Lumira {

template <typename Preset>
class PresetLibrary {
public:
    // Replaces the presets with those of a library document. On failure the presets stay
    // as they were and `error` says why.
    bool readDocument(std::string_view text, std::string *error = nullptr);
    // The library file's text, ending in a newline. An empty library is {"presets": []}.
    std::string writeDocument() const;

    // Both report failures on standard error as well.
    bool load(const std::filesystem::path &path, std::string *error = nullptr);
    bool save(const std::filesystem::path &path, std::string *error = nullptr) const;

    std::map<std::string, Preset> presetMap;
};

extern template class PresetLibrary<PresetDrawCall>;
extern template class PresetLibrary<PresetMaterial>;
extern template class PresetLibrary<PresetLights>;
extern template class PresetLibrary<PresetScene>;

using PresetMaterialLibrary = PresetLibrary<PresetMaterial>;
using PresetLightsLibrary = PresetLibrary<PresetLights>;
using PresetSceneLibrary = PresetLibrary<PresetScene>;

// Draw-call presets with the cache of which materials apply to a draw-call description.
// Matching runs once per distinct key hash until the next `clearCache`; material presets
// are copied into the cache when first used, so their later edits need a clear to show.
class PresetDrawCallLibrary : public PresetLibrary<PresetDrawCall> {
public:
    // Indices into `materialCache` of the materials that apply to the key, in the name
    // order of the draw-call presets that chose them. Valid until the next call or clear.
    std::span<const uint32_t> findMaterials(const DrawCallKey &key, const PresetMaterialLibrary &materials);
    void clearCache();
    // Overwrites the cached copy of a material preset, when there is one.
    void updateCachedMaterial(const std::string &name, const PresetMaterial &preset);
    // A loaded library also drops the cache built from the old presets.
    bool load(const std::filesystem::path &path, std::string *error = nullptr);

    std::vector<PresetMaterial> materialCache;
    std::unordered_map<std::string, uint32_t> materialIndexMap;
    // Key hash to material indices; two keys of equal hash share their entry.
    std::unordered_map<uint64_t, std::vector<uint32_t>> callMaterialMap;
    std::unordered_map<uint64_t, bool> callEvaluatedMap;
};

} // namespace Lumira
