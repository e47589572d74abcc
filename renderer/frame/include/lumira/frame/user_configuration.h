// The renderer's persistent settings, their ranges, their JSON form and the user folder
// that holds the renderer's files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Lumira {

struct UserConfiguration {
    enum class GraphicsAPI : int32_t { D3D12, Vulkan, Metal, Automatic, OptionCount };
    enum class Resolution : int32_t { Original, WindowIntegerScale, Manual, OptionCount };
    enum class Antialiasing : int32_t { None, MSAA2X, MSAA4X, MSAA8X, OptionCount };
    enum class Filtering : int32_t { Nearest, Linear, AntiAliasedPixelScaling, OptionCount };
    enum class AspectRatio : int32_t { Original, Expand, Manual, OptionCount };
    enum class Upscale2D : int32_t { Original, ScaledOnly, All, OptionCount };
    enum class RefreshRate : int32_t { Original, Display, Manual, OptionCount };
    enum class InternalColorFormat : int32_t { Standard, High, Automatic, OptionCount };
    enum class HardwareResolve : int32_t { Disabled, Enabled, Automatic, OptionCount };
    enum class PresentWait : int32_t { Disabled, Enabled, Automatic, OptionCount };

    // 16:9 as the single-precision value the settings have always stored.
    static constexpr double DefaultAspectTarget = double(16.0f / 9.0f);
    static constexpr double MinAspectTarget = double(0.1f);

    GraphicsAPI graphicsAPI = GraphicsAPI::Automatic;
    Resolution resolution = Resolution::WindowIntegerScale;
    int32_t displayBuffering = 0; // 0: two swap-chain textures, 1: three
    Antialiasing antialiasing = Antialiasing::None;
    double resolutionMultiplier = 2.0;
    int32_t downsampleMultiplier = 1;
    Filtering filtering = Filtering::AntiAliasedPixelScaling;
    AspectRatio aspectRatio = AspectRatio::Original;
    double aspectTarget = DefaultAspectTarget;
    AspectRatio extAspectRatio = AspectRatio::Original;
    double extAspectTarget = DefaultAspectTarget;
    Upscale2D upscale2D = Upscale2D::ScaledOnly;
    bool threePointFiltering = true;
    RefreshRate refreshRate = RefreshRate::Original;
    int32_t refreshRateTarget = 60;
    InternalColorFormat internalColorFormat = InternalColorFormat::Automatic;
    HardwareResolve hardwareResolve = HardwareResolve::Automatic;
    PresentWait presentWait = PresentWait::Automatic;
    bool idleWorkActive = true;
    bool developerMode = false;

    // Clamps every field into its range; values from files are clamped, never rejected.
    void validate();
    static bool isGraphicsAPISupported(GraphicsAPI api);
    uint32_t msaaSampleCount() const;

    // The file form: {"configuration": {...}}. A failed read prints the parser's message
    // and leaves the defaults.
    bool read(std::istream &stream);
    bool write(std::ostream &stream) const;

    bool operator==(const UserConfiguration &) const = default;
};

void to_json(nlohmann::json &json, const UserConfiguration &config);
void from_json(const nlohmann::json &json, UserConfiguration &config);

// The API to use for a configured one: Automatic becomes Vulkan on a host that emulates
// Windows (where Direct3D 12 is translated anyway) and Direct3D 12 elsewhere, from which
// set-up falls back to Vulkan when no Direct3D 12 device exists.
UserConfiguration::GraphicsAPI determineGraphicsAPI(UserConfiguration::GraphicsAPI configured);
UserConfiguration::GraphicsAPI determineGraphicsAPI(UserConfiguration::GraphicsAPI configured, bool windowsEmulated);

struct ApplicationConfiguration {
    std::filesystem::path appId = "lumira";
    std::filesystem::path appDataPath;
    bool detectDataPath = true;
    bool useConfigurationFile = true;
};

// The platform's application-data folder for the configuration's appId.
std::filesystem::path getAppDataPath(const ApplicationConfiguration &config);

struct UserPaths {
    static constexpr const char *GamesDirectoryName = "games";
    static constexpr const char *ConfigurationFileName = "lumira.json";
    static constexpr const char *ImGuiFileName = "lumira-imgui.ini";
    static constexpr const char *LogFileName = "lumira.log";

    std::filesystem::path userPath;
    std::filesystem::path gamesPath;
    std::filesystem::path configurationPath;
    std::filesystem::path imguiPath;
    std::filesystem::path logPath;

    void setup(const std::filesystem::path &folder);
    bool isEmpty() const { return userPath.empty(); }
    // True when the folder exists afterwards; throws on file-system errors other than a
    // missing path.
    bool createUserPath() const;
};

} // namespace Lumira
