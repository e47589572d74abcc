// Presets applied to draw calls: key matching, the material cache, material fields and
// the lights that presets add to a workload.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "lumira/inspector/preset_application.h"

namespace Lumira {
namespace {

// Only the hash array is set and the other key fields keep DrawCallKey's defaults. A shorter
// braced list zero-fills the rest of the std::array, so keyWithHashes({5, 6}) holds 5, 6 and six
// zeros.
DrawCallKey keyWithHashes(std::array<uint64_t, 8> hashes) {
    DrawCallKey key;
    key.tmemHashes = hashes;
    return key;
}

// Each case pairs a preset key and mask with a draw key. Mask braces list otherModeL, otherModeH,
// geometryMode and then the attribute bits. A test takes part only when its attribute bit is set,
// so an empty mask matches even a draw whose combine words both differ.
TEST(PresetMatching, EachAttributeBitSelectsOneTest) {
    struct Case {
        const char *what;
        DrawCallKey presetKey;
        DrawCallMask mask;
        DrawCallKey drawKey;
        bool matches;
    };
    // The combine cases need only one of the two words to be equal. Low 1 against 1 matches even
    // though high 2 differs from 9; 8 and 9 against 1 and 2 fails.
    DrawCallKey combine = {};
    combine.combineL = 1;
    combine.combineH = 2;
    DrawCallKey combineLowEqual = combine;
    combineLowEqual.combineH = 9;
    DrawCallKey combineBothDiffer = combine;
    combineBothDiffer.combineL = 8;
    combineBothDiffer.combineH = 9;
    // The other-mode words are compared only under the mask. With otherModeL mask 0x00FF, 0x00F0
    // and 0xFFF0 both give 0xF0 and match. With otherModeH mask 0x0F00, 0x0F00 against 0x0E00
    // fails.
    DrawCallKey modes;
    modes.otherModeL = 0x00F0;
    modes.otherModeH = 0x0F00;
    modes.geometryMode = 0x4;
    DrawCallKey modesOutsideMask = modes;
    modesOutsideMask.otherModeL = 0xFFF0;
    modesOutsideMask.geometryMode = 0x5;
    DrawCallKey modesInsideMask = modes;
    modesInsideMask.otherModeH = 0x0E00;
    // The geometry mask 0x4 keeps bit 2 only, so 0x4 against 0x5 matches but 0x4 against 0 does
    // not.
    DrawCallKey geometryInsideMask = modes;
    geometryInsideMask.geometryMode = 0;
    // The texture cases show that hash lists compare as collections. Order does not matter, an
    // extra hash on either side fails, and two all-zero lists match.
    const uint64_t texture = MatchAttribute::Texture;
    const Case cases[] = {
        {"no bits match anything", keyWithHashes({1}), {}, combineBothDiffer, true},
        {"bits outside the tests", keyWithHashes({1}), {0, 0, 0, 0x1 | 0x1000}, {}, true},
        {"same hashes", keyWithHashes({5, 6}), {0, 0, 0, texture}, keyWithHashes({5, 6}), true},
        {"hashes in another order", keyWithHashes({6, 5}), {0, 0, 0, texture}, keyWithHashes({5, 6}), true},
        {"draw has an extra hash", keyWithHashes({5}), {0, 0, 0, texture}, keyWithHashes({5, 6}), false},
        {"preset has an extra hash", keyWithHashes({5, 6}), {0, 0, 0, texture}, keyWithHashes({5}), false},
        {"framebuffer tile first", keyWithHashes({0, 6}), {0, 0, 0, texture}, keyWithHashes({0, 6}), true},
        {"older all-ones hashes", keyWithHashes({~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull}),
         {0, 0, 0, texture}, keyWithHashes({5}), false},
        {"no textures on either side", {}, {0, 0, 0, texture}, {}, true},
        {"combine words equal", combine, {0, 0, 0, MatchAttribute::Combine}, combine, true},
        {"one combine word is enough", combine, {0, 0, 0, MatchAttribute::Combine}, combineLowEqual, true},
        {"both combine words differ", combine, {0, 0, 0, MatchAttribute::Combine}, combineBothDiffer, false},
        {"other mode without a mask", modes, {0, 0, 0, MatchAttribute::OtherMode}, combineBothDiffer, true},
        {"other mode differs outside the mask", modes, {0x00FF, 0x0F00, 0, MatchAttribute::OtherMode},
         modesOutsideMask, true},
        {"other mode differs inside the mask", modes, {0x00FF, 0x0F00, 0, MatchAttribute::OtherMode},
         modesInsideMask, false},
        {"geometry differs outside the mask", modes, {0, 0, 0x4, MatchAttribute::GeometryMode}, modesOutsideMask,
         true},
        {"geometry differs inside the mask", modes, {0, 0, 0x4, MatchAttribute::GeometryMode}, geometryInsideMask,
         false},
        {"all tests, one failing", modes, {~0u, ~0u, ~0u, 0xB80}, modesInsideMask, false},
    };
    // A fresh preset is built per case so no key or mask carries over, and the case text labels
    // any failing expectation.
    for (const Case &c : cases) {
        PresetDrawCall preset;
        preset.key = c.presetKey;
        preset.mask = c.mask;
        EXPECT_EQ(preset.matches(c.drawKey), c.matches) << c.what;
    }
}

// The range tileIndex 1 with tileCount 3 selects tiles 11, 77 and 13. Tile 77 is flagged true and
// becomes 0 in its own slot, which gives {11, 0, 13} rather than a packed {11, 13}.
TEST(PresetMatching, KeyOfADrawCallSkipsFramebufferTiles) {
    DrawCall drawCall;
    drawCall.tileIndex = 1;
    drawCall.tileCount = 3;
    // The 64-bit combine is split with the low half going to combineL and the high half going to
    // combineH.
    drawCall.combine = 0xFF33FFFF'FC121824ull;
    drawCall.otherModeLow = 0x00552078;
    drawCall.otherModeHigh = 0x00100000;
    const TileHash tiles[] = {{9, false}, {11, false}, {77, true}, {13, false}, {15, false}};
    // The second argument is stored as the key's geometryMode, not anything taken from the
    // DrawCall.
    const DrawCallKey key = makeDrawCallKey(drawCall, 0x22205, tiles);
    EXPECT_EQ(key.tmemHashes, (std::array<uint64_t, 8>{11, 0, 13, 0, 0, 0, 0, 0}));
    EXPECT_EQ(key.combineL, 0xFC121824u);
    EXPECT_EQ(key.combineH, 0xFF33FFFFu);
    EXPECT_EQ(key.otherModeL, 0x00552078u);
    EXPECT_EQ(key.otherModeH, 0x00100000u);
    EXPECT_EQ(key.geometryMode, 0x22205u);
    EXPECT_EQ(key.padding, 0u);

    // Tile records past the workload's list count as no texture.
    drawCall.tileIndex = 4;
    // Index 4 with count 3 asks for tiles 4 to 6, but only tile 4 (hash 15) exists in the
    // five-entry list, so the two slots past the end read as 0.
    EXPECT_EQ(makeDrawCallKey(drawCall, 0, tiles).tmemHashes, (std::array<uint64_t, 8>{15, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PresetMatching, PresetMadeFromADrawCallMatchesItAfterAReload) {
    DrawCall drawCall;
    drawCall.tileIndex = 0;
    drawCall.tileCount = 2;
    drawCall.combine = 0x12345678'9ABCDEF0ull;
    drawCall.otherModeLow = 0xC8112078;
    drawCall.otherModeHigh = 0x00102CF0;
    // The first tile is a framebuffer tile and is zeroed in the key. The second hash uses all 64
    // bits, so the document round trip must keep the full integer.
    const TileHash tiles[] = {{0x1234, true}, {0xFEDCBA9876543210ull, false}};
    const DrawCallKey key = makeDrawCallKey(drawCall, 0x00220405, tiles);

    PresetDrawCallLibrary library;
    PresetDrawCall &preset = library.presetMap["from the debugger"];
    preset.key = key;
    // With every otherModeL bit under the mask, flipping the lowest bit of otherModeLow below
    // (0xC8112078 to 0xC8112079) is enough to stop the match.
    preset.mask = {~0u, ~0u, ~0u, 0xB80};
    preset.materialPresetName = "m";
    PresetDrawCallLibrary reloaded;
    // The preset must match after a write and read, so the JSON form keeps every key and mask
    // field it needs.
    ASSERT_TRUE(reloaded.readDocument(library.writeDocument()));
    PresetMaterialLibrary materials;
    // findMaterials returns an index only when the named material exists in the material library
    // passed to it.
    materials.presetMap["m"] = PresetMaterial{};
    EXPECT_EQ(reloaded.findMaterials(key, materials).size(), 1u);

    drawCall.otherModeLow ^= 1;
    EXPECT_TRUE(reloaded.findMaterials(makeDrawCallKey(drawCall, 0x00220405, tiles), materials).empty());
}

// findMaterials returns indices into materialCache. The answer for a key is stored until
// clearCache, and cached materials are copies made when first used.
TEST(PresetMaterialCache, EvaluatesEachKeyOnceUntilCleared) {
    PresetMaterialLibrary materials;
    materials.presetMap["gold"].description.roughnessFactor = 0.25f;
    materials.presetMap["glass"].description.refractionFactor = 0.5f;
    PresetDrawCallLibrary drawCalls;
    const DrawCallKey key = keyWithHashes({3});
    // An empty library gives no indices, and that empty answer is cached for the key. The clear
    // that follows lets the presets added next be seen.
    EXPECT_TRUE(drawCalls.findMaterials(key, materials).empty());
    drawCalls.clearCache();

    // Presets with a default key and mask match any draw, so only the texture-masked "5 other key"
    // preset is ruled out for hash 3.
    drawCalls.presetMap["1 any"].materialPresetName = "glass";
    drawCalls.presetMap["2 again"].materialPresetName = "glass";
    drawCalls.presetMap["3 disabled"].materialPresetName = "gold";
    drawCalls.presetMap["3 disabled"].enabled = false;
    drawCalls.presetMap["4 later"].materialPresetName = "silver";
    drawCalls.presetMap["5 other key"].materialPresetName = "gold";
    drawCalls.presetMap["5 other key"].key = keyWithHashes({4});
    drawCalls.presetMap["5 other key"].mask.attribute = MatchAttribute::Texture;
    drawCalls.presetMap["6 last"].materialPresetName = "gold";

    // In name order the presets give glass, glass, (disabled), (silver missing), (other key) and
    // gold. Both glass presets share cache slot 0 and gold takes slot 1, which yields {0, 0, 1}
    // and a two-entry cache.
    std::span<const uint32_t> indices = drawCalls.findMaterials(key, materials);
    ASSERT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(drawCalls.materialCache.size(), 2u);
    EXPECT_EQ(drawCalls.materialCache[1].description.roughnessFactor, 0.25f);

    // Later edits and new materials wait for a clear; a cached copy can be updated in place.
    materials.presetMap["silver"] = PresetMaterial{};
    materials.presetMap["gold"].description.roughnessFactor = 0.75f;
    // The answer for this key is already cached, so silver is still not found and gold's cached
    // copy keeps roughness 0.25.
    EXPECT_EQ(drawCalls.findMaterials(key, materials).size(), 3u);
    EXPECT_EQ(drawCalls.materialCache[1].description.roughnessFactor, 0.25f);
    // updateCachedMaterial rewrites only a cached copy with that name. "unused" was never cached,
    // so no slot is added.
    drawCalls.updateCachedMaterial("gold", materials.presetMap["gold"]);
    drawCalls.updateCachedMaterial("unused", materials.presetMap["silver"]);
    EXPECT_EQ(drawCalls.materialCache[1].description.roughnessFactor, 0.75f);
    EXPECT_EQ(drawCalls.materialCache.size(), 2u);

    drawCalls.clearCache();
    indices = drawCalls.findMaterials(key, materials);
    // After the clear, slots fill in first-use order: glass 0, silver 1, gold 2. This gives {0, 0,
    // 1, 2}, and only one key has been evaluated.
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), (std::vector<uint32_t>{0, 0, 1, 2}));
    EXPECT_EQ(drawCalls.callEvaluatedMap.size(), 1u);
    indices = drawCalls.findMaterials(keyWithHashes({4}), materials);
    // Hash 4 also matches "5 other key" (gold). It reuses gold's slot 2 from the same cache,
    // giving {0, 0, 1, 2, 2}.
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), (std::vector<uint32_t>{0, 0, 1, 2, 2}));
}

// Each enabledAttributes bit lets one field of a matched material overwrite the defaults, and
// presets apply in name order. Fields a material sets without a bit, such as shadowRayBias and
// selfLight here, keep their default values.
TEST(PresetApplication, MaterialFieldsFollowTheirBits) {
    MaterialDescription defaults{};
    defaults.specularExponent = 4;
    defaults.depthOrderBias = 0.5f;
    defaults.enabledAttributes = 0;

    PresetMaterialLibrary materials;
    PresetMaterial &first = materials.presetMap["a"];
    first.description.specularExponent = 16;
    first.description.depthDecalBias = 2;
    first.description.shadowRayBias = 3;
    first.description.selfLight = {1, 2, 3};
    first.description.enabledAttributes = 1u << 8 | 1u << 18 | 1u << 12; // bit 12 names no field
    first.interpolationEnabled = false;
    PresetMaterial &second = materials.presetMap["b"];
    second.description.specularExponent = 32;
    second.description.lightGroupMaskBits = 0xF0;
    second.description.diffuseColorMix = {0.1f, 0.2f, 0.3f, 0.4f};
    second.description.enabledAttributes = 1u << 8 | 1u << 15 | 1u << 16;

    PresetDrawCallLibrary drawCalls;
    drawCalls.presetMap["1"].materialPresetName = "a";
    drawCalls.presetMap["2"].materialPresetName = "b";
    std::vector<LightDescription> lights;
    // Neither material names a light preset, so no lights are added.
    const PresetDrawResult result = applyPresets(drawCalls, materials, {}, {}, defaults, lights);

    // The result keeps the defaults' enabledAttributes of 0, so the materials' bits choose fields
    // but are not copied into the result.
    MaterialDescription expected = defaults;
    expected.specularExponent = 32; // the later material wins
    expected.depthDecalBias = 2;
    expected.lightGroupMaskBits = 0xF0;
    expected.diffuseColorMix = {0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_EQ(result.material, expected);
    // Here "a" turns interpolation off and "b" leaves its own default, and the result is on. The
    // run below with only "a" shows the flag from "a" alone turning it off.
    EXPECT_TRUE(result.interpolationEnabled);
    EXPECT_TRUE(lights.empty());

    drawCalls.presetMap.erase("2");
    drawCalls.clearCache();
    EXPECT_FALSE(applyPresets(drawCalls, materials, {}, {}, defaults, lights).interpolationEnabled);
    drawCalls.presetMap.clear();
    drawCalls.clearCache();
    // With no presets at all the result is exactly the defaults passed in.
    EXPECT_EQ(applyPresets(drawCalls, materials, {}, {}, defaults, lights).material, defaults);
}

// Each added light is moved by the draw translation and scaled by lightScale. Prim and env colours
// then tint its colours, and their alphas shrink its radius.
TEST(PresetApplication, MaterialLightsArePlacedScaledAndTinted) {
    PresetLightsLibrary lightsLibrary;
    PresetLights &lamps = lightsLibrary.presetMap["lamps"];
    lamps.enabled = false; // a disabled preset still lights the draws whose material names it
    lamps.lights["a"].description.position = {1, 0, 0};
    lamps.lights["a"].description.attenuationRadius = 10;
    // A disabled entry is skipped, so each case expects exactly one light.
    lamps.lights["b off"].enabled = false;

    PresetMaterial material;
    material.lightPresetName = "lamps";
    material.lightScale = 2;
    PresetDrawContext draw;
    draw.translation = {5, 5, 5};
    draw.primColor = {0.5f, 1.0f, 0.0f, 0.5f};
    draw.envColor = {0.0f, 0.5f, 1.0f, 0.25f};

    struct Case {
        float primTint, primAlpha, envTint, envAlpha;
        float3 diffuse;
        float3 specular;
        float radius;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 20},
        // 1 + 0.5 x (c - 1) per channel of the primitive colour.
        {0.5f, 0, 0, 0, {0.75f, 1, 0.5f}, {0.375f, 0.5f, 0.25f}, 20},
        // 1 + 1 x (0.5 - 1) halves the radius.
        {0, 1, 0, 0, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 10},
        {0, 0, 1, 0, {0, 0.5f, 1}, {0, 0.25f, 0.5f}, 20},
        // 1 + 0.5 x (0.25 - 1) = 0.625.
        {0, 0, 0, 0.5f, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 12.5f},
        // Negative amounts change nothing.
        {-1, -1, -1, -1, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 20},
    };
    for (const Case &c : cases) {
        material.lightPrimColorTint = c.primTint;
        material.lightPrimAlphaAttenuation = c.primAlpha;
        material.lightEnvColorTint = c.envTint;
        material.lightEnvAlphaAttenuation = c.envAlpha;
        PresetDrawResult result;
        std::vector<LightDescription> lights;
        applyMaterial(material, lightsLibrary, draw, result, lights);
        ASSERT_EQ(lights.size(), 1u);
        // The position {1, 0, 0} times lightScale 2 plus translation {5, 5, 5} gives {7, 5, 5}.
        // The radius of 10 times 2 gives 20 before any alpha attenuation.
        EXPECT_EQ(lights[0].position, (float3{7, 5, 5}));
        EXPECT_EQ(lights[0].diffuseColor, c.diffuse);
        EXPECT_EQ(lights[0].specularColor, c.specular);
        EXPECT_EQ(lights[0].attenuationRadius, c.radius);
    }

    // A material naming a preset that is not in the library adds no lights and does not fail.
    material.lightPresetName = "missing";
    PresetDrawResult result;
    std::vector<LightDescription> lights;
    applyMaterial(material, lightsLibrary, draw, result, lights);
    EXPECT_TRUE(lights.empty());
}

// Light presets are taken in name order a, b, c, d, and the lights inside each in name order.
// Disabled presets and entries are left out, and a preset with no lights adds nothing.
TEST(PresetApplication, WorkloadLightsComeFromEnabledPresetsInNameOrder) {
    PresetLightsLibrary lightsLibrary;
    lightsLibrary.presetMap["b"].lights["z"].description.groupBits = 1;
    lightsLibrary.presetMap["b"].lights["y"].description.groupBits = 2;
    lightsLibrary.presetMap["b"].lights["x"].description.groupBits = 3;
    lightsLibrary.presetMap["b"].lights["x"].enabled = false;
    lightsLibrary.presetMap["a"].lights["w"].description.groupBits = 4;
    lightsLibrary.presetMap["c"].lights["v"].description.groupBits = 5;
    lightsLibrary.presetMap["c"].enabled = false;
    lightsLibrary.presetMap["d"] = PresetLights{};

    // The vector starts with one default light that is kept. The first group, 1, is that light's,
    // and the appended 4, 2 and 1 follow it.
    std::vector<LightDescription> lights(1);
    appendEnabledLights(lightsLibrary, lights);
    std::vector<uint32_t> groups;
    for (const LightDescription &light : lights) {
        groups.push_back(light.groupBits);
    }
    EXPECT_EQ(groups, (std::vector<uint32_t>{1, 4, 2, 1}));
}

// The gizmo colour is the diffuse colour divided by its length, with alpha 1. For {3, 4, 0},
// length 5 gives {0.6, 0.8, 0}. A zero, NaN or infinite colour gives white instead.
TEST(PresetApplication, GizmoColourIsDefinedForEveryLight) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float3 diffuse;
        float4 expected;
    };
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0, 1}},
        {{0, 0, 2}, {0, 0, 1, 1}},
        {{0, 0, 0}, {1, 1, 1, 1}},
        {{nan, 1, 0}, {1, 1, 1, 1}},
        {{std::numeric_limits<float>::infinity(), 0, 0}, {1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        LightDescription light;
        light.diffuseColor = c.diffuse;
        const float4 color = lightGizmoColor(light);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(color[i], c.expected[i]) << c.diffuse[0] << " " << c.diffuse[1] << " " << c.diffuse[2];
        }
    }
}

} // namespace
} // namespace Lumira
