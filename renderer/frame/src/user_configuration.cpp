/*
 * Reads and writes the user's settings as a JSON document whose settings sit under the key
 * "configuration", with enums stored by name. Reading starts from defaults and lets each present
 * key override one field; any error resets the whole configuration to defaults and reports false.
 * Reading does not clamp; validate pulls every enum and number back into range and swaps an
 * unsupported graphics API for Automatic. Also picks the graphics API when Automatic is set, and
 * derives the user folder and the file paths within it.
 */
#include "lumira/frame/user_configuration.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <ostream>

#include <iterator>
#include <nlohmann/json.hpp>
#include <tivra/config/json_file.hpp>

#include "platform/platform.h"

namespace Lumira {

// Unknown spellings and non-string values read as the first value; values without a
// spelling are written as the first spelling.
NLOHMANN_JSON_SERIALIZE_ENUM(UserConfiguration::GraphicsAPI, {
    {UserConfiguration::GraphicsAPI::D3D12, "D3D12"},
    {UserConfiguration::GraphicsAPI::Vulkan, "Vulkan"},
    {UserConfiguration::GraphicsAPI::Metal, "Metal"},
    {UserConfiguration::GraphicsAPI::Automatic, "Automatic"},
})

NLOHMANN_JSON_SERIALIZE_ENUM(UserConfiguration::Resolution, {
    {UserConfiguration::Resolution::Original, "Original"},
    {UserConfiguration::Resolution::WindowIntegerScale, "WindowIntegerScale"},
    {UserConfiguration::Resolution::Manual, "Manual"},
})

NLOHMANN_JSON_SERIALIZE_ENUM(UserConfiguration::Antialiasing, {
    {UserConfiguration::Antialiasing::None, "None"},
    {UserConfiguration::Antialiasing::MSAA2X, "MSAA2X"},
    {UserConfiguration::Antialiasing::MSAA4X, "MSAA4X"},
    {UserConfiguration::Antialiasing::MSAA8X, "MSAA8X"},
})

NLOHMANN_JSON_SERIALIZE_ENUM(UserConfiguration::Filtering, {
    {UserConfiguration::Filtering::Nearest, "Nearest"},
    {UserConfiguration::Filtering::Linear, "Linear"},
    {UserConfiguration::Filtering::AntiAliasedPixelScaling, "AntiAliasedPixelScaling"},
})

NLOHMANN_JSON_SERIALIZE_ENUM(UserConfiguration::AspectRatio, {
    {UserConfiguration::AspectRatio::Original, "Original"},
    {UserConfiguration::AspectRatio::Expand, "Expand"},
    {UserConfiguration::AspectRatio::Manual, "Manual"},
})

NLOHMANN_JSON_SERIALIZE_ENUM(UserConfiguration::Upscale2D, {
    {UserConfiguration::Upscale2D::Original, "Original"},
    {UserConfiguration::Upscale2D::ScaledOnly, "ScaledOnly"},
    {UserConfiguration::Upscale2D::All, "All"},
})

NLOHMANN_JSON_SERIALIZE_ENUM(UserConfiguration::RefreshRate, {
    {UserConfiguration::RefreshRate::Original, "Original"},
    {UserConfiguration::RefreshRate::Display, "Display"},
    {UserConfiguration::RefreshRate::Manual, "Manual"},
})

NLOHMANN_JSON_SERIALIZE_ENUM(UserConfiguration::InternalColorFormat, {
    {UserConfiguration::InternalColorFormat::Standard, "Standard"},
    {UserConfiguration::InternalColorFormat::High, "High"},
    {UserConfiguration::InternalColorFormat::Automatic, "Automatic"},
})

NLOHMANN_JSON_SERIALIZE_ENUM(UserConfiguration::HardwareResolve, {
    {UserConfiguration::HardwareResolve::Disabled, "Disabled"},
    {UserConfiguration::HardwareResolve::Enabled, "Enabled"},
    {UserConfiguration::HardwareResolve::Automatic, "Automatic"},
})

NLOHMANN_JSON_SERIALIZE_ENUM(UserConfiguration::PresentWait, {
    {UserConfiguration::PresentWait::Disabled, "Disabled"},
    {UserConfiguration::PresentWait::Enabled, "Enabled"},
    {UserConfiguration::PresentWait::Automatic, "Automatic"},
})

namespace {

// Relies on every enum ending with OptionCount: values below 0 become 0, and values at or past
// OptionCount become the last option, so with OptionCount 3 a stored 7 becomes 2.
template <typename E>
void clampEnum(E &value) {
    const auto raw = std::clamp(static_cast<int32_t>(value), 0, static_cast<int32_t>(E::OptionCount) - 1);
    value = static_cast<E>(raw);
}

// A key that is present overrides the default; a missing key keeps it.
template <typename T>
void readKey(const nlohmann::json &json, const char *key, T &value) {
    // get<T> throws a nlohmann exception when the value has the wrong type, which read catches.
    const auto found = json.find(key);
    if (found != json.end()) {
        value = found->get<T>();
    }
}

} // namespace

void UserConfiguration::validate() {
    clampEnum(graphicsAPI);
    clampEnum(resolution);
    // Any positive value becomes 1 and anything else 0.
    displayBuffering = displayBuffering > 0 ? 1 : 0;
    clampEnum(antialiasing);
    clampEnum(filtering);
    clampEnum(aspectRatio);
    clampEnum(extAspectRatio);
    clampEnum(upscale2D);
    clampEnum(refreshRate);
    clampEnum(internalColorFormat);
    clampEnum(hardwareResolve);
    clampEnum(presentWait);
    resolutionMultiplier = std::clamp(resolutionMultiplier, 0.0, 32.0);
    downsampleMultiplier = std::clamp(downsampleMultiplier, 1, 32);
    aspectTarget = std::clamp(aspectTarget, MinAspectTarget, 100.0);
    extAspectTarget = std::clamp(extAspectTarget, MinAspectTarget, 100.0);
    refreshRateTarget = std::clamp(refreshRateTarget, 10, 1000);
    // Runs after the enum clamp, so the value checked is already a real option.
    if (!isGraphicsAPISupported(graphicsAPI)) {
        graphicsAPI = GraphicsAPI::Automatic;
    }
}

// Metal is the only API rejected; every other value, Automatic included, passes.
bool UserConfiguration::isGraphicsAPISupported(GraphicsAPI api) {
    return api != GraphicsAPI::Metal;
}

// None, and any value outside the MSAA options, means one sample.
uint32_t UserConfiguration::msaaSampleCount() const {
    switch (antialiasing) {
    case Antialiasing::MSAA2X: return 2;
    case Antialiasing::MSAA4X: return 4;
    case Antialiasing::MSAA8X: return 8;
    default: return 1;
    }
}

bool UserConfiguration::read(std::istream &stream) {
    // The whole stream is read into a string first, so the nesting depth can be checked before
    // anything is parsed.
    const std::string text(std::istreambuf_iterator<char>(stream), {});
    // Input nested too deeply is rejected without parsing, and the settings go back to defaults
    // just as they do after a parse error.
    if (!tivra::config::json_depth_within(text)) {
        std::fprintf(stderr, "JSON parsing error: arrays or objects nested deeper than %zu levels\n",
                     tivra::config::max_json_depth);
        *this = UserConfiguration();
        return false;
    }
    try {
        const nlohmann::json document = nlohmann::json::parse(text);
        // A top-level value that is not an object is reported through the same catch and reset
        // path as a syntax error.
        if (!document.is_object()) {
            throw nlohmann::json::type_error::create(302, "the configuration file is not a JSON object", &document);
        }
        // Parsing into a fresh default object means missing keys take defaults rather than values
        // from before; a document without "configuration" yields defaults and success.
        UserConfiguration parsed;
        readKey(document, "configuration", parsed);
        *this = parsed;
    } catch (const nlohmann::json::exception &e) {
        std::fprintf(stderr, "JSON parsing error: %s\n", e.what());
        *this = UserConfiguration();
        return false;
    }
    // The settings are kept even when the stream reports a hard error, but the result is then
    // false.
    return !stream.bad();
}

bool UserConfiguration::write(std::ostream &stream) const {
    nlohmann::json document;
    document["configuration"] = *this;
    // Pretty-printed with 4-space indentation; endl also flushes.
    stream << document.dump(4) << std::endl;
    return !stream.bad();
}

// The key names must match those read in from_json, or a saved field will not load back.
void to_json(nlohmann::json &json, const UserConfiguration &config) {
    json = nlohmann::json{
        {"graphicsAPI", config.graphicsAPI},
        {"resolution", config.resolution},
        {"displayBuffering", config.displayBuffering},
        {"antialiasing", config.antialiasing},
        {"resolutionMultiplier", config.resolutionMultiplier},
        {"downsampleMultiplier", config.downsampleMultiplier},
        {"filtering", config.filtering},
        {"aspectRatio", config.aspectRatio},
        {"aspectTarget", config.aspectTarget},
        {"extAspectRatio", config.extAspectRatio},
        {"extAspectTarget", config.extAspectTarget},
        {"upscale2D", config.upscale2D},
        {"threePointFiltering", config.threePointFiltering},
        {"refreshRate", config.refreshRate},
        {"refreshRateTarget", config.refreshRateTarget},
        {"internalColorFormat", config.internalColorFormat},
        {"hardwareResolve", config.hardwareResolve},
        {"presentWait", config.presentWait},
        {"idleWorkActive", config.idleWorkActive},
        {"developerMode", config.developerMode},
    };
}

// Each key is optional; a mistyped value throws and read turns that into a reset to defaults.
void from_json(const nlohmann::json &json, UserConfiguration &config) {
    if (!json.is_object()) {
        throw nlohmann::json::type_error::create(302, "\"configuration\" is not a JSON object", &json);
    }
    readKey(json, "graphicsAPI", config.graphicsAPI);
    readKey(json, "resolution", config.resolution);
    readKey(json, "displayBuffering", config.displayBuffering);
    readKey(json, "antialiasing", config.antialiasing);
    readKey(json, "resolutionMultiplier", config.resolutionMultiplier);
    readKey(json, "downsampleMultiplier", config.downsampleMultiplier);
    readKey(json, "filtering", config.filtering);
    readKey(json, "aspectRatio", config.aspectRatio);
    readKey(json, "aspectTarget", config.aspectTarget);
    readKey(json, "extAspectRatio", config.extAspectRatio);
    readKey(json, "extAspectTarget", config.extAspectTarget);
    readKey(json, "upscale2D", config.upscale2D);
    readKey(json, "threePointFiltering", config.threePointFiltering);
    readKey(json, "refreshRate", config.refreshRate);
    readKey(json, "refreshRateTarget", config.refreshRateTarget);
    readKey(json, "internalColorFormat", config.internalColorFormat);
    readKey(json, "hardwareResolve", config.hardwareResolve);
    readKey(json, "presentWait", config.presentWait);
    readKey(json, "idleWorkActive", config.idleWorkActive);
    readKey(json, "developerMode", config.developerMode);
}

// An explicit choice always wins; Automatic becomes Vulkan under Windows emulation and D3D12
// otherwise.
UserConfiguration::GraphicsAPI determineGraphicsAPI(UserConfiguration::GraphicsAPI configured, bool windowsEmulated) {
    if (configured != UserConfiguration::GraphicsAPI::Automatic) {
        return configured;
    }
    return windowsEmulated ? UserConfiguration::GraphicsAPI::Vulkan : UserConfiguration::GraphicsAPI::D3D12;
}

UserConfiguration::GraphicsAPI determineGraphicsAPI(UserConfiguration::GraphicsAPI configured) {
    // A native Linux process never runs inside a Windows emulation layer.
    return determineGraphicsAPI(configured, false);
}

// The folder comes from the platform layer, keyed by the application id as a string.
std::filesystem::path getAppDataPath(const ApplicationConfiguration &config) {
    return platform::application_data_folder(config.appId.string());
}

// userPath is always updated, but an empty folder leaves the derived paths as they were.
void UserPaths::setup(const std::filesystem::path &folder) {
    userPath = folder;
    if (folder.empty()) {
        return;
    }
    gamesPath = folder / GamesDirectoryName;
    configurationPath = folder / ConfigurationFileName;
    imguiPath = folder / ImGuiFileName;
    logPath = folder / LogFileName;
}

// An existing directory counts as success; otherwise the result is that of create_directories,
// which throws on a filesystem error.
bool UserPaths::createUserPath() const {
    if (std::filesystem::is_directory(userPath)) {
        return true;
    }
    return std::filesystem::create_directories(userPath);
}

} // namespace Lumira
