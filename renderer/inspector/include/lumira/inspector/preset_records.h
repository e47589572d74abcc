// User presets: which draw calls to change (draw-call presets), what to change in them
// (material presets), named sets of lights and scene lighting values, each with its JSON
// form. Readers take every absent key from its read default; a wrong JSON type throws the
// JSON library's exception.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "lumira/workload/interpolation_records.h"

namespace Lumira {

using float3 = std::array<float, 3>;
using float4 = std::array<float, 4>;

// A draw call's description. Hashed and compared as one 88-byte value, so the trailing
// padding stays zero.
struct DrawCallKey {
    std::array<uint64_t, 8> tmemHashes{}; // 0: no texture in that slot
    uint32_t combineL = 0;
    uint32_t combineH = 0;
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;
    uint32_t padding = 0;

    uint64_t hash() const;
    bool differs(const DrawCallKey &other) const;
    // Every nonzero hash of this key is somewhere in the other's list.
    bool containsHashes(const DrawCallKey &other) const;
};
static_assert(sizeof(DrawCallKey) == 88);

// Draw attribute bits that select what of a key takes part in matching.
namespace MatchAttribute {
inline constexpr uint64_t Combine = 1ull << 7;
inline constexpr uint64_t Texture = 1ull << 8;
inline constexpr uint64_t OtherMode = 1ull << 9;
inline constexpr uint64_t GeometryMode = 1ull << 11;
} // namespace MatchAttribute

struct DrawCallMask {
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;
    uint64_t attribute = 0;
};

// The per-draw material record of the workload: 27 words in a fixed order.
struct MaterialDescription {
    float rspLightDiffuseMix = 0.0f;
    uint32_t reserved = 0;
    float ignoreNormalFactor = 0.0f;
    float uvDetailScale = 0.0f;
    float reflectionFactor = 0.0f;
    float reflectionFresnelFactor = 0.0f;
    float roughnessFactor = 0.0f;
    float refractionFactor = 0.0f;
    float shadowCatcherFactor = 0.0f;
    float3 specularColor{};
    float specularExponent = 0.0f;
    float solidAlphaMultiplier = 0.0f;
    float shadowAlphaMultiplier = 0.0f;
    float depthOrderBias = 0.0f;
    float depthDecalBias = 0.0f;
    float shadowRayBias = 0.0f;
    float3 selfLight{};
    uint32_t lightGroupMaskBits = 0;
    float4 diffuseColorMix{};
    uint32_t enabledAttributes = 0; // which fields a preset overrides

    bool operator==(const MaterialDescription &) const = default;
};
static_assert(sizeof(MaterialDescription) == 27 * 4);

class PresetBase {
public:
    virtual ~PresetBase() = default;
    // Reads the record from a JSON object; false when a required key is missing.
    virtual bool readJson(const nlohmann::json &json);
    // Adds the record's keys to the object.
    virtual bool writeJson(nlohmann::json &json) const;

    bool enabled = true;

protected:
    PresetBase() = default;
    PresetBase(const PresetBase &) = default;
    PresetBase &operator=(const PresetBase &) = default;
};

class PresetDrawCall : public PresetBase {
public:
    bool readJson(const nlohmann::json &json) override;
    bool writeJson(nlohmann::json &json) const override;
    // Whether every test selected by the mask's attribute passes for the key.
    bool matches(const DrawCallKey &drawCallKey) const;

    DrawCallKey key;
    DrawCallMask mask;
    std::string materialPresetName;
};

class PresetMaterial : public PresetBase {
public:
    bool readJson(const nlohmann::json &json) override;
    bool writeJson(nlohmann::json &json) const override;

    MaterialDescription description;
    std::string lightPresetName;
    float lightPrimColorTint = 0.0f;
    float lightPrimAlphaAttenuation = 0.0f;
    float lightEnvColorTint = 0.0f;
    float lightEnvAlphaAttenuation = 0.0f;
    float lightScale = 1.0f;
    bool interpolationEnabled = true;
};

struct PresetLightEntry {
    LightDescription description;
    bool enabled = true;

    bool operator==(const PresetLightEntry &) const = default;
};

class PresetLights : public PresetBase {
public:
    bool readJson(const nlohmann::json &json) override;
    bool writeJson(nlohmann::json &json) const override;

    std::map<std::string, PresetLightEntry> lights;
};

class PresetScene : public PresetBase {
public:
    bool readJson(const nlohmann::json &json) override;
    bool writeJson(nlohmann::json &json) const override;

    bool estimateAmbientLight = true;
    float ambientLightIntensity = 0.03f;
    float3 ambientBaseColor{0.03f, 0.03f, 0.03f};
    float3 ambientNoGIColor{0.03f, 0.03f, 0.03f};
    float3 eyeLightDiffuseColor{0.008f, 0.008f, 0.008f};
    float3 eyeLightSpecularColor{0.004f, 0.004f, 0.004f};
    float giDiffuseStrength = 1.5f;
    float giBackgroundStrength = 0.5f;
    float tonemapExposure = 0.35f;
    float tonemapWhite = 1.05f;
    float tonemapBlack = 0.0f;
    float minLuminance = 0.3f;
    float luminanceRange = 0.0f;
    float lumaUpdateTime = 1.1f;
};

// Copies the fields whose bit is set in `from.enabledAttributes` over `to`.
void applyMaterialFields(const MaterialDescription &from, MaterialDescription &to);

} // namespace Lumira
