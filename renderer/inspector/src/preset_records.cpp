/*
 * Reads and writes preset records as JSON and decides which draw call presets match a draw call.
 * Material descriptions go through one table of field descriptors (member offset, word count,
 * float or integer, attribute bit, read default), so reading, writing and applyMaterialFields all
 * walk the same list. Readers accept more than one layout: a draw call preset may carry a filter
 * object or a key plus mask, and a key may hold one packed combine word or its two halves. Writers
 * always emit one layout. Absent members fall back to defaults, and readJson returns false only
 * when a member it requires is absent.
 */
#include "lumira/inspector/preset_records.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <xxhash.h>

#include "json_values.h"

namespace Lumira {

using nlohmann::json;
using namespace json_values;

// Both hash and differs look at the struct's raw bytes, so keys that compare equal here also hash
// equal.
uint64_t DrawCallKey::hash() const {
    return XXH3_64bits(this, sizeof(DrawCallKey));
}

bool DrawCallKey::differs(const DrawCallKey &other) const {
    return std::memcmp(this, &other, sizeof(DrawCallKey)) != 0;
}

// Returns true when every nonzero hash of this key occurs somewhere in the other's list, in any
// slot. Example: nonzero entries {A, B} against {B, 0, A} give true; against {A, 0, 0} they give
// false because B is missing.
bool DrawCallKey::containsHashes(const DrawCallKey &other) const {
    for (uint64_t hash : tmemHashes) {
        if (hash == 0) {
            continue;
        }
        // Zero entries of the other list are passed over, not taken as its end: a draw
        // call whose first tile samples a framebuffer has the key (0, h, ...), and a
        // preset made from it must match it again.
        if (std::find(other.tmemHashes.begin(), other.tmemHashes.end(), hash) == other.tmemHashes.end()) {
            return false;
        }
    }
    return true;
}

namespace {

// One field of the material description: where it lies, how many words, whether the words
// are floats, its bit in `enabledAttributes` (-1: none) and its read default.
struct MaterialField {
    const char *key;
    size_t offset;
    // Count of 32-bit words; at most four, since the default is a float4.
    uint32_t words;
    bool isFloat;
    int bit;
    // Integer fields use only the first element, converted to uint32_t.
    float4 readDefault;
};

// The member name serves as both the JSON key and the offsetof target. The trailing values fill
// the float4 default, and the rest is left zero.
#define LUMIRA_MATERIAL_FIELD(name, words, isFloat, bit, ...) \
    MaterialField{#name, offsetof(MaterialDescription, name), words, isFloat, bit, float4{__VA_ARGS__}}

// The array size must match the number of entries. enabledAttributes has bit -1, so
// applyMaterialFields never copies it, while reading and writing still carry it.
const std::array<MaterialField, 19> MaterialFields = {
    LUMIRA_MATERIAL_FIELD(rspLightDiffuseMix, 1, true, 17, 0),
    LUMIRA_MATERIAL_FIELD(ignoreNormalFactor, 1, true, 0, 0),
    LUMIRA_MATERIAL_FIELD(uvDetailScale, 1, true, 1, 0),
    LUMIRA_MATERIAL_FIELD(reflectionFactor, 1, true, 2, 0),
    LUMIRA_MATERIAL_FIELD(reflectionFresnelFactor, 1, true, 3, 0),
    LUMIRA_MATERIAL_FIELD(roughnessFactor, 1, true, 4, 0),
    LUMIRA_MATERIAL_FIELD(refractionFactor, 1, true, 5, 0),
    LUMIRA_MATERIAL_FIELD(shadowCatcherFactor, 1, true, 6, 0),
    LUMIRA_MATERIAL_FIELD(specularColor, 3, true, 7, 1, 1, 1),
    LUMIRA_MATERIAL_FIELD(specularExponent, 1, true, 8, 1),
    LUMIRA_MATERIAL_FIELD(solidAlphaMultiplier, 1, true, 9, 1),
    LUMIRA_MATERIAL_FIELD(shadowAlphaMultiplier, 1, true, 10, 1),
    LUMIRA_MATERIAL_FIELD(depthOrderBias, 1, true, 11, 0),
    LUMIRA_MATERIAL_FIELD(depthDecalBias, 1, true, 18, 0),
    LUMIRA_MATERIAL_FIELD(shadowRayBias, 1, true, 13, 0),
    LUMIRA_MATERIAL_FIELD(selfLight, 3, true, 14, 0, 0, 0),
    LUMIRA_MATERIAL_FIELD(lightGroupMaskBits, 1, false, 15, 0),
    LUMIRA_MATERIAL_FIELD(diffuseColorMix, 4, true, 16, 0, 0, 0, 0),
    LUMIRA_MATERIAL_FIELD(enabledAttributes, 1, false, -1, 0),
};

#undef LUMIRA_MATERIAL_FIELD

std::byte *fieldAddress(MaterialDescription &description, const MaterialField &field) {
    return reinterpret_cast<std::byte *>(&description) + field.offset;
}

const std::byte *fieldAddress(const MaterialDescription &description, const MaterialField &field) {
    return reinterpret_cast<const std::byte *>(&description) + field.offset;
}

// Integer fields are read whole, or take their default. Float fields start from the default and
// take one scalar or the first `words` elements of an array; a short array makes at() throw.
// Example: specularColor missing from the object yields 1, 1, 1.
void readMaterialField(const json &object, const MaterialField &field, MaterialDescription &description) {
    std::byte *target = fieldAddress(description, field);
    const auto it = object.find(field.key);
    if (!field.isFloat) {
        const uint32_t value = it == object.end() ? uint32_t(field.readDefault[0]) : readInteger<uint32_t>(*it);
        // memcpy writes through the member's raw byte address.
        std::memcpy(target, &value, sizeof(value));
        return;
    }
    float4 values = field.readDefault;
    if (it != object.end()) {
        if (field.words == 1) {
            values[0] = readFloat(*it);
        } else {
            for (uint32_t i = 0; i < field.words; ++i) {
                values[i] = readFloat(it->at(i));
            }
        }
    }
    std::memcpy(target, values.data(), field.words * sizeof(float));
}

json writeMaterialField(const MaterialDescription &description, const MaterialField &field) {
    const std::byte *source = fieldAddress(description, field);
    if (!field.isFloat) {
        uint32_t value;
        std::memcpy(&value, source, sizeof(value));
        return value;
    }
    float4 values{};
    std::memcpy(values.data(), source, field.words * sizeof(float));
    // One-word floats become a plain number and wider fields become an array, the inverse of
    // readMaterialField.
    if (field.words == 1) {
        return writeFloat(values[0]);
    }
    json array = json::array();
    for (uint32_t i = 0; i < field.words; ++i) {
        array.push_back(writeFloat(values[i]));
    }
    return array;
}

MaterialDescription readMaterialDescription(const json &object) {
    requireObject(object);
    // Zero-initialized first; every table field is then overwritten.
    MaterialDescription description{};
    for (const MaterialField &field : MaterialFields) {
        readMaterialField(object, field, description);
    }
    return description;
}

json writeMaterialDescription(const MaterialDescription &description) {
    json object = json::object();
    for (const MaterialField &field : MaterialFields) {
        object[field.key] = writeMaterialField(description, field);
    }
    return object;
}

DrawCallKey readDrawCallKey(const json &object) {
    requireObject(object);
    DrawCallKey key;
    if (object.contains("textureHashes")) {
        // The mere presence of textureHashes sets every slot to the all-ones value, whatever that
        // member holds, and tmemHashes is then not read.
        key.tmemHashes.fill(~0ull);
    } else if (const auto it = object.find("tmemHashes"); it != object.end()) {
        requireArray(*it);
        // Reads up to the shorter of the slot count and the array length. Extra elements are
        // ignored, and missing slots keep their default.
        for (size_t i = 0; i < key.tmemHashes.size() && i < it->size(); ++i) {
            key.tmemHashes[i] = readInteger<uint64_t>((*it)[i]);
        }
    }
    if (const auto it = object.find("combine"); it != object.end()) {
        const uint64_t combine = readInteger<uint64_t>(*it);
        // The packed word's low half is combineL and its high half is combineH. Example:
        // 0x0000000100000002 gives combineL 2 and combineH 1.
        key.combineL = uint32_t(combine);
        key.combineH = uint32_t(combine >> 32);
    } else {
        key.combineL = readOr<uint32_t>(object, "combineL", 0);
        key.combineH = readOr<uint32_t>(object, "combineH", 0);
    }
    key.otherModeL = readOr<uint32_t>(object, "otherModeL", 0);
    key.otherModeH = readOr<uint32_t>(object, "otherModeH", 0);
    key.geometryMode = readOr<uint32_t>(object, "geometryMode", 0);
    return key;
}

json writeDrawCallKey(const DrawCallKey &key) {
    json object = json::object();
    // Always writes the split form, so reading it back takes the tmemHashes and combineL/combineH
    // branches.
    object["tmemHashes"] = key.tmemHashes;
    object["combineL"] = key.combineL;
    object["combineH"] = key.combineH;
    object["otherModeL"] = key.otherModeL;
    object["otherModeH"] = key.otherModeH;
    object["geometryMode"] = key.geometryMode;
    return object;
}

LightDescription readLightDescription(const json &object) {
    requireObject(object);
    // Absent members take the values of a default-constructed LightDescription.
    const LightDescription defaults;
    LightDescription light;
    light.position = readVectorOr(object, "position", defaults.position);
    light.direction = readVectorOr(object, "direction", defaults.direction);
    light.diffuseColor = readVectorOr(object, "diffuseColor", defaults.diffuseColor);
    light.attenuationRadius = readOr(object, "attenuationRadius", defaults.attenuationRadius);
    light.pointRadius = readOr(object, "pointRadius", defaults.pointRadius);
    light.spotFalloffCosine = readOr(object, "spotFalloffCosine", defaults.spotFalloffCosine);
    light.spotMaxCosine = readOr(object, "spotMaxCosine", defaults.spotMaxCosine);
    light.specularColor = readVectorOr(object, "specularColor", defaults.specularColor);
    light.shadowOffset = readOr(object, "shadowOffset", defaults.shadowOffset);
    light.attenuationExponent = readOr(object, "attenuationExponent", defaults.attenuationExponent);
    light.flickerIntensity = readOr(object, "flickerIntensity", defaults.flickerIntensity);
    light.groupBits = readOr(object, "groupBits", defaults.groupBits);
    return light;
}

json writeLightDescription(const LightDescription &light) {
    return json{
        {"position", writeVector(light.position)},
        {"direction", writeVector(light.direction)},
        {"diffuseColor", writeVector(light.diffuseColor)},
        {"attenuationRadius", writeFloat(light.attenuationRadius)},
        {"pointRadius", writeFloat(light.pointRadius)},
        {"spotFalloffCosine", writeFloat(light.spotFalloffCosine)},
        {"spotMaxCosine", writeFloat(light.spotMaxCosine)},
        {"specularColor", writeVector(light.specularColor)},
        {"shadowOffset", writeFloat(light.shadowOffset)},
        {"attenuationExponent", writeFloat(light.attenuationExponent)},
        {"flickerIntensity", writeFloat(light.flickerIntensity)},
        {"groupBits", light.groupBits},
    };
}

} // namespace

// Copies each field whose attribute bit is set in from.enabledAttributes, moving words * 4 bytes
// because every word is a float or a uint32_t. Example: with bit 7 set, the three words of
// specularColor (12 bytes) are copied and the rest of `to` stays as it is.
void applyMaterialFields(const MaterialDescription &from, MaterialDescription &to) {
    for (const MaterialField &field : MaterialFields) {
        if (field.bit >= 0 && ((from.enabledAttributes >> field.bit) & 1)) {
            std::memcpy(fieldAddress(to, field), fieldAddress(from, field), field.words * 4);
        }
    }
}

bool PresetBase::readJson(const json &value) {
    requireObject(value);
    // An absent enabled member reads as false.
    enabled = readOr(value, "enabled", false);
    return true;
}

bool PresetBase::writeJson(json &value) const {
    value["enabled"] = enabled;
    return true;
}

bool PresetDrawCall::readJson(const json &value) {
    if (!PresetBase::readJson(value)) {
        return false;
    }
    // In the filter layout, every other-mode and geometry-mode bit is compared. The attribute mask
    // comes from a signed 32-bit value widened with sign extension, so -1 sets all 64 bits while 5
    // stays 5.
    if (const auto filter = value.find("filter"); filter != value.end()) {
        key = readDrawCallKey(*filter);
        mask.otherModeL = ~0u;
        mask.otherModeH = ~0u;
        mask.geometryMode = ~0u;
        mask.attribute = uint64_t(int64_t(readOr<int32_t>(*filter, "enabledAttributes", 0)));
    } else {
        const auto keyObject = value.find("key");
        key = keyObject == value.end() ? DrawCallKey{} : readDrawCallKey(*keyObject);
        // Without a mask object the mask stays default. With one, absent members read as zero, and
        // a zero attribute makes matches skip every test and accept any draw call.
        mask = DrawCallMask{};
        if (const auto maskObject = value.find("mask"); maskObject != value.end()) {
            requireObject(*maskObject);
            mask.otherModeL = readOr<uint32_t>(*maskObject, "otherModeL", 0);
            mask.otherModeH = readOr<uint32_t>(*maskObject, "otherModeH", 0);
            mask.geometryMode = readOr<uint32_t>(*maskObject, "geometryMode", 0);
            mask.attribute = readOr<uint64_t>(*maskObject, "attribute", 0);
        }
    }
    materialPresetName = readOr<std::string>(value, "materialPresetName", "");
    return true;
}

bool PresetDrawCall::writeJson(json &value) const {
    if (!PresetBase::writeJson(value)) {
        return false;
    }
    // Always writes the key-and-mask layout, so a preset read from a filter is saved back in this
    // form.
    value["key"] = writeDrawCallKey(key);
    value["mask"] = {
        {"otherModeL", mask.otherModeL},
        {"otherModeH", mask.otherModeH},
        {"geometryMode", mask.geometryMode},
        {"attribute", mask.attribute},
    };
    value["materialPresetName"] = materialPresetName;
    return true;
}

// Each test runs only when its attribute bit is set. A failing test rejects the draw call, and
// passing all of them accepts it.
bool PresetDrawCall::matches(const DrawCallKey &drawCallKey) const {
    const uint64_t attribute = mask.attribute;
    // Checking containment both ways makes the nonzero hashes equal as sets, ignoring slot order
    // and zeros.
    if ((attribute & MatchAttribute::Texture) &&
        !(key.containsHashes(drawCallKey) && drawCallKey.containsHashes(key))) {
        return false;
    }
    // One equal combiner word is enough.
    if ((attribute & MatchAttribute::Combine) && key.combineL != drawCallKey.combineL &&
        key.combineH != drawCallKey.combineH) {
        return false;
    }
    // XOR leaves the bits that differ, and the mask keeps the ones that count. Example: mask 0xFF,
    // key 0x12 and draw call 0x1312 give 0x1300 & 0xFF = 0, so the test passes.
    if ((attribute & MatchAttribute::OtherMode) &&
        (((drawCallKey.otherModeL ^ key.otherModeL) & mask.otherModeL) != 0 ||
         ((drawCallKey.otherModeH ^ key.otherModeH) & mask.otherModeH) != 0)) {
        return false;
    }
    if ((attribute & MatchAttribute::GeometryMode) &&
        ((drawCallKey.geometryMode ^ key.geometryMode) & mask.geometryMode) != 0) {
        return false;
    }
    return true;
}

bool PresetMaterial::readJson(const json &value) {
    if (!PresetBase::readJson(value)) {
        return false;
    }
    const auto descriptionObject = value.find("description");
    // A material preset without a description is rejected, though enabled has already been read by
    // then.
    if (descriptionObject == value.end()) {
        return false;
    }
    description = readMaterialDescription(*descriptionObject);
    lightPresetName = readOr<std::string>(value, "lightPresetName", "");
    lightPrimColorTint = readOr(value, "lightPrimColorTint", 0.0f);
    lightPrimAlphaAttenuation = readOr(value, "lightPrimAlphaAttenuation", 0.0f);
    lightEnvColorTint = readOr(value, "lightEnvColorTint", 0.0f);
    lightEnvAlphaAttenuation = readOr(value, "lightEnvAlphaAttenuation", 0.0f);
    // Absent tint and attenuation values read as 0, while lightScale reads as 1 and interpolation
    // as on.
    lightScale = readOr(value, "lightScale", 1.0f);
    interpolationEnabled = readOr(value, "interpolationEnabled", true);
    return true;
}

bool PresetMaterial::writeJson(json &value) const {
    if (!PresetBase::writeJson(value)) {
        return false;
    }
    value["description"] = writeMaterialDescription(description);
    value["lightPresetName"] = lightPresetName;
    value["lightPrimColorTint"] = writeFloat(lightPrimColorTint);
    value["lightPrimAlphaAttenuation"] = writeFloat(lightPrimAlphaAttenuation);
    value["lightEnvColorTint"] = writeFloat(lightEnvColorTint);
    value["lightEnvAlphaAttenuation"] = writeFloat(lightEnvAlphaAttenuation);
    value["lightScale"] = writeFloat(lightScale);
    value["interpolationEnabled"] = interpolationEnabled;
    return true;
}

bool PresetLights::readJson(const json &value) {
    if (!PresetBase::readJson(value)) {
        return false;
    }
    const auto lightArray = value.find("lights");
    if (lightArray == value.end()) {
        return false;
    }
    requireArray(*lightArray);
    // Entries are added to the existing lights map, which is not emptied first; a repeated name
    // keeps the last entry.
    for (const nlohmann::json &element : *lightArray) {
        // at() and get() throw when name, description or enabled is missing or of the wrong type.
        const std::string name = element.at("name").get<std::string>();
        // Entries without a name are skipped.
        if (name.empty()) {
            continue;
        }
        PresetLightEntry entry;
        entry.description = readLightDescription(element.at("description"));
        entry.enabled = element.at("enabled").get<bool>();
        lights[name] = entry;
    }
    return true;
}

bool PresetLights::writeJson(json &value) const {
    if (!PresetBase::writeJson(value)) {
        return false;
    }
    // An empty array keeps an empty preset readable.
    value["lights"] = json::array();
    for (const auto &[name, entry] : lights) {
        value["lights"].push_back({
            {"name", name},
            {"description", writeLightDescription(entry.description)},
            {"enabled", entry.enabled},
        });
    }
    return true;
}

bool PresetScene::readJson(const json &value) {
    if (!PresetBase::readJson(value)) {
        return false;
    }
    // Every scene member is optional, and absent ones take the defaults written here.
    estimateAmbientLight = readOr(value, "estimateAmbientLight", true);
    ambientLightIntensity = readOr(value, "ambientLightIntensity", 0.03f);
    ambientBaseColor = readVectorOr(value, "ambientBaseColor", float3{});
    ambientNoGIColor = readVectorOr(value, "ambientNoGIColor", float3{});
    eyeLightDiffuseColor = readVectorOr(value, "eyeLightDiffuseColor", float3{});
    eyeLightSpecularColor = readVectorOr(value, "eyeLightSpecularColor", float3{});
    giDiffuseStrength = readOr(value, "giDiffuseStrength", 0.0f);
    giBackgroundStrength = readOr(value, "giBackgroundStrength", 0.0f);
    tonemapExposure = readOr(value, "tonemapExposure", 0.0f);
    tonemapWhite = readOr(value, "tonemapWhite", 0.0f);
    tonemapBlack = readOr(value, "tonemapBlack", 0.0f);
    minLuminance = readOr(value, "minLuminance", 0.0f);
    luminanceRange = readOr(value, "luminanceRange", 0.0f);
    lumaUpdateTime = readOr(value, "lumaUpdateTime", 0.0f);
    return true;
}

bool PresetScene::writeJson(json &value) const {
    if (!PresetBase::writeJson(value)) {
        return false;
    }
    value["estimateAmbientLight"] = estimateAmbientLight;
    value["ambientLightIntensity"] = writeFloat(ambientLightIntensity);
    value["ambientBaseColor"] = writeVector(ambientBaseColor);
    value["ambientNoGIColor"] = writeVector(ambientNoGIColor);
    value["eyeLightDiffuseColor"] = writeVector(eyeLightDiffuseColor);
    value["eyeLightSpecularColor"] = writeVector(eyeLightSpecularColor);
    value["giDiffuseStrength"] = writeFloat(giDiffuseStrength);
    value["giBackgroundStrength"] = writeFloat(giBackgroundStrength);
    value["tonemapExposure"] = writeFloat(tonemapExposure);
    value["tonemapWhite"] = writeFloat(tonemapWhite);
    value["tonemapBlack"] = writeFloat(tonemapBlack);
    value["minLuminance"] = writeFloat(minLuminance);
    value["luminanceRange"] = writeFloat(luminanceRange);
    value["lumaUpdateTime"] = writeFloat(lumaUpdateTime);
    return true;
}

} // namespace Lumira
