/*
 * Builds the renderer around the emulator core and tears it down again. setup loads the
 * configuration, then makes the interpreter, state, window, graphics device, render workers, swap
 * chain, and shader and texture caches, then starts the workload and present queues and links them
 * to the state through the queue hand-off. Configuration reaches the queue threads only by being
 * copied into the shared resources under their config mutex. beginTask, processDisplayLists and
 * updateScreen return at once until setup has made the state. end stops and joins both queues
 * before freeing everything their threads use, and the destructor calls it too.
 */
#include "lumira/frame/application.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

#include "velt/d3d12.h"
#include "velt/vulkan.h"

namespace Lumira {

namespace {

using GraphicsAPI = UserConfiguration::GraphicsAPI;

// Packs four fields of 16 bits each, first field highest, so versions compare as plain integers:
// driverVersion(32, 0, 15, 6590) is 0x00200000000F19BE. A field above 16 bits would spill into the
// next one.
constexpr uint64_t driverVersion(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return (a << 48) | (b << 32) | (c << 16) | d;
}

// Matches the text anywhere in the reported name, so a series prefix covers every model whose name
// contains it.
bool nameContains(const velt::RenderDeviceDescription &description, const char *text) {
    return description.name.find(text) != std::string::npos;
}

} // namespace

bool loadDynamicLibraries() {
    return true;
}

// Picks workarounds from the vendor id, driver version and device name. A vendor not listed gets
// the defaults of DeviceWorkarounds. Several cases apply only while the user left the API or a
// setting on Automatic, so an explicit choice is kept.
DeviceWorkarounds findDeviceWorkarounds(const velt::RenderDeviceDescription &description,
                                        const UserConfiguration &userConfig, bool preferHDR) {
    DeviceWorkarounds result;
    const uint64_t version = description.driverVersion;
    const bool automaticAPI = userConfig.graphicsAPI == GraphicsAPI::Automatic;
    switch (description.vendor) {
    case 0x10DE:
        // Hardware resolve is turned off only when the user left it on Automatic and the driver is
        // at or above this version.
        result.disableHardwareResolve = userConfig.hardwareResolve == UserConfiguration::HardwareResolve::Automatic &&
                                        version >= driverVersion(32, 0, 15, 6590);
        // The bound is inclusive: a driver exactly at this version still falls back, but only
        // under the Automatic API.
        result.fallBackToVulkan = automaticAPI && version <= driverVersion(30, 0, 14, 7514);
        break;
    // This vendor's fallback depends only on the driver version, not on the user's API choice.
    case 0x8086: result.fallBackToVulkan = version < driverVersion(31, 0, 101, 2116); break;
    case 0x1002: {
        const bool rx90 = nameContains(description, "AMD Radeon RX 90");
        const bool rx7 = nameContains(description, "AMD Radeon RX 7") || nameContains(description, "AMD Radeon(TM) RX 7");
        // Four cases fall back: an old driver on any model; the first matched series with a driver
        // below the second bound; that same series whenever the API is Automatic; or the second
        // series when the API and colour format are Automatic and the device prefers HDR.
        result.fallBackToVulkan =
            version < driverVersion(24, 20, 11016, 5) || (rx90 && version < driverVersion(32, 0, 31041, 1005)) ||
            (rx90 && automaticAPI) ||
            (automaticAPI && rx7 && userConfig.internalColorFormat == UserConfiguration::InternalColorFormat::Automatic &&
             preferHDR);
        break;
    }
    default: break;
    }
    return result;
}

// Only prepares paths here: the data path is detected when asked for, and the user directory is
// made when absent. Filesystem errors land in the error_code, so a bad path throws nothing and
// later loads and saves just return false.
Application::Application(const Core &core, const ApplicationConfiguration &appConfig, UIRenderHooks uiHooks)
    : core(core), appConfig(appConfig), uiHooks(std::move(uiHooks)) {
    // hardware_concurrency may report 0 when unknown, so at least one thread is assumed.
    threadsAvailable = std::max(1u, std::thread::hardware_concurrency());
    if (this->appConfig.detectDataPath) {
        this->appConfig.appDataPath = getAppDataPath(this->appConfig);
    }
    userPaths.setup(this->appConfig.appDataPath);
    if (!userPaths.isEmpty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(userPaths.userPath, error)) {
            std::filesystem::create_directories(userPaths.userPath, error);
        }
    }
}

// A second end after an explicit one finds the queues and device already null, so it neither joins
// twice nor runs the UI deinit twice.
Application::~Application() {
    end();
}

// Any value other than D3D12 gets Vulkan. When no interface can be made, the device member is left
// as it was, which is why callers reset it before a retry.
bool Application::createInterfaceAndDevice(GraphicsAPI api) {
    renderInterface = api == GraphicsAPI::D3D12 ? velt::createD3D12Interface() : velt::createVulkanInterface();
    if (renderInterface != nullptr) {
        device = renderInterface->createDevice("");
    }
    return device != nullptr;
}

// Retries with the other API once, and only when the user chose Automatic. The retry's result is
// judged by the null checks after it. On D3D12 the device workarounds may then disable hardware
// resolve and switch to Vulkan, with no return to D3D12 if Vulkan fails.
Application::SetupResult Application::selectGraphicsAPI() {
    chosenAPI = determineGraphicsAPI(userConfig.graphicsAPI);
    if (chosenAPI == GraphicsAPI::Metal) {
        std::fprintf(stderr, "Metal is not supported on this platform. Please select a different Graphics API.\n");
        return SetupResult::InvalidGraphicsAPI;
    }
    if (chosenAPI != GraphicsAPI::D3D12 && chosenAPI != GraphicsAPI::Vulkan) {
        std::fprintf(stderr, "Unknown Graphics API specified in configuration.\n");
        return SetupResult::InvalidGraphicsAPI;
    }
    if (!createInterfaceAndDevice(chosenAPI) && userConfig.graphicsAPI == GraphicsAPI::Automatic) {
        if (chosenAPI == GraphicsAPI::D3D12) {
            std::fprintf(stderr, "Unable to initialize a D3D12 device. Falling back to Vulkan.\n");
            chosenAPI = GraphicsAPI::Vulkan;
        } else {
            std::fprintf(stderr, "Unable to initialize a Vulkan device. Falling back to D3D12.\n");
            chosenAPI = GraphicsAPI::D3D12;
        }
        // The device goes before its interface, and both go before the retry, so the checks below
        // see only what the second API produced.
        device.reset();
        renderInterface.reset();
        createInterfaceAndDevice(chosenAPI);
    }
    if (renderInterface == nullptr) {
        std::fprintf(stderr, "Unable to initialize graphics API.\n");
        return SetupResult::GraphicsAPINotFound;
    }
    if (device == nullptr) {
        std::fprintf(stderr, "Unable to find compatible graphics device.\n");
        return SetupResult::GraphicsDeviceNotFound;
    }

    const velt::RenderDeviceDescription &description = device->getDescription();
    std::printf("Device Name: %s\n", description.name.c_str());
    std::printf("Device Vendor: 0x%X\n", description.vendor);
    std::printf("Driver Version: 0x%llx\n", static_cast<unsigned long long>(description.driverVersion));
    // Workarounds are looked up only for D3D12.
    if (chosenAPI == GraphicsAPI::D3D12) {
        const DeviceWorkarounds workarounds =
            findDeviceWorkarounds(description, userConfig, device->getCapabilities().preferHDR);
        if (workarounds.disableHardwareResolve) {
            // This change lands in userConfig before setup builds the shader library, so the
            // library is made with hardware resolve off.
            userConfig.hardwareResolve = UserConfiguration::HardwareResolve::Disabled;
        }
        if (workarounds.fallBackToVulkan) {
            std::printf("Falling back to Vulkan due to device workaround.\n");
            device.reset();
            renderInterface.reset();
            chosenAPI = GraphicsAPI::Vulkan;
            if (!createInterfaceAndDevice(chosenAPI)) {
                const bool noInterface = renderInterface == nullptr;
                std::fprintf(stderr, noInterface ? "Unable to initialize graphics API.\n"
                                                 : "Unable to find compatible graphics device.\n");
                return noInterface ? SetupResult::GraphicsAPINotFound : SetupResult::GraphicsDeviceNotFound;
            }
        }
    }
    return SetupResult::Success;
}

// Each failure returns early with its SetupResult and leaves partly built members for end to free.
// Order matters: the device comes before the workers and swap chain, the shader library's
// multisampling before the uber shader and texture cache, and the shared configuration before
// either queue starts.
Application::SetupResult Application::setup(uint32_t threadId) {
    if (!loadDynamicLibraries()) {
        std::fprintf(stderr, "Failed to load dynamic libraries. Make sure the dependencies are next to the Plugin's DLL.\n");
        return SetupResult::DynamicLibrariesNotFound;
    }
    // A missing or unreadable configuration is replaced by writing the current settings out.
    if (!loadConfiguration()) {
        saveConfiguration();
    }

    // Uses the core's database when it gives one, otherwise the built-in one.
    interpreter = std::make_unique<Interpreter>(core.gbiDatabase != nullptr ? *core.gbiDatabase : GBIDatabase::builtIn());
    state = std::make_unique<State>(core.rdram, core.rdramSize, core.registers[0], core.checkInterrupts);

    appWindow = std::make_unique<ApplicationWindow>();
    // A window handed in by the core is used as it is. Otherwise appWindow creates and owns one,
    // and failure to do so is reported as a graphics API failure.
    if (core.window != nullptr) {
        appWindow->setup(core.window, this, threadId);
    } else if (!appWindow->createWindow("Lumira", this)) {
        std::fprintf(stderr, "Unable to initialize graphics API.\n");
        return SetupResult::GraphicsAPINotFound;
    }
    // The rate is measured before the device exists and copied into the shared resources further
    // down for the queues.
    appWindow->detectRefreshRate();

    const SetupResult selected = selectGraphicsAPI();
    if (selected != SetupResult::Success) {
        return selected;
    }

    const velt::RenderDeviceCapabilities &capabilities = device->getCapabilities();
    // Automatic keeps the device's preference, while High and Standard force HDR on or off.
    bool usesHDR = capabilities.preferHDR;
    if (userConfig.internalColorFormat == UserConfiguration::InternalColorFormat::High) {
        usesHDR = true;
    } else if (userConfig.internalColorFormat == UserConfiguration::InternalColorFormat::Standard) {
        usesHDR = false;
    }
    if (uiHooks.init) {
        uiHooks.init(renderInterface.get(), device.get());
    }

    // RenderWorker construction can throw, and any such failure is reported as no usable device.
    try {
        using velt::RenderCommandListType;
        framebufferGraphicsWorker = std::make_unique<RenderWorker>(device.get(), "Framebuffer Graphics", RenderCommandListType::DIRECT);
        textureDirectWorker = std::make_unique<RenderWorker>(device.get(), "Texture Direct", RenderCommandListType::DIRECT);
        textureCopyWorker = std::make_unique<RenderWorker>(device.get(), "Texture Copy", RenderCommandListType::COPY);
        workloadGraphicsWorker = std::make_unique<RenderWorker>(device.get(), "Workload Graphics", RenderCommandListType::DIRECT);
        presentGraphicsWorker = std::make_unique<RenderWorker>(device.get(), "Present Graphics", RenderCommandListType::DIRECT);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return SetupResult::GraphicsDeviceNotFound;
    }

    velt::RenderSwapChainDesc swapChainDesc;
    swapChainDesc.window = {appWindow->sdlWindow};
    swapChainDesc.format = velt::RenderFormat::B8G8R8A8_UNORM;
    // A display buffering of 1 asks for three swap-chain images; every other value gets two.
    swapChainDesc.textureCount = userConfig.displayBuffering == 1 ? 3 : 2;
    const bool presentWait =
        capabilities.presentWait && userConfig.presentWait != UserConfiguration::PresentWait::Disabled;
    swapChainDesc.presentWait = presentWait;
    // With present wait on, the frame-latency limit is 2 on Vulkan and 1 on D3D12; without present
    // wait it is 0.
    swapChainDesc.maxFrameLatency = presentWait ? (chosenAPI == GraphicsAPI::Vulkan ? 2 : 1) : 0;
    swapChain = presentGraphicsWorker->commandQueue->createSwapChain(swapChainDesc);
    if (swapChain == nullptr) {
        std::fprintf(stderr, "Unable to find compatible graphics device.\n");
        return SetupResult::GraphicsDeviceNotFound;
    }

    const velt::RenderFormat colorFormat = usesHDR ? velt::RenderFormat::R16G16B16A16_UNORM : velt::RenderFormat::R8G8B8A8_UNORM;
    // A sample count counts only when both the colour format and the 32-bit depth format support
    // it. For example, with 4x configured but only 1x and 2x shared, antialiasing drops to None in
    // userConfig for everything after this.
    const velt::RenderSampleCounts supported =
        device->getSampleCountsSupported(colorFormat) & device->getSampleCountsSupported(velt::RenderFormat::D32_FLOAT);
    if ((supported & userConfig.msaaSampleCount()) == 0) {
        userConfig.antialiasing = UserConfiguration::Antialiasing::None;
    }

    shaderLibrary = std::make_unique<ShaderLibrary>(
        usesHDR, userConfig.hardwareResolve != UserConfiguration::HardwareResolve::Disabled);
    shaderLibrary->multisampling = buildMultisampling(userConfig.msaaSampleCount(), capabilities.sampleLocations);
    // The compiler and uber thread counts are both derived from this count, which is at least 1.
    const uint32_t hardwareThreads = std::max(std::thread::hardware_concurrency(), 1u);
    rasterShaderCache = std::make_unique<RasterShaderCache>(RasterShaderCache::compilerThreadCount(hardwareThreads),
                                                            RasterShaderCache::uberThreadCount(hardwareThreads));
    rasterShaderCache->setupUberShader(device.get(), shaderLibrary->multisampling, usesHDR);
    // The raster texture array keeps its last slot for textures that are missing.
    textureCache = std::make_unique<TextureCache>(
        device.get(), std::max(rasterShaderCache->getUberShader()->textureArraySize, 2u) - 1);
    // A failure is only reported here, and setup goes on.
    if (!shaderLibrary->setupCommonShaders(renderInterface.get(), device.get())) {
        std::fprintf(stderr, "Unable to create the renderer's built-in pipelines.\n");
    }

    workloadQueue = std::make_unique<WorkloadQueue>();
    presentQueue = std::make_unique<PresentQueue>();
    sharedResources = std::make_unique<SharedQueueResources>();
    // Targets take their format and sample count from the shader library, so the queues make
    // targets the shaders were built for.
    sharedResources->renderTargets.colorFormat = shaderLibrary->colorBufferFormat();
    sharedResources->renderTargets.sampleCount = shaderLibrary->multisampling.sampleCount;
    // All three configurations are pushed before either queue starts, so the threads find them on
    // their first read. Passing false asks for no render target reset at startup.
    updateUserConfig(false);
    updateEmulatorConfig();
    updateEnhancementConfig();
    sharedResources->storeSwapChainSize(swapChain->getWidth(), swapChain->getHeight());
    {
        std::lock_guard lock(sharedResources->configMutex);
        sharedResources->displayRefreshRate = appWindow->getRefreshRate();
    }

    // The workload queue starts first and is handed the present queue, whose thread starts just
    // after.
    workloadQueue->start({
        .device = device.get(),
        .worker = workloadGraphicsWorker.get(),
        .presentQueue = presentQueue.get(),
        .sharedResources = sharedResources.get(),
        .shaderLibrary = shaderLibrary.get(),
        .rasterShaderCache = rasterShaderCache.get(),
        .textureCache = textureCache.get(),
        .presets = &drawPresets,
    });
    // Runs on the present thread. The UI hook draws first and the inspector on top, under
    // inspectorMutex so toggleInspector cannot free the inspector mid-draw.
    presentHooks.draw = [this](velt::RenderCommandList *list, velt::RenderFramebuffer *framebuffer) {
        if (uiHooks.draw) {
            uiHooks.draw(list, framebuffer);
        }
        std::lock_guard lock(inspectorMutex);
        if (inspector != nullptr) {
            inspector->draw(list);
        }
    };
    presentQueue->start({
        .window = appWindow.get(),
        .device = device.get(),
        .swapChain = swapChain.get(),
        .worker = presentGraphicsWorker.get(),
        .workloadQueue = workloadQueue.get(),
        .sharedResources = sharedResources.get(),
        .uiHooks = &presentHooks,
        .shaderLibrary = shaderLibrary.get(),
        .presentWaitEnabled = presentWait,
    });

    // The hand-off sits between the state and the two queues. beforePublish lets an open inspector
    // see each workload before it is published.
    queueHandOff = std::make_unique<QueueHandOff>(workloadQueue.get(), presentQueue.get());
    queueHandOff->beforePublish = [this](const Workload &workload) {
        std::lock_guard lock(inspectorMutex);
        if (inspector != nullptr) {
            inspector->workloadPublished(workload);
        }
    };
    state->setup(queueHandOff.get(), interpreter.get());
    // The uber pipelines were made beside the rest of the set-up; no workload comes before.
    rasterShaderCache->getUberShader()->waitForPipelineCreation();
    return SetupResult::Success;
}

// Does nothing before setup or after end. The RSP state is reset for each task, and both addresses
// are masked to their low 26 bits before the microcode is loaded.
void Application::beginTask(uint32_t textAddress, uint32_t dataAddress) {
    if (state == nullptr) {
        return;
    }
    state->rsp.reset();
    interpreter->loadUCodeGBI(textAddress & 0x3FFFFFF, dataAddress & 0x3FFFFFF, true);
}

// When interpreting, display lists are walked from startAddress and the SP interrupt is raised
// afterwards. Otherwise the range up to endAddress goes to the RDP list path and no interrupt is
// raised here.
void Application::processDisplayLists(uint32_t startAddress, uint32_t endAddress, bool interpretDisplayLists) {
    if (state == nullptr) {
        return;
    }
    displayListApiTimer.log();
    if (interpretDisplayLists) {
        interpreter->processDisplayLists(startAddress);
        state->raiseSPInterrupt();
    } else {
        interpreter->processRDPLists(startAddress, endAddress);
    }
}

// Each call retries installing the SDL event filter, so turning developer mode on later takes
// effect here. Then the decoded VI goes to the state, and an open inspector is updated under
// inspectorMutex.
void Application::updateScreen() {
    if (state == nullptr || appWindow == nullptr) {
        return;
    }
    appWindow->sdlCheckFilterInstallation();
    updateScreenApiTimer.log();
    state->updateScreen(core.decodeVI());
    std::lock_guard lock(inspectorMutex);
    if (inspector != nullptr) {
        inspector->inspect();
    }
}

// Copies the whole user configuration into the shared resources and flags it changed and not yet
// applied for the queue threads. Before setup makes the shared resources, it does nothing.
void Application::updateUserConfig(bool renderTargetsNeedReset) {
    if (sharedResources == nullptr) {
        return;
    }
    std::lock_guard lock(sharedResources->configMutex);
    sharedResources->userConfig = userConfig;
    sharedResources->userConfigChanged = true;
    sharedResources->renderTargetsNeedReset = renderTargetsNeedReset;
    sharedResources->userConfigApplied = false;
}

void Application::updateEmulatorConfig() {
    if (sharedResources == nullptr) {
        return;
    }
    std::lock_guard lock(sharedResources->configMutex);
    sharedResources->emulatorConfig = emulatorConfig;
}

// The rect option also goes straight into the state for the graphics thread, while the full set
// goes to the queues.
void Application::updateEnhancementConfig() {
    if (state != nullptr) {
        state->options.rectFixRectLR = enhancementConfig.rectFixRectLR;
    }
    if (sharedResources == nullptr) {
        return;
    }
    std::lock_guard lock(sharedResources->configMutex);
    sharedResources->enhancementConfig = enhancementConfig;
}

void Application::setFullScreen(bool fullScreen) {
    if (appWindow != nullptr) {
        appWindow->setFullScreen(fullScreen);
    }
}

// Returns false when no file is used, there is no user path, or the file cannot be opened;
// otherwise it returns the read result. The configuration is validated even after a failed read.
bool Application::loadConfiguration() {
    if (!appConfig.useConfigurationFile || userPaths.isEmpty()) {
        return false;
    }
    std::ifstream stream(userPaths.configurationPath);
    if (!stream.is_open()) {
        return false;
    }
    const bool result = userConfig.read(stream);
    userConfig.validate();
    return result;
}

// The user directory must exist or be creatable, and the file is truncated before writing.
bool Application::saveConfiguration() {
    if (!appConfig.useConfigurationFile || userPaths.isEmpty() || !userPaths.createUserPath()) {
        return false;
    }
    std::ofstream stream(userPaths.configurationPath, std::ios::trunc);
    if (!stream.is_open()) {
        return false;
    }
    return userConfig.write(stream);
}

// Waits for the workload queue to reach the last workload id the state issued, then for the
// present queue to reach its last present id, then for both threads to be between items. The
// workload wait returns at once if that queue stopped.
void Application::waitForIdle() {
    if (state == nullptr || workloadQueue == nullptr || presentQueue == nullptr) {
        return;
    }
    workloadQueue->waitUntilId(state->workloadCounter);
    presentQueue->waitUntilId(state->presentCounter);
    workloadQueue->waitForProcessing();
    presentQueue->waitForPresent();
}

void Application::stopQueues() {
    // Each queue's thread waits on the other's ids: wake both before joining either.
    if (workloadQueue != nullptr) {
        workloadQueue->requestStop();
    }
    if (presentQueue != nullptr) {
        presentQueue->requestStop();
    }
    if (workloadQueue != nullptr) {
        workloadQueue->join();
    }
    if (presentQueue != nullptr) {
        presentQueue->join();
    }
}

// Threads are stopped first so that nothing still runs on what is freed below.
void Application::end() {
    stopQueues();
    {
        // eventFilterMutex keeps sdlEventFilter from reading the state or present queue while they
        // are freed. The inspector goes first, under its own mutex, because the present hook and
        // the filter both use it.
        std::lock_guard lock(eventFilterMutex);
        {
            std::lock_guard inspectorLock(inspectorMutex);
            inspector.reset();
        }
        state.reset();
        queueHandOff.reset();
        interpreter.reset();
        workloadQueue.reset();
        presentQueue.reset();
    }
    // Deinit runs only when a device exists, and before the workers, swap chain and device it may
    // use are freed.
    if (uiHooks.deinit && device != nullptr) {
        uiHooks.deinit();
    }
    // Workers and the swap chain go before the caches, shader library, device and interface they
    // were made from.
    sharedResources.reset();
    framebufferGraphicsWorker.reset();
    textureDirectWorker.reset();
    textureCopyWorker.reset();
    swapChain.reset();
    workloadGraphicsWorker.reset();
    presentGraphicsWorker.reset();
    textureCache.reset();
    rasterShaderCache.reset();
    shaderLibrary.reset();
    device.reset();
    renderInterface.reset();
}

bool Application::usesWindowMessageFilter() {
    return userConfig.developerMode;
}

// Returning true consumes the event. Nothing is consumed without developer mode, before setup or
// while a file dialog is open. The inspector gets first pick, then F1 to F4 presses become
// function keys 0 to 3.
bool Application::sdlEventFilter(SDL_Event *event) {
    std::lock_guard lock(eventFilterMutex);
    if (!userConfig.developerMode || presentQueue == nullptr || state == nullptr || fileDialogOpen()) {
        return false;
    }
    {
        std::lock_guard inspectorLock(inspectorMutex);
        if (inspector != nullptr && inspector->handleSdlEvent(*event)) {
            return true;
        }
    }
    if (event->type != SDL_KEYDOWN) {
        return false;
    }
    const SDL_Scancode code = event->key.keysym.scancode;
    if (code < SDL_SCANCODE_F1 || code > SDL_SCANCODE_F4) {
        return false;
    }
    processFunctionKey(uint32_t(code - SDL_SCANCODE_F1));
    return true;
}

// Only key 0 (F1, inspector) and key 2 (F3, flips presentFromRDRAM) act. F2 and F4 are still
// consumed by the filter but do nothing.
void Application::processFunctionKey(uint32_t index) {
    switch (index) {
    case 0:
        if (!userConfig.developerMode) {
            std::printf("Inspector is not available: developer mode is not enabled in the configuration.\n");
            break;
        }
        toggleInspector();
        break;
    case 2:
        if (presentQueue != nullptr) {
            presentQueue->presentFromRDRAM = !presentQueue->presentFromRDRAM;
        }
        break;
    default: break;
    }
}

void Application::toggleInspector() {
    // Holding the render mutex first keeps the present thread from having the inspector's
    // draw recorded but not yet finished on the GPU when it goes.
    std::unique_lock<std::mutex> render;
    if (sharedResources != nullptr) {
        render = std::unique_lock(sharedResources->renderMutex);
    }
    std::lock_guard lock(inspectorMutex);
    // A toggle while the inspector is open closes it.
    if (inspector != nullptr) {
        inspector.reset();
        return;
    }
    // Without a factory, device or swap chain, the toggle does nothing.
    const DeveloperInspectorFactory factory = developerInspectorFactory();
    if (factory == nullptr || device == nullptr || swapChain == nullptr) {
        return;
    }
    inspector = factory(*this);
    // The flag is set only when the factory actually returned an inspector.
    inspectorJustOpened = inspector != nullptr;
}

bool Application::inspectorOpen() {
    std::lock_guard lock(inspectorMutex);
    return inspector != nullptr;
}

} // namespace Lumira
