// The non-persistent emulation and enhancement switches, and the record that the
// application, the workload queue and the present queue share.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "lumira/frame/render_target.h"
#include "lumira/frame/user_configuration.h"

namespace Lumira {

struct EmulatorConfiguration {
    bool ditherPostBlendNoise = true;
    bool ditherPostBlendNoiseNegative = false;
    bool framebufferRenderToRAM = true;
    bool framebufferCopyWithGPU = true;
};

struct EnhancementConfiguration {
    enum class PresentationMode : int32_t { Console, SkipBuffering, PresentEarly };

    bool framebufferReinterpretationFixULS = true;
    PresentationMode presentationMode = PresentationMode::SkipBuffering;
    bool presentationRemoveBlackBorders = true;
    bool rectFixRectLR = true;
    bool f3dexForceBranch = false;
    bool s2dexFixBilerpMismatch = true;
    bool s2dexFramebufferFastPath = true;
    bool textureLODScale = false;
};

// Display frames of one game frame: the workload thread counts what it rendered, the
// present thread what it showed.
struct InterpolationBatch {
    uint32_t presented = 0;
    uint32_t rendered = 0;
    uint32_t frames = 0;
    bool stopped = false;
};

struct SharedQueueResources {
    // Guarded by configMutex.
    uint32_t swapChainWidth = 0;
    uint32_t swapChainHeight = 0;
    uint32_t displayRefreshRate = 0;
    float resolutionScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    uint32_t targetRefreshRate = 0;
    UserConfiguration userConfig;
    EnhancementConfiguration enhancementConfig;
    EmulatorConfiguration emulatorConfig;
    bool swapChainSizeChanged = false;
    bool userConfigChanged = true;
    bool renderTargetsNeedReset = true;
    bool userConfigApplied = false;
    std::mutex configMutex;

    // Guarded by targetsMutex.
    std::mutex targetsMutex;
    uint32_t gameRate = 0;
    std::vector<uint32_t> writtenColorAddresses;
    std::unordered_set<uint32_t> writtenAddressSet;
    // Colour images the VI showed and no later workload overwrote before being shown: the
    // workload thread draws the in-between display frames of the last pair that draws one.
    std::unordered_set<uint32_t> shownAddresses;
    // Display frames after the first of an interpolated game frame, in order; made by the
    // workload thread, read by the present thread once the batch counts them rendered.
    std::vector<std::unique_ptr<RenderTarget>> interpolationTargets;

    // Guarded by batchMutex and signalled on batchCondition after every change.
    InterpolationBatch batches[2];
    uint32_t currentBatch = 0;
    std::mutex batchMutex;
    std::condition_variable batchCondition;

    // Held while a display frame is recorded or a render target is read for a present;
    // guards the render targets.
    std::mutex renderMutex;
    RenderTargetManager renderTargets;

    // Stores a new swap-chain size under configMutex; true when it changed.
    bool storeSwapChainSize(uint32_t width, uint32_t height);
};

} // namespace Lumira
