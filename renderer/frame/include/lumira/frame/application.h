// The renderer's top object: owns the graphics API interface and device, the swap chain,
// the render workers, the shader library, the workload and present queues with the record
// they share, the renderer state and the window; sets them up and tears them down.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "lumira/displaylist/interpreter.h"
#include "lumira/displaylist/state.h"
#include "lumira/frame/application_window.h"
#include "lumira/frame/developer_inspector.h"
#include "lumira/frame/draw_presets.h"
#include "lumira/frame/present_queue.h"
#include "lumira/frame/queue_resources.h"
#include "lumira/frame/render_worker.h"
#include "lumira/shaders/shader_library.h"
#include "lumira/frame/queue_hand_off.h"
#include "lumira/frame/timing.h"
#include "lumira/frame/ui_render_hooks.h"
#include "lumira/frame/user_configuration.h"
#include "lumira/workload/vi.h"
#include "lumira/frame/workload_queue.h"
#include "velt/render_interface.h"

namespace Lumira {

// Loads the run-time shader compiler's libraries; this platform compiles with libraries
// linked into the program, so there is nothing to load.
bool loadDynamicLibraries();

struct DeviceWorkarounds {
    bool fallBackToVulkan = false;
    bool disableHardwareResolve = false;
};

// Vendor and driver workarounds of a Direct3D 12 device.
DeviceWorkarounds findDeviceWorkarounds(const velt::RenderDeviceDescription &description,
                                        const UserConfiguration &userConfig, bool preferHDR);

class Application final : public ApplicationWindow::Listener {
public:
    enum class SetupResult : int32_t {
        Success,
        DynamicLibrariesNotFound,
        InvalidGraphicsAPI,
        GraphicsAPINotFound,
        GraphicsDeviceNotFound,
    };

    // The console's memory with the expansion pak.
    static constexpr uint32_t DefaultRDRAMSize = 8 * 1024 * 1024;

    struct Core {
        SDL_Window *window = nullptr;
        uint8_t *headerArea = nullptr;
        uint8_t *rdram = nullptr;
        // Committed emulated memory: display-list reads stay below it.
        uint32_t rdramSize = DefaultRDRAMSize;
        // The known microcodes; null: the built-in database.
        const GBIDatabase *gbiDatabase = nullptr;
        uint8_t *dmem = nullptr;
        uint8_t *imem = nullptr;
        // Register 0 is the MI interrupt word.
        uint32_t *registers[9] = {};
        const uint32_t *viRegisters[VI::RegisterCount] = {};
        void (*checkInterrupts)() = nullptr;

        VI decodeVI() const { return VI::decode(viRegisters); }
        // Points the registers at consecutive words: 9 interface registers, 14 VI registers.
        void setRegisterBlocks(uint32_t *registerBlock, const uint32_t *viBlock) {
            for (uint32_t i = 0; i < 9; i++) {
                registers[i] = &registerBlock[i];
            }
            for (uint32_t i = 0; i < VI::RegisterCount; i++) {
                viRegisters[i] = &viBlock[i];
            }
        }
    };

    Application(const Core &core, const ApplicationConfiguration &appConfig, UIRenderHooks uiHooks = {});
    ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    SetupResult setup(uint32_t threadId);
    // Starts a graphics task: resets the geometry state and selects the command table for
    // the task's microcode (26-bit addresses).
    void beginTask(uint32_t textAddress, uint32_t dataAddress);
    // Runs the display list at startAddress, or the raw rasteriser list of
    // [startAddress, endAddress), then reports the task done.
    void processDisplayLists(uint32_t startAddress, uint32_t endAddress, bool interpretDisplayLists);
    void updateScreen();
    void updateUserConfig(bool renderTargetsNeedReset);
    void updateEmulatorConfig();
    void updateEnhancementConfig();
    void setFullScreen(bool fullScreen);
    bool loadConfiguration();
    bool saveConfiguration();
    // Blocks until both queues handled everything published so far.
    void waitForIdle();
    // Tears everything down in dependency order; safe after a failed set-up and twice.
    void end();

    bool usesWindowMessageFilter() override;
    bool sdlEventFilter(SDL_Event *event) override;
    void processFunctionKey(uint32_t index);
    // Whether F1 opened the developer inspector and it is still open.
    bool inspectorOpen();

    Core core;
    UserConfiguration userConfig;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    ApplicationConfiguration appConfig;
    UserConfiguration::GraphicsAPI chosenAPI = UserConfiguration::GraphicsAPI::Automatic;
    UserPaths userPaths;
    UIRenderHooks uiHooks;
    std::unique_ptr<Interpreter> interpreter;
    std::unique_ptr<State> state;
    std::unique_ptr<QueueHandOff> queueHandOff;
    std::unique_ptr<ApplicationWindow> appWindow;
    std::unique_ptr<velt::RenderDevice> device;
    std::unique_ptr<velt::RenderSwapChain> swapChain;
    std::unique_ptr<RenderWorker> framebufferGraphicsWorker;
    std::unique_ptr<RenderWorker> textureDirectWorker;
    std::unique_ptr<RenderWorker> textureCopyWorker;
    std::unique_ptr<RenderWorker> workloadGraphicsWorker;
    std::unique_ptr<RenderWorker> presentGraphicsWorker;
    std::unique_ptr<ShaderLibrary> shaderLibrary;
    std::unique_ptr<RasterShaderCache> rasterShaderCache;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<WorkloadQueue> workloadQueue;
    std::unique_ptr<PresentQueue> presentQueue;
    std::unique_ptr<SharedQueueResources> sharedResources;
    std::unique_ptr<velt::RenderInterface> renderInterface;
    uint32_t threadsAvailable = 1;
    // The preset libraries, applied to every workload.
    DrawPresets drawPresets;
    // Set when F1 opens the inspector; its windows clear it on their next frame.
    std::atomic<bool> inspectorJustOpened = false;
    ProfilingTimer displayListApiTimer{120};
    ProfilingTimer updateScreenApiTimer{120};

private:
    // Event filters run on the thread that pumps SDL events; teardown takes this lock
    // before it destroys what they touch.
    std::mutex eventFilterMutex;
    // Guards the inspector's existence: creation, destruction, input, its frames and draws.
    std::mutex inspectorMutex;
    std::unique_ptr<DeveloperInspector> inspector;
    // The UI's hooks with the inspector drawn after them, as the present queue calls them.
    UIRenderHooks presentHooks;

    bool createInterfaceAndDevice(UserConfiguration::GraphicsAPI api);
    SetupResult selectGraphicsAPI();
    void stopQueues();
    void toggleInspector();
};

} // namespace Lumira
