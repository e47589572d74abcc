// Library files: byte-for-byte round trips of written documents, loads that fail without
// touching the library, and saves that keep the old file when they fail.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "lumira/inspector/preset_library.h"

namespace Lumira {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, named from the run's random seed and the test name. It
// is removed before use in case a run left one behind, and removed again afterwards.
class PresetLibraryFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("lumira_presets_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The file is read in binary mode so the byte-for-byte comparisons see no newline translation.
    static std::string readFile(const fs::path &path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }
    static void writeFile(const fs::path &path, const std::string &text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path folder;
};

// This is the exact text writeDocument produces: four-space indent, sorted keys, a trailing
// newline, and presets in byte order, so "B" comes before "aé".
const char *const DrawCallLibraryText = R"({
    "presets": [
        {
            "enabled": true,
            "key": {
                "combineH": 4294967295,
                "combineL": 4229044260,
                "geometryMode": 0,
                "otherModeH": 1048576,
                "otherModeL": 0,
                "tmemHashes": [
                    18446744073709551615,
                    42,
                    0,
                    0,
                    0,
                    0,
                    0,
                    0
                ]
            },
            "mask": {
                "attribute": 384,
                "geometryMode": 0,
                "otherModeH": 0,
                "otherModeL": 0
            },
            "materialPresetName": "glass",
            "name": "B"
        },
        {
            "enabled": false,
            "key": {
                "combineH": 0,
                "combineL": 0,
                "geometryMode": 0,
                "otherModeH": 0,
                "otherModeL": 0,
                "tmemHashes": [
                    0,
                    0,
                    0,
                    0,
                    0,
                    0,
                    0,
                    0
                ]
            },
            "mask": {
                "attribute": 0,
                "geometryMode": 0,
                "otherModeH": 0,
                "otherModeL": 0
            },
            "materialPresetName": "",
            "name": "aé"
        }
    ]
}
)";

const char *const LightsLibraryText = R"({
    "presets": [
        {
            "enabled": true,
            "lights": [],
            "name": "empty"
        },
        {
            "enabled": false,
            "lights": [
                {
                    "description": {
                        "attenuationExponent": 1.0,
                        "attenuationRadius": 500.0,
                        "diffuseColor": [
                            0.30000001192092896,
                            0.0,
                            1.0
                        ],
                        "direction": [
                            0.0,
                            -10.0,
                            0.0
                        ],
                        "flickerIntensity": 0.0,
                        "groupBits": 3,
                        "pointRadius": 5.0,
                        "position": [
                            -1.5,
                            20.0,
                            0.10000000149011612
                        ],
                        "shadowOffset": 5.0,
                        "specularColor": [
                            0.5,
                            0.5,
                            0.5
                        ],
                        "spotFalloffCosine": 1.0,
                        "spotMaxCosine": 1.0
                    },
                    "enabled": true,
                    "name": "lamp"
                }
            ],
            "name": "room"
        }
    ]
}
)";

// These are the constructor values of a scene, written with the exact double text of each float.
// The test checks that a default-constructed scene writes this same text.
const char *const SceneLibraryText = R"({
    "presets": [
        {
            "ambientBaseColor": [
                0.029999999329447746,
                0.029999999329447746,
                0.029999999329447746
            ],
            "ambientLightIntensity": 0.029999999329447746,
            "ambientNoGIColor": [
                0.029999999329447746,
                0.029999999329447746,
                0.029999999329447746
            ],
            "enabled": true,
            "estimateAmbientLight": true,
            "eyeLightDiffuseColor": [
                0.00800000037997961,
                0.00800000037997961,
                0.00800000037997961
            ],
            "eyeLightSpecularColor": [
                0.004000000189989805,
                0.004000000189989805,
                0.004000000189989805
            ],
            "giBackgroundStrength": 0.5,
            "giDiffuseStrength": 1.5,
            "lumaUpdateTime": 1.100000023841858,
            "luminanceRange": 0.0,
            "minLuminance": 0.30000001192092896,
            "name": "default",
            "tonemapBlack": 0.0,
            "tonemapExposure": 0.3499999940395355,
            "tonemapWhite": 1.0499999523162842
        }
    ]
}
)";

// A library with no presets still writes a "presets" array.
const char *const EmptyLibraryText = "{\n    \"presets\": []\n}\n";

// The file is loaded and saved to a second path, and the saved bytes must equal the input. This
// holds only for input already in the written form.
template <typename Library>
void expectFileRoundTrip(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
    Library library;
    std::string error;
    ASSERT_TRUE(library.load(path, &error)) << error;
    const fs::path copy = path.string() + ".copy";
    ASSERT_TRUE(library.save(copy, &error)) << error;
    std::ifstream file(copy, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), text);
}

TEST_F(PresetLibraryFiles, WrittenFilesReadBackByteForByte) {
    expectFileRoundTrip<PresetDrawCallLibrary>(folder / "drawcalls.json", DrawCallLibraryText);
    expectFileRoundTrip<PresetLightsLibrary>(folder / "lights.json", LightsLibraryText);
    expectFileRoundTrip<PresetSceneLibrary>(folder / "scenes.json", SceneLibraryText);
    expectFileRoundTrip<PresetMaterialLibrary>(folder / "materials.json", EmptyLibraryText);

    // A scene made by the constructor writes exactly the fixture above.
    PresetSceneLibrary scenes;
    scenes.presetMap["default"] = PresetScene{};
    EXPECT_EQ(scenes.writeDocument(), SceneLibraryText);
    EXPECT_EQ(PresetLightsLibrary{}.writeDocument(), EmptyLibraryText);
}

TEST_F(PresetLibraryFiles, NamesKeepByteOrderAndTheLastOfEqualNamesWins) {
    PresetMaterialLibrary library;
    std::string error;
    // In byte order "B" comes before "a", then "ab", then "b". The empty name is dropped, and
    // "skipped" has no description, so it is left out without failing the load. The later "a" with
    // lightScale 3 replaces the earlier one.
    ASSERT_TRUE(library.readDocument(R"({"presets": [
        {"name": "b", "description": {}},
        {"name": "a", "description": {}, "lightScale": 2},
        {"name": "", "description": {}},
        {"name": "B", "description": {}},
        {"name": "skipped", "enabled": true},
        {"name": "ab", "description": {}},
        {"name": "a", "description": {}, "lightScale": 3}
    ]})", &error)) << error;
    std::vector<std::string> names;
    for (const auto &[name, preset] : library.presetMap) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "ab", "b"}));
    EXPECT_EQ(library.presetMap.at("a").lightScale, 3.0f);

    const std::string written = library.writeDocument();
    // Written presets follow the same byte order.
    EXPECT_LT(written.find("\"B\""), written.find("\"a\""));
    EXPECT_LT(written.find("\"ab\""), written.find("\"b\""));

    // Both an empty array and null for "presets" empty a library that already held presets.
    for (const char *empty : {R"({"presets": []})", R"({"presets": null})"}) {
        ASSERT_TRUE(library.readDocument(empty, &error)) << empty;
        EXPECT_TRUE(library.presetMap.empty()) << empty;
    }
}

// Each failing document must leave an error naming the file and keep the library byte-identical.
// Wrong types inside one preset fail the whole load, and comments and trailing text are rejected.
TEST_F(PresetLibraryFiles, FailedLoadsReportAndKeepTheLibrary) {
    const char *documents[] = {
        "null\n",
        "",
        "{\"presets\": [",
        "[]",
        "{}",
        R"({"presets": 5})",
        R"({"presets": [5]})",
        R"({"presets": [{"enabled": true, "lights": []}]})",
        R"({"presets": [{"name": 1, "lights": []}]})",
        R"({"presets": [{"name": "a", "lights": []}, {"name": "b", "enabled": "yes", "lights": []}]})",
        R"({"presets": [{"name": "a", "lights": [{"name": "x", "description": [], "enabled": true}]}]})",
        R"({"presets": []} trailing)",
        R"(/* comment */ {"presets": []})",
    };
    PresetLightsLibrary library;
    library.presetMap["kept"].lights["lamp"] = PresetLightEntry{};
    const std::string before = library.writeDocument();
    for (const char *document : documents) {
        const fs::path path = folder / "lights.json";
        writeFile(path, document);
        std::string error;
        EXPECT_FALSE(library.load(path, &error)) << document;
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_EQ(library.writeDocument(), before) << document;
    }
    std::string error;
    EXPECT_FALSE(library.load(folder / "missing.json", &error));
    // A missing file gives this exact message and also leaves the library unchanged.
    EXPECT_EQ(error, "Unable to open file at " + (folder / "missing.json").string() + ".");
    EXPECT_EQ(library.writeDocument(), before);
}

// A lights preset with no lights must reload with its name present and its lights empty.
TEST_F(PresetLibraryFiles, EmptyLibrariesAndEmptyLightsPresetsSurviveAReload) {
    PresetLightsLibrary lights;
    lights.presetMap["nothing yet"] = PresetLights{};
    const fs::path path = folder / "lights.json";
    ASSERT_TRUE(lights.save(path));
    PresetLightsLibrary reloaded;
    ASSERT_TRUE(reloaded.load(path));
    ASSERT_EQ(reloaded.presetMap.size(), 1u);
    EXPECT_TRUE(reloaded.presetMap.at("nothing yet").lights.empty());

    // An empty library reloads as an empty library, replacing what was there.
    ASSERT_TRUE(PresetLightsLibrary{}.save(path));
    // Loading replaces the library, so the one preset read before is gone.
    ASSERT_TRUE(reloaded.load(path));
    EXPECT_TRUE(reloaded.presetMap.empty());
}

// Saving writes to the path plus ".temp" first, so the old file stays as it was when that step
// fails.
TEST_F(PresetLibraryFiles, FailedSaveKeepsTheOldFile) {
    const fs::path path = folder / "scenes.json";
    PresetSceneLibrary library;
    library.presetMap["old"] = PresetScene{};
    ASSERT_TRUE(library.save(path));
    const std::string old = readFile(path);

    // The temporary file cannot be created where a folder already takes its name.
    fs::create_directory(folder / "scenes.json.temp");
    library.presetMap["new"] = PresetScene{};
    std::string error;
    EXPECT_FALSE(library.save(path, &error));
    EXPECT_NE(error.find("Unable to save file to " + path.string()), std::string::npos) << error;
    EXPECT_EQ(readFile(path), old);

    // Saving into a folder that does not exist fails too.
    EXPECT_FALSE(library.save(folder / "no such folder" / "scenes.json", &error));
}

// A successful load replaces the presets and empties materialCache, so stale indices are not
// returned for the new presets.
TEST_F(PresetLibraryFiles, LoadingDrawCallsDropsTheCache) {
    PresetMaterialLibrary materials;
    materials.presetMap["m"].description.enabledAttributes = 1;
    PresetDrawCallLibrary drawCalls;
    drawCalls.presetMap["all"].materialPresetName = "m";
    EXPECT_EQ(drawCalls.findMaterials(DrawCallKey{}, materials).size(), 1u);

    const fs::path path = folder / "drawcalls.json";
    writeFile(path, EmptyLibraryText);
    ASSERT_TRUE(drawCalls.load(path));
    EXPECT_TRUE(drawCalls.materialCache.empty());
    EXPECT_TRUE(drawCalls.findMaterials(DrawCallKey{}, materials).empty());

    // A failed load keeps both the presets and what was cached for them.
    drawCalls.presetMap["all"].materialPresetName = "m";
    drawCalls.clearCache();
    EXPECT_EQ(drawCalls.findMaterials(DrawCallKey{}, materials).size(), 1u);
    // The "null" document fails to load, and both the presets and the cached material stay in
    // place.
    writeFile(path, "null");
    EXPECT_FALSE(drawCalls.load(path));
    EXPECT_EQ(drawCalls.presetMap.size(), 1u);
    EXPECT_EQ(drawCalls.materialCache.size(), 1u);
}

} // namespace
} // namespace Lumira
