// The JSON forms of the four preset records: read defaults, the older draw-call form,
// exact float round trips and the errors a wrong value type raises.
#include <initializer_list>
#include <limits>

#include <gtest/gtest.h>

#include "lumira/inspector/preset_records.h"

namespace Lumira {
namespace {

using nlohmann::json;

// The preset is returned even when readJson reports failure, so callers can check what a partial
// read left behind.
template <typename Preset>
Preset readPreset(const char *text, bool expectedResult = true) {
    Preset preset;
    EXPECT_EQ(preset.readJson(json::parse(text)), expectedResult) << text;
    return preset;
}

// Key hash lists shorter than eight are zero-padded and longer ones are cut to the first eight. A
// "textureHashes" member marks the older form and sets all eight hashes to all ones, whatever
// "tmemHashes" holds, while other key fields are still read.
TEST(PresetDrawCallJson, KeyAndMaskForms) {
    struct Case {
        const char *text;
        DrawCallKey key;
        DrawCallMask mask;
    };
    DrawCallKey threeHashes;
    threeHashes.tmemHashes = {1, 2, 3, 0, 0, 0, 0, 0};
    DrawCallKey tenHashes;
    tenHashes.tmemHashes = {1, 2, 3, 4, 5, 6, 7, 8};
    DrawCallKey olderHashes;
    olderHashes.tmemHashes.fill(~0ull);
    olderHashes.otherModeL = 5;
    DrawCallKey combined;
    combined.combineL = 0x9ABCDEF0;
    combined.combineH = 0x12345678;
    DrawCallKey words;
    words.combineL = 1;
    words.combineH = 2;
    words.otherModeL = 3;
    words.otherModeH = 4;
    words.geometryMode = 5;
    const Case cases[] = {
        {R"({})", {}, {}},
        {R"({"key": {"tmemHashes": [1, 2, 3]}})", threeHashes, {}},
        {R"({"key": {"tmemHashes": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}})", tenHashes, {}},
        {R"({"key": {"textureHashes": [], "tmemHashes": [1], "otherModeL": 5}})", olderHashes, {}},
        // 1311768467463790320 = 0x123456789ABCDEF0 wins over the two words.
        {R"({"key": {"combine": 1311768467463790320, "combineL": 7, "combineH": 8}})", combined, {}},
        {R"({"key": {"combineL": 1, "combineH": 2, "otherModeL": 3, "otherModeH": 4, "geometryMode": 5},
             "mask": {"attribute": 18446744073709551615, "geometryMode": 9}})",
         words, {0, 0, 9, ~0ull}},
        // The older form reads "filter" and ignores "key" and "mask".
        {R"({"filter": {"enabledAttributes": -1, "combineL": 1, "combineH": 2, "otherModeL": 3, "otherModeH": 4,
                        "geometryMode": 5},
             "key": {"combineL": 9}, "mask": {"attribute": 1}})",
         words, {~0u, ~0u, ~0u, ~0ull}},
        {R"({"filter": {"enabledAttributes": 2176}})", {}, {~0u, ~0u, ~0u, 0x880}},
    };
    for (const Case &c : cases) {
        const PresetDrawCall preset = readPreset<PresetDrawCall>(c.text);
        // differs() compares whole keys, and the mask fields are checked one by one.
        EXPECT_FALSE(preset.key.differs(c.key)) << c.text;
        EXPECT_EQ(preset.mask.otherModeL, c.mask.otherModeL) << c.text;
        EXPECT_EQ(preset.mask.otherModeH, c.mask.otherModeH) << c.text;
        EXPECT_EQ(preset.mask.geometryMode, c.mask.geometryMode) << c.text;
        EXPECT_EQ(preset.mask.attribute, c.mask.attribute) << c.text;
        // A preset object without "enabled" reads as disabled.
        EXPECT_FALSE(preset.enabled) << c.text;
    }
}

// The written object has its keys in sorted order, as the nlohmann::json default object keeps
// them. Integers appear in decimal, for example geometryMode 0x22205 as 139781.
TEST(PresetDrawCallJson, WritesOnlyTheCurrentFormAndReadsItBack) {
    PresetDrawCall preset;
    preset.key.tmemHashes = {0xFFFFFFFFFFFFFFFF, 2, 0, 0, 0, 0, 0, 0};
    preset.key.combineL = 0xFC121824;
    preset.key.combineH = 0xFF33FFFF;
    preset.key.otherModeL = 0x00552078;
    preset.key.geometryMode = 0x22205;
    preset.mask = {0xFFFF, 0, 0x4, MatchAttribute::Texture | MatchAttribute::GeometryMode};
    preset.materialPresetName = "shiny";
    json written = json::object();
    ASSERT_TRUE(preset.writeJson(written));
    EXPECT_EQ(written.dump(),
              R"({"enabled":true,"key":{"combineH":4281597951,"combineL":4229044260,"geometryMode":139781,)"
              R"("otherModeH":0,"otherModeL":5578872,"tmemHashes":[18446744073709551615,2,0,0,0,0,0,0]},)"
              R"("mask":{"attribute":2304,"geometryMode":4,"otherModeH":0,"otherModeL":65535},)"
              R"("materialPresetName":"shiny"})");
    PresetDrawCall read;
    // Starting the read with enabled false shows that the written "enabled": true is actually
    // read.
    read.enabled = false;
    ASSERT_TRUE(read.readJson(written));
    EXPECT_TRUE(read.enabled);
    EXPECT_FALSE(read.key.differs(preset.key));
    EXPECT_EQ(read.mask.attribute, preset.mask.attribute);
    EXPECT_EQ(read.mask.otherModeL, preset.mask.otherModeL);
    EXPECT_EQ(read.materialPresetName, "shiny");
}

// An empty "description" reads to these non-zero values, and an absent "lightScale" reads as 1.
TEST(PresetMaterialJson, ReadDefaultsAndExactFloats) {
    const PresetMaterial preset = readPreset<PresetMaterial>(R"({"enabled": true, "description": {}})");
    MaterialDescription expected{};
    expected.specularColor = {1, 1, 1};
    expected.specularExponent = 1;
    expected.solidAlphaMultiplier = 1;
    expected.shadowAlphaMultiplier = 1;
    EXPECT_EQ(preset.description, expected);
    EXPECT_EQ(preset.lightScale, 1.0f);
    EXPECT_TRUE(preset.interpolationEnabled);
    EXPECT_EQ(preset.lightPresetName, "");

    // A material without "description" fails to read.
    readPreset<PresetMaterial>(R"({"enabled": true, "lightScale": 2})", false);

    // Every field set to a float that has no short decimal form, and every bit.
    PresetMaterial full;
    // The values run 0.03, then each times 3.1, so none has a short decimal form, and a lossy
    // float write would break the equality below.
    float value = 0.03f;
    for (float *field : {&full.description.rspLightDiffuseMix, &full.description.ignoreNormalFactor,
                         &full.description.uvDetailScale, &full.description.roughnessFactor,
                         &full.description.specularColor[2], &full.description.depthDecalBias,
                         &full.description.selfLight[1], &full.description.diffuseColorMix[3], &full.lightScale,
                         &full.lightEnvAlphaAttenuation}) {
        *field = value;
        value *= 3.1f;
    }
    full.description.reserved = 77; // never written
    full.description.lightGroupMaskBits = 0xFFFFFFFF;
    full.description.enabledAttributes = 0x7EFFF;
    full.lightPresetName = "lamp";
    full.interpolationEnabled = false;
    json written = json::object();
    full.writeJson(written);
    // Nineteen members are written; "reserved" is not among them.
    EXPECT_EQ(written["description"].size(), 19u);
    // The float 0.03f is written as the shortest double text of its exact value, which reads back
    // to the same float.
    EXPECT_EQ(written["description"]["rspLightDiffuseMix"].dump(), "0.029999999329447746");
    PresetMaterial read;
    ASSERT_TRUE(read.readJson(written));
    // "reserved" reads back as 0, so the expectation is set to 0 before the whole description is
    // compared.
    full.description.reserved = 0;
    EXPECT_EQ(read.description, full.description);
    EXPECT_EQ(read.lightScale, full.lightScale);
    EXPECT_EQ(read.lightEnvAlphaAttenuation, full.lightEnvAlphaAttenuation);
    EXPECT_EQ(read.lightPresetName, "lamp");
    EXPECT_FALSE(read.interpolationEnabled);
}

TEST(PresetLightsJson, EntriesDefaultsAndEmptyPresets) {
    // Entries with an empty name are dropped. A repeated name keeps the last entry, here the
    // disabled one with a direction. Extra array elements are ignored, so [1, 2, 3, 4] gives
    // position {1, 2, 3}.
    const PresetLights preset = readPreset<PresetLights>(R"({"enabled": true, "lights": [
        {"name": "b", "description": {"position": [1, 2, 3, 4]}, "enabled": true},
        {"name": "", "description": {}, "enabled": true},
        {"name": "a", "description": {"groupBits": 6}, "enabled": true},
        {"name": "a", "description": {"direction": [0, 1, 0]}, "enabled": false}
    ]})");
    ASSERT_EQ(preset.lights.size(), 2u);
    LightDescription expectedA;
    expectedA.direction = {0, 1, 0};
    EXPECT_EQ(preset.lights.at("a"), (PresetLightEntry{expectedA, false}));
    LightDescription expectedB;
    expectedB.position = {1, 2, 3};
    EXPECT_EQ(preset.lights.at("b"), (PresetLightEntry{expectedB, true}));

    // A lights preset without "lights" fails to read.
    readPreset<PresetLights>(R"({"enabled": true})", false);

    // No lights still writes "lights", so the preset reads back.
    PresetLights empty;
    json written = json::object();
    empty.writeJson(written);
    EXPECT_EQ(written.dump(), R"({"enabled":true,"lights":[]})");
    PresetLights read;
    EXPECT_TRUE(read.readJson(written));
    EXPECT_TRUE(read.lights.empty());

    PresetLights full = preset;
    full.lights["c"].description.diffuseColor = {0.1f, 0.2f, 0.7f};
    full.lights["c"].description.flickerIntensity = 0.3f;
    written = json::object();
    full.writeJson(written);
    PresetLights fullRead;
    ASSERT_TRUE(fullRead.readJson(written));
    EXPECT_EQ(fullRead.lights, full.lights);
}

// Absent keys read as 0, except estimateAmbientLight, which reads true, and ambientLightIntensity,
// which reads 0.03. The constructor's own values differ, as the round trip shows with tonemapWhite
// 1.05 and lumaUpdateTime 1.1.
TEST(PresetSceneJson, AbsentKeysReadAsZeroNotConstructorValues) {
    const PresetScene preset = readPreset<PresetScene>(R"({"enabled": true})");
    EXPECT_TRUE(preset.estimateAmbientLight);
    EXPECT_EQ(preset.ambientLightIntensity, 0.03f);
    EXPECT_EQ(preset.ambientBaseColor, (float3{0, 0, 0}));
    EXPECT_EQ(preset.eyeLightSpecularColor, (float3{0, 0, 0}));
    EXPECT_EQ(preset.giDiffuseStrength, 0.0f);
    EXPECT_EQ(preset.tonemapWhite, 0.0f);
    EXPECT_EQ(preset.lumaUpdateTime, 0.0f);

    PresetScene scene;
    scene.estimateAmbientLight = false;
    scene.luminanceRange = 0.7f;
    json written = json::object();
    scene.writeJson(written);
    // The scene writes all fifteen of its members, so reading it back gets the constructor values
    // rather than the absent-key ones.
    EXPECT_EQ(written.size(), 15u);
    PresetScene read = readPreset<PresetScene>(written.dump().c_str());
    EXPECT_FALSE(read.estimateAmbientLight);
    EXPECT_EQ(read.ambientNoGIColor, scene.ambientNoGIColor);
    EXPECT_EQ(read.eyeLightDiffuseColor, scene.eyeLightDiffuseColor);
    EXPECT_EQ(read.tonemapWhite, 1.05f);
    EXPECT_EQ(read.lumaUpdateTime, 1.1f);
    EXPECT_EQ(read.luminanceRange, 0.7f);
}

TEST(PresetJson, NumbersAcceptIntegersFloatsAndBooleans) {
    const PresetScene scene = readPreset<PresetScene>(R"({"tonemapExposure": 2, "tonemapBlack": true,
        "ambientBaseColor": [1, 0.5, false]})");
    EXPECT_EQ(scene.tonemapExposure, 2.0f);
    EXPECT_EQ(scene.tonemapBlack, 1.0f);
    EXPECT_EQ(scene.ambientBaseColor, (float3{1, 0.5f, 0}));
    // Beyond the float range clamps to its largest value; non-finite values write as finite.
    const PresetScene huge = readPreset<PresetScene>(R"({"tonemapWhite": 1e300, "tonemapBlack": -1e39})");
    EXPECT_EQ(huge.tonemapWhite, std::numeric_limits<float>::max());
    EXPECT_EQ(huge.tonemapBlack, -std::numeric_limits<float>::max());
    PresetScene nonFinite;
    nonFinite.tonemapWhite = std::numeric_limits<float>::infinity();
    nonFinite.ambientBaseColor[1] = std::numeric_limits<float>::quiet_NaN();
    json written = json::object();
    nonFinite.writeJson(written);
    const PresetScene reread = readPreset<PresetScene>(written.dump().c_str());
    // Infinity is written as float max and NaN is written as 0, so the reread values are finite.
    EXPECT_EQ(reread.tonemapWhite, std::numeric_limits<float>::max());
    EXPECT_EQ(reread.ambientBaseColor[1], 0.0f);
    // An integer field given a float, including one beyond every integer, truncates safely.
    const PresetDrawCall drawCall = readPreset<PresetDrawCall>(
        R"({"key": {"combineL": 7.9, "combineH": 1e300, "tmemHashes": [-1, true]}})");
    // 7.9 truncates to 7. 1e300 is past every 32-bit value and gives 0. -1 wraps to all ones in a
    // 64-bit hash, and true reads as 1.
    EXPECT_EQ(drawCall.key.combineL, 7u);
    EXPECT_EQ(drawCall.key.combineH, 0u);
    EXPECT_EQ(drawCall.key.tmemHashes[0], ~0ull);
    EXPECT_EQ(drawCall.key.tmemHashes[1], 1u);
}

// Each text must make readJson throw a json::exception rather than return false.
template <typename Preset>
void expectReadThrows(std::initializer_list<const char *> texts) {
    for (const char *text : texts) {
        Preset preset;
        EXPECT_THROW(preset.readJson(json::parse(text)), json::exception) << text;
    }
}

TEST(PresetJson, WrongTypesRaiseTheLibraryError) {
    // A number is not accepted for "enabled", although number fields do accept booleans. Hash
    // lists, words and objects must have their own JSON types.
    expectReadThrows<PresetDrawCall>({
        R"([])",
        R"({"enabled": 1})",
        R"({"key": {"tmemHashes": 5}})",
        R"({"key": {"combineL": "1"}})",
        R"({"key": 3})",
        R"({"mask": []})",
        R"({"materialPresetName": 4})",
    });
    expectReadThrows<PresetScene>({
        R"({"ambientBaseColor": [1, 2]})",
        R"({"ambientBaseColor": 1})",
        R"({"tonemapWhite": null})",
        R"({"estimateAmbientLight": 0})",
    });
    expectReadThrows<PresetLights>({
        R"({"lights": {}})",
        R"({"lights": [{"name": 1, "description": {}, "enabled": true}]})",
        R"({"lights": [{"description": {}, "enabled": true}]})",
        R"({"lights": [{"name": "a", "enabled": true}]})",
        R"({"lights": [{"name": "a", "description": {}, "enabled": "yes"}]})",
    });
    expectReadThrows<PresetMaterial>({R"({"description": []})"});
}

} // namespace
} // namespace Lumira
