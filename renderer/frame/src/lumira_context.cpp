/*
 * Connects the emulation's renderer interface to a Lumira::Application. The emulation's graphics
 * settings are translated into UserConfiguration fields and API choices. LumiraContext builds the
 * application over console memory and file-scope buffers, then runs setup; on failure it drops the
 * application, and every later call checks for a null app first. Each display list task applies
 * any queued texture pack changes before it is processed. File-scope atomics publish the MSAA
 * limit and HDR state found at setup, so free functions can read them without a context.
 */
#include "lumira/frame/lumira_context.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "sorvane/events.hpp"

namespace tivraui::renderer {

namespace {

using Lumira::UserConfiguration;

// Console resources only the renderer touches; the emulation neither reads nor writes them.
std::array<uint8_t, 64> headerArea{};
// These buffers are shared by every LumiraContext built in the process.
std::array<uint8_t, 4096> dmem{};
std::array<uint8_t, 4096> imem{};
std::array<uint32_t, 9> registerCells{};

// Stays 0 until a context finishes setup successfully, and is overwritten by each later successful
// setup.
std::atomic<int32_t> maxMsaaLevel = 0;
std::atomic<bool> highPrecisionFramebuffer = false;

void dummy_check_interrupts() {}

// Only values 0 to 4 pass; any other result prints a message and ends the process.
int32_t to_setup_result(Lumira::Application::SetupResult result) {
    const auto value = static_cast<int32_t>(result);
    if (value < 0 || value >= 5) {
        std::fprintf(stderr, "Unhandled `Lumira::Application::SetupResult` ?\n");
        std::exit(1);
    }
    return value;
}

} // namespace

// Takes a bitmask of supported sample counts and returns the highest level whose bits are all set:
// 0x2 for 1, 0x4 for 2, 0x8 for 3. For example, 0x7 gives 2, 0xF gives 3, and 0x5 gives 0 because
// 0x2 is missing.
int32_t msaa_level_from_sample_counts(uint32_t sampleCounts) {
    if ((sampleCounts & 0x2) == 0) {
        return 0;
    }
    if ((sampleCounts & 0x4) == 0) {
        return 1;
    }
    return (sampleCounts & 0x8) != 0 ? 3 : 2;
}

void set_application_config(UserConfiguration &config, const sorvane::renderer::GraphicsConfig &graphics) {
    // Downsample values below 1 are raised to 1, so a ds_option of 0 behaves like 1.
    const int32_t downsample = std::max(graphics.ds_option, 1);
    switch (graphics.res_option) {
    case 0:
        config.resolution = UserConfiguration::Resolution::Manual;
        config.resolutionMultiplier = downsample;
        config.downsampleMultiplier = downsample;
        break;
    case 1:
        config.resolution = UserConfiguration::Resolution::Manual;
        // With ds_option 3 and res_option 1, this gives a resolution multiplier of 6 and a
        // downsample multiplier of 3.
        config.resolutionMultiplier = 2.0 * downsample;
        config.downsampleMultiplier = downsample;
        break;
    default:
        // Window scaling ignores ds_option; the downsample is fixed at 1, and resolutionMultiplier
        // keeps whatever value it already had.
        config.resolution = UserConfiguration::Resolution::WindowIntegerScale;
        config.downsampleMultiplier = 1;
        break;
    }
    config.displayBuffering = 1;
    switch (graphics.hr_option) {
    case 1:
        config.extAspectRatio = UserConfiguration::AspectRatio::Manual;
        config.extAspectTarget = 16.0 / 9.0;
        break;
    case 2: config.extAspectRatio = UserConfiguration::AspectRatio::Expand; break;
    default: config.extAspectRatio = UserConfiguration::AspectRatio::Original; break;
    }
    // These three options are cast straight to the enums, so their numbers must match the enum
    // order.
    config.aspectRatio = static_cast<UserConfiguration::AspectRatio>(graphics.ar_option);
    config.antialiasing = static_cast<UserConfiguration::Antialiasing>(graphics.msaa_option);
    config.refreshRate = static_cast<UserConfiguration::RefreshRate>(graphics.rr_option);
    config.refreshRateTarget = graphics.rr_manual_value;
    switch (graphics.hpfb_option) {
    case 1: config.internalColorFormat = UserConfiguration::InternalColorFormat::High; break;
    case 2: config.internalColorFormat = UserConfiguration::InternalColorFormat::Standard; break;
    default: config.internalColorFormat = UserConfiguration::InternalColorFormat::Automatic; break;
    }
}

// The inverse of to_runtime_graphics_api for 1, 2 and 3. Any other option maps to Automatic, which
// to_runtime_graphics_api turns back into 0.
UserConfiguration::GraphicsAPI graphics_api_from_option(int32_t apiOption) {
    switch (apiOption) {
    case 1: return UserConfiguration::GraphicsAPI::D3D12;
    case 2: return UserConfiguration::GraphicsAPI::Vulkan;
    case 3: return UserConfiguration::GraphicsAPI::Metal;
    default: return UserConfiguration::GraphicsAPI::Automatic;
    }
}

// An enum value outside the four listed cases prints a message and ends the process.
uint32_t to_runtime_graphics_api(UserConfiguration::GraphicsAPI api) {
    switch (api) {
    case UserConfiguration::GraphicsAPI::D3D12: return 1;
    case UserConfiguration::GraphicsAPI::Vulkan: return 2;
    case UserConfiguration::GraphicsAPI::Metal: return 3;
    case UserConfiguration::GraphicsAPI::Automatic: return 0;
    default:
        std::fprintf(stderr, "Unhandled `Lumira::UserConfiguration::GraphicsAPI` ?\n");
        std::exit(1);
    }
}

// Manual returns the configured multiplier. Window integer scaling derives the scale from the swap
// chain height with 240 as the base height. Any other mode returns 1.
float resolution_scale(const UserConfiguration &config, uint32_t swapChainHeight) {
    switch (config.resolution) {
    case UserConfiguration::Resolution::Manual: return float(config.resolutionMultiplier);
    case UserConfiguration::Resolution::WindowIntegerScale:
        return float(Lumira::windowIntegerScale(swapChainHeight, 240));
    default: return 1.0f;
    }
}

int32_t get_max_msaa_level() {
    return maxMsaaLevel;
}

bool high_precision_framebuffer_enabled() {
    return highPrecisionFramebuffer;
}

// The application is built with renderer-only console buffers, a no-op interrupt check and the
// emulation's settings. Then setup runs on the window's thread. setup_result and chosen_api are
// recorded even when setup fails.
LumiraContext::LumiraContext(uint8_t *rdram, sorvane::renderer::WindowHandle window, int32_t presentationMode,
                             bool developerMode, Lumira::UIRenderHooks uiHooks) {
    Lumira::Application::Core core;
    core.window = static_cast<SDL_Window *>(window.window);
    core.headerArea = headerArea.data();
    core.rdram = rdram;
    core.rdramSize = 0x20000000; // the committed console memory: patch buffers and heap lie above 8 MiB
    core.dmem = dmem.data();
    core.imem = imem.data();
    // Uses the file-scope register cells together with the emulation's VI register block.
    core.setRegisterBlocks(registerCells.data(), sorvane::get_vi_register_block());
    core.checkInterrupts = dummy_check_interrupts;

    // The renderer's settings come from the emulation's graphics settings, never from a
    // file of its own.
    Lumira::ApplicationConfiguration appConfig;
    appConfig.useConfigurationFile = false;
    app = std::make_unique<Lumira::Application>(core, appConfig, std::move(uiHooks));

    const sorvane::renderer::GraphicsConfig graphics = sorvane::renderer::get_graphics_config();
    set_application_config(app->userConfig, graphics);
    app->userConfig.developerMode = developerMode;
    app->enhancementConfig.f3dexForceBranch = true;
    app->enhancementConfig.textureLODScale = true;
    app->enhancementConfig.presentationMode =
        static_cast<Lumira::EnhancementConfiguration::PresentationMode>(presentationMode);
    app->userConfig.graphicsAPI = graphics_api_from_option(graphics.api_option);

    // to_setup_result ends the process on an out-of-range result, so setup_result is always
    // between 0 and 4 here.
    setup_result = uint32_t(to_setup_result(app->setup(window.thread_id)));
    chosen_api = to_runtime_graphics_api(app->chosenAPI);
    if (setup_result != 0) {
        // Nothing made before the failure stays reachable: every slot checks for this.
        app.reset();
        return;
    }

    // A wm_option of 1 starts in full screen; update_config applies later changes to this option.
    if (graphics.wm_option == 1) {
        app->setFullScreen(true);
    }
    velt::RenderDevice &device = *app->device;
    const bool sampleLocations = device.getCapabilities().sampleLocations;
    // MSAA is offered only with sample locations. The allowed level counts only the sample counts
    // that both the color and the depth format support.
    maxMsaaLevel = sampleLocations
                       ? msaa_level_from_sample_counts(device.getSampleCountsSupported(velt::RenderFormat::R8G8B8A8_UNORM) &
                                                       device.getSampleCountsSupported(velt::RenderFormat::D32_FLOAT))
                       : 0;
    // Read later by high_precision_framebuffer_enabled.
    highPrecisionFramebuffer = app->shaderLibrary->usesHDR;
}

// The application is destroyed in the destructor body, before any member of this object is
// destroyed.
LumiraContext::~LumiraContext() {
    app.reset();
}

bool LumiraContext::valid() {
    return app != nullptr;
}

bool LumiraContext::update_config(const sorvane::renderer::GraphicsConfig &oldConfig,
                                  const sorvane::renderer::GraphicsConfig &newConfig) {
    // Returns false with no effect when setup failed or nothing changed; the caller can tell from
    // the return value whether anything was applied.
    if (app == nullptr || oldConfig == newConfig) {
        return false;
    }
    if (oldConfig.wm_option != newConfig.wm_option) {
        app->setFullScreen(newConfig.wm_option == 1);
    }
    set_application_config(app->userConfig, newConfig);
    // Render targets are rebuilt only when resolution, aspect ratio, downsampling or MSAA changed.
    // Changes to options such as refresh rate or color format update the configuration without a
    // rebuild.
    const bool resetTargets = oldConfig.res_option != newConfig.res_option || oldConfig.ar_option != newConfig.ar_option ||
                              oldConfig.ds_option != newConfig.ds_option ||
                              oldConfig.msaa_option != newConfig.msaa_option;
    app->updateUserConfig(resetTargets);
    return true;
}

// Always switches to PresentEarly, whatever mode the constructor was given.
void LumiraContext::update_presentation_mode() {
    if (app == nullptr) {
        return;
    }
    app->enhancementConfig.presentationMode = Lumira::EnhancementConfiguration::PresentationMode::PresentEarly;
    app->updateEnhancementConfig();
}

void LumiraContext::send_dl(const sorvane::SpTaskAction &action) {
    if (app == nullptr) {
        return;
    }
    // Queued texture pack changes are applied between tasks, before the new task begins.
    check_texture_pack_actions();
    app->beginTask(action.task.ucode, action.task.ucode_data);
    // Only the low 26 bits of the data pointer are kept, e.g. 0x80123456 becomes 0x00123456.
    app->processDisplayLists(action.task.data_ptr & 0x3FFFFFF, 0, true);
}

// Returns at once when apply_queued_actions reports nothing applied. Otherwise the layer order is
// refreshed even without an application. When a texture cache exists, its replacements are cleared
// for an empty directory list or reloaded from the new list.
void LumiraContext::check_texture_pack_actions() {
    if (!texturePacks.apply_queued_actions()) {
        return;
    }
    texturePackLayers = texturePacks.layer_order();
    if (app == nullptr || app->textureCache == nullptr) {
        return;
    }
    const std::vector<Lumira::ReplacementDirectory> directories = texturePacks.layer_directories();
    if (directories.empty()) {
        app->textureCache->clearReplacementDirectories();
        return;
    }
    // Each progress report is printed, then forwarded to texturePackProgress when one is set.
    app->textureCache->loadReplacementDirectories(directories, [this](const Lumira::PackLoadProgress &progress) {
        Lumira::printPackProgress(progress);
        if (texturePackProgress) {
            texturePackProgress(progress);
        }
    });
}

// The argument is ignored; the only effect is one frame submission on the application's state.
void LumiraContext::send_dummy_workload(uint32_t) {
    if (app == nullptr || app->state == nullptr) {
        return;
    }
    app->state->submitFrame();
}

void LumiraContext::update_screen() {
    if (app == nullptr) {
        return;
    }
    app->updateScreen();
}

// app is kept after end(), so later calls still find it non-null.
void LumiraContext::shutdown() {
    if (app != nullptr) {
        app->end();
    }
}

// Returns 0 when there is no application or shared resources, and also when the present thread
// found no refresh rate limit.
uint32_t LumiraContext::get_display_framerate() {
    if (app == nullptr || app->sharedResources == nullptr) {
        return 0;
    }
    std::lock_guard lock(app->sharedResources->configMutex);
    return app->sharedResources->displayRefreshRate;
}

// The user configuration is read under the same configMutex the present thread uses. The result is
// 1.0 when there is no application.
float LumiraContext::get_resolution_scale() {
    if (app == nullptr || app->sharedResources == nullptr) {
        return 1.0f;
    }
    std::lock_guard lock(app->sharedResources->configMutex);
    return resolution_scale(app->userConfig, app->sharedResources->swapChainHeight);
}

// A context is returned even when setup failed, so callers must check valid() before using it.
std::unique_ptr<sorvane::renderer::RendererContext> create_render_context(uint8_t *rdram,
                                                                        sorvane::renderer::WindowHandle window,
                                                                        int32_t presentationMode, bool developerMode,
                                                                        Lumira::UIRenderHooks uiHooks) {
    return std::make_unique<LumiraContext>(rdram, window, presentationMode, developerMode, std::move(uiHooks));
}

} // namespace tivraui::renderer
