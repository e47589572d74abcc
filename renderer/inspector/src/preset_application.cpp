/*
 * Turns the preset libraries into per-draw results. makeDrawCallKey builds the key a draw call is
 * matched by. applyPresets asks the draw-call library for the materials that match that key and
 * applies each in turn over a default. Applying a material may add the lights of its named lights
 * preset, placed and tinted by the draw's translation and colours. appendEnabledLights gathers the
 * lights of every enabled lights preset without any placement.
 */
#include "lumira/inspector/preset_application.h"

#include <cmath>

namespace Lumira {

DrawCallKey makeDrawCallKey(const DrawCall &drawCall, uint32_t geometryMode, std::span<const TileHash> workloadTiles) {
    DrawCallKey key;
    // At most eight tiles go into the key, and any further tiles of a call are ignored.
    const uint32_t count = drawCall.tileCount < 8 ? drawCall.tileCount : 8;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t index = size_t(drawCall.tileIndex) + i;
        // A tile beyond the workload's list, or one taken from a framebuffer, leaves its slot at
        // the key's default.
        if (index < workloadTiles.size() && !workloadTiles[index].fromFramebuffer) {
            key.tmemHashes[i] = workloadTiles[index].tmemHash;
        }
    }
    // The 64-bit combine value is split into its low and high halves.
    key.combineL = uint32_t(drawCall.combine);
    key.combineH = uint32_t(drawCall.combine >> 32);
    key.otherModeL = drawCall.otherModeLow;
    key.otherModeH = drawCall.otherModeHigh;
    key.geometryMode = geometryMode;
    return key;
}

void appendEnabledLights(const PresetLightsLibrary &lightsLibrary, std::vector<LightDescription> &lights) {
    for (const auto &[name, preset] : lightsLibrary.presetMap) {
        if (!preset.enabled) {
            continue;
        }
        for (const auto &[lightName, entry] : preset.lights) {
            if (entry.enabled) {
                lights.push_back(entry.description);
            }
        }
    }
}

namespace {

void tint(float3 &color, float amount, const float4 &by) {
    for (size_t i = 0; i < 3; ++i) {
        // The factor blends from 1 toward the colour component. Amount 0 leaves the colour
        // unchanged and amount 1 multiplies it by by[i]. For example, amount 0.5 with by 0.2 gives
        // a factor of 0.6.
        color[i] *= 1.0f + amount * (by[i] - 1.0f);
    }
}

LightDescription placedLight(const PresetMaterial &material, const PresetDrawContext &draw, LightDescription light) {
    for (size_t i = 0; i < 3; ++i) {
        // Positions are scaled by lightScale about the origin and then moved by the draw's
        // translation.
        light.position[i] = light.position[i] * material.lightScale + draw.translation[i];
    }
    light.attenuationRadius *= material.lightScale;
    if (material.lightPrimColorTint > 0.0f) {
        tint(light.diffuseColor, material.lightPrimColorTint, draw.primColor);
        tint(light.specularColor, material.lightPrimColorTint, draw.primColor);
    }
    if (material.lightPrimAlphaAttenuation > 0.0f) {
        // The radius uses the same blend with prim alpha; for example, alpha 0.5 at strength 1
        // halves the radius.
        light.attenuationRadius *= 1.0f + material.lightPrimAlphaAttenuation * (draw.primColor[3] - 1.0f);
    }
    if (material.lightEnvColorTint > 0.0f) {
        tint(light.diffuseColor, material.lightEnvColorTint, draw.envColor);
        tint(light.specularColor, material.lightEnvColorTint, draw.envColor);
    }
    if (material.lightEnvAlphaAttenuation > 0.0f) {
        light.attenuationRadius *= 1.0f + material.lightEnvAlphaAttenuation * (draw.envColor[3] - 1.0f);
    }
    return light;
}

} // namespace

void applyMaterial(const PresetMaterial &material, const PresetLightsLibrary &lightsLibrary,
                   const PresetDrawContext &draw, PresetDrawResult &result, std::vector<LightDescription> &lights) {
    applyMaterialFields(material.description, result.material);
    // Each applied material overwrites interpolationEnabled, so in applyPresets the last one wins.
    result.interpolationEnabled = material.interpolationEnabled;
    if (material.lightPresetName.empty()) {
        return;
    }
    // The lights preset's own enabled flag is not consulted here, only its lights' flags.
    const auto preset = lightsLibrary.presetMap.find(material.lightPresetName);
    if (preset == lightsLibrary.presetMap.end()) {
        return;
    }
    for (const auto &[name, entry] : preset->second.lights) {
        if (entry.enabled) {
            lights.push_back(placedLight(material, draw, entry.description));
        }
    }
}

PresetDrawResult applyPresets(PresetDrawCallLibrary &drawCalls, const PresetMaterialLibrary &materials,
                              const PresetLightsLibrary &lightsLibrary, const PresetDrawContext &draw,
                              const MaterialDescription &defaultMaterial, std::vector<LightDescription> &lights) {
    // The result starts from the default material, and each matching material then layers over it
    // in the order findMaterials returns.
    PresetDrawResult result{defaultMaterial, true};
    for (uint32_t index : drawCalls.findMaterials(draw.key, materials)) {
        applyMaterial(drawCalls.materialCache[index], lightsLibrary, draw, result, lights);
    }
    return result;
}

float4 lightGizmoColor(const LightDescription &light) {
    const float3 &color = light.diffuseColor;
    const float length = std::sqrt(color[0] * color[0] + color[1] * color[1] + color[2] * color[2]);
    // A black or non-finite colour falls back to white. The negated comparison also catches NaN.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return {1.0f, 1.0f, 1.0f, 1.0f};
    }
    // Otherwise the colour is scaled to unit length, so (2, 0, 0) becomes (1, 0, 0).
    return {color[0] / length, color[1] / length, color[2] / length, 1.0f};
}

} // namespace Lumira
