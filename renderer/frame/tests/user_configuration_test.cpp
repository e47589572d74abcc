/*
 * Checks that the user configuration writes JSON with sorted keys and reads it back equal, and
 * that values with no spelling fall back to the first one. It also checks that missing keys keep
 * their defaults, that validate clamps out-of-range values, and that broken input gives defaults,
 * false and a printed parse error. The remaining tests cover MSAA sample counts, how the automatic
 * graphics API is resolved, and how the user folder paths and app data path are built. Most read
 * tests go through readText, which starts from a non-default configuration so that a reset can be
 * seen.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "lumira/frame/user_configuration.h"

namespace Lumira {
namespace {

using Config = UserConfiguration;

// Parses text into a fresh configuration and reports success through ok when a pointer is given.
// The configuration is returned whether or not the read succeeds.
Config readText(const std::string &text, bool *ok = nullptr) {
    Config config;
    config.resolution = Config::Resolution::Manual; // a failed read must reset this
    std::istringstream stream(text);
    const bool result = config.read(stream);
    if (ok != nullptr) {
        *ok = result;
    }
    return config;
}

TEST(UserConfigurationTest, WrittenFileReadsBackEqualWithKeysInByteOrder) {
    Config config;
    config.graphicsAPI = Config::GraphicsAPI::Vulkan;
    config.antialiasing = Config::Antialiasing::MSAA4X;
    config.resolutionMultiplier = 3.5;
    config.refreshRateTarget = 144;
    config.developerMode = true;
    std::ostringstream out;
    ASSERT_TRUE(config.write(out));
    const std::string text = out.str();
    // Comparing rfind(..., 0) with 0 checks for a prefix. It pins the four-space indent and puts
    // "antialiasing" first, as the byte-smallest key.
    EXPECT_EQ(text.rfind("{\n    \"configuration\": {\n        \"antialiasing\": \"MSAA4X\",", 0), 0u) << text;
    // In byte order 't' sorts before 'u', and the newline right after "ScaledOnly" shows that no
    // comma follows that entry.
    EXPECT_LT(text.find("\"threePointFiltering\""), text.find("\"upscale2D\": \"ScaledOnly\"\n"));
    EXPECT_EQ(text.back(), '\n');

    bool ok = false;
    // The round trip is checked with the configuration's equality operator, so every field has to
    // survive.
    EXPECT_EQ(readText(text, &ok), config);
    EXPECT_TRUE(ok);
}

TEST(UserConfigurationTest, EnumerationWithoutSpellingIsWrittenAsTheFirstSpelling) {
    Config config;
    // 9 has no spelling, so the writer falls back to the first one, "Nearest".
    config.filtering = static_cast<Config::Filtering>(9);
    std::ostringstream out;
    config.write(out);
    EXPECT_NE(out.str().find("\"filtering\": \"Nearest\""), std::string::npos);
}

struct ReadCase {
    const char *json;
    const char *what;
    std::function<bool(const Config &)> check;
};

TEST(UserConfigurationTest, ReadKeepsDefaultsForMissingKeysAndClampsOnValidate) {
    // Each case pairs the input JSON with a label for failure output and a predicate on the
    // validated configuration.
    const ReadCase cases[] = {
        {R"({"configuration": {}})", "empty object gives defaults", [](const Config &c) { return c == Config(); }},
        {R"({})", "missing configuration gives defaults", [](const Config &c) { return c == Config(); }},
        {R"({"configuration": {"graphicsAPI": "Glide"}})", "unknown spelling is the first value",
         [](const Config &c) { return c.graphicsAPI == Config::GraphicsAPI::D3D12; }},
        {R"({"configuration": {"resolution": 7}})", "non-string enumeration is the first value",
         [](const Config &c) { return c.resolution == Config::Resolution::Original; }},
        {R"({"configuration": {"graphicsAPI": "Metal"}})", "Metal validates to Automatic",
         [](const Config &c) { return c.graphicsAPI == Config::GraphicsAPI::Automatic; }},
        {R"({"configuration": {"downsampleMultiplier": 0}})", "downsample 0 becomes 1",
         [](const Config &c) { return c.downsampleMultiplier == 1; }},
        {R"({"configuration": {"downsampleMultiplier": 64}})", "downsample 64 becomes 32",
         [](const Config &c) { return c.downsampleMultiplier == 32; }},
        {R"({"configuration": {"refreshRateTarget": 5}})", "refresh 5 becomes 10",
         [](const Config &c) { return c.refreshRateTarget == 10; }},
        {R"({"configuration": {"resolutionMultiplier": -1.5}})", "negative multiplier becomes 0",
         [](const Config &c) { return c.resolutionMultiplier == 0.0; }},
        {R"({"configuration": {"aspectTarget": 0.0}})", "aspect 0 becomes 0.1f",
         [](const Config &c) { return c.aspectTarget == 0.10000000149011612; }},
        {R"({"configuration": {"displayBuffering": 7}})", "display buffering 7 becomes 1",
         [](const Config &c) { return c.displayBuffering == 1; }},
    };
    for (const ReadCase &item : cases) {
        bool ok = false;
        Config config = readText(item.json, &ok);
        EXPECT_TRUE(ok) << item.what;
        // Clamping happens in validate and not in read, as the Metal test below shows, so validate
        // has to run before the check.
        config.validate();
        EXPECT_TRUE(item.check(config)) << item.what;
    }
}

TEST(UserConfigurationTest, MetalReadsAsMetalBeforeValidation) {
    // The read keeps Metal as written; only validate turns it into Automatic.
    EXPECT_EQ(readText(R"({"configuration": {"graphicsAPI": "Metal"}})").graphicsAPI, Config::GraphicsAPI::Metal);
}

TEST(UserConfigurationTest, BrokenFilesGiveDefaultsAndFalse) {
    // The inputs are an integer for a bool, truncated text, an array at the top, a string for a
    // number and a non-object configuration.
    for (const char *text : {R"({"configuration": {"developerMode": 1}})", "{\"configuration\": ", "[1, 2]",
                             R"({"configuration": {"resolutionMultiplier": "big"}})", R"({"configuration": 3})"}) {
        // stderr is captured to check that the failure message begins with "JSON parsing error: ".
        testing::internal::CaptureStderr();
        bool ok = true;
        const Config config = readText(text, &ok);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << text;
        // Equal to a default configuration means the Manual resolution set in readText was reset
        // too.
        EXPECT_EQ(config, Config()) << text;
        EXPECT_EQ(printed.rfind("JSON parsing error: ", 0), 0u) << printed;
    }
}

TEST(UserConfigurationTest, SampleCountsOfAntialiasingLevels) {
    Config config;
    const std::pair<Config::Antialiasing, uint32_t> levels[] = {{Config::Antialiasing::None, 1},
                                                                {Config::Antialiasing::MSAA2X, 2},
                                                                {Config::Antialiasing::MSAA4X, 4},
                                                                {Config::Antialiasing::MSAA8X, 8}};
    for (const auto &[level, count] : levels) {
        config.antialiasing = level;
        EXPECT_EQ(config.msaaSampleCount(), count);
    }
}

TEST(UserConfigurationTest, AutomaticApiResolvesByHost) {
    using API = Config::GraphicsAPI;
    // The second argument picks Vulkan for Automatic when true and D3D12 when false. An explicit
    // API is returned unchanged.
    EXPECT_EQ(determineGraphicsAPI(API::Automatic, true), API::Vulkan);
    EXPECT_EQ(determineGraphicsAPI(API::Automatic, false), API::D3D12);
    EXPECT_EQ(determineGraphicsAPI(API::D3D12, true), API::D3D12);
    // With the second argument left out, Automatic resolves as it does for false.
    EXPECT_EQ(determineGraphicsAPI(API::Automatic), API::D3D12);
}

TEST(UserPathsTest, FilesLiveInTheUserFolder) {
    UserPaths paths;
    // An empty folder leaves every path empty.
    paths.setup({});
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_TRUE(paths.configurationPath.empty());

    // The process id keeps parallel runs apart, and "nested" makes createUserPath build a missing
    // parent folder as well.
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("lumira_paths_" + std::to_string(getpid())) / "nested";
    // Clears leftovers from an earlier run so that the folder really starts out missing.
    std::filesystem::remove_all(folder.parent_path());
    paths.setup(folder);
    EXPECT_EQ(paths.configurationPath, folder / "lumira.json");
    EXPECT_EQ(paths.imguiPath, folder / "lumira-imgui.ini");
    EXPECT_EQ(paths.logPath, folder / "lumira.log");
    EXPECT_EQ(paths.gamesPath, folder / "games");
    EXPECT_TRUE(paths.createUserPath());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // A second call on a folder that already exists still succeeds.
    EXPECT_TRUE(paths.createUserPath());
    std::filesystem::remove_all(folder.parent_path());
}

TEST(UserPathsTest, AppDataPathFollowsTheDataHome) {
    const char *previous = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_DATA_HOME", "/tmp/lumira-data-home", 1);
    // With a default application configuration, the app data path is the data home joined with
    // "lumira".
    EXPECT_EQ(getAppDataPath(ApplicationConfiguration{}), std::filesystem::path("/tmp/lumira-data-home/lumira"));
    // Restores the variable, or removes it if it was unset, so that later tests see the original
    // environment.
    if (previous != nullptr) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

} // namespace
} // namespace Lumira
