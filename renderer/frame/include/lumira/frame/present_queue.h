// Turns the VI updates of the display-list side into images on the window: the
// "Lumira Present" thread takes present requests in order, waits for the workload each
// one shows, handles swap-chain resizes and refresh-rate changes, draws the picture with
// the UI on top and presents, paced to the refresh-rate target.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lumira/frame/queue_resources.h"
#include "lumira/frame/render_worker.h"
#include "lumira/frame/slot_ring.h"
#include "lumira/frame/timing.h"
#include "lumira/frame/ui_render_hooks.h"
#include "lumira/frame/vi_renderer.h"
#include "lumira/shaders/shader_library.h"
#include "lumira/workload/vi.h"

namespace Lumira {

class ApplicationWindow;
class WorkloadQueue;

struct PresentRequest {
    VI vi;
    uint32_t overrideAddress = 0;
    bool overrideEnabled = false;
    bool repeat = false;
    uint64_t presentId = 0;  // 1 for the first request, +1 per stamp
    uint64_t workloadId = 0; // the workload this request shows
};

// One presented image, B8G8R8A8 rows without padding.
struct Screenshot {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

class PresentQueue {
public:
    struct External {
        ApplicationWindow *window = nullptr;
        velt::RenderDevice *device = nullptr;
        velt::RenderSwapChain *swapChain = nullptr;
        RenderWorker *worker = nullptr;
        WorkloadQueue *workloadQueue = nullptr;
        SharedQueueResources *sharedResources = nullptr;
        const UIRenderHooks *uiHooks = nullptr;
        const ShaderLibrary *shaderLibrary = nullptr;
        bool presentWaitEnabled = false;
    };

    PresentQueue() = default;
    // Stops and joins the thread when the owner did not.
    ~PresentQueue();
    PresentQueue(const PresentQueue &) = delete;
    PresentQueue &operator=(const PresentQueue &) = delete;

    void start(const External &external);
    void requestStop();
    void join();

    // Producer side (graphics thread).
    PresentRequest &writeRequest() { return requests[ring.writeIndex()]; }
    // Publishes the filled request; false when the queue stopped meanwhile.
    bool advanceWriteCursor() { return ring.publish(running); }
    int32_t previousWriteIndex() const { return ring.previousWriteIndex(); }
    void rewindToLatest() { ring.rewindToLatest(); }

    // Returns once the request with that id was presented or skipped, or at once when the
    // queue stopped.
    void waitUntilId(uint64_t id) { presentedIds.waitUntil(id, running); }
    uint64_t presentedId() { return presentedIds.get(); }
    // Returns once the present thread is between requests.
    void waitForPresent();
    bool isRunning() const { return running; }

    // The next image drawn is copied out before it is presented; each image answers the
    // oldest request. The future is abandoned when the queue stops first.
    std::future<Screenshot> requestScreenshot();

    std::array<PresentRequest, SlotRing::SlotCount> requests;
    // Developer switch: show the VI from RDRAM instead of render targets.
    std::atomic<bool> presentFromRDRAM = false;
    ProfilingTimer presentTimer{120};

private:
    void threadLoop();
    void releaseSwapChainImage();
    void resizeIfNeeded(bool &swapChainValid, uint32_t &lastSwapChainRate, bool displayTiming);
    void updateRefreshRate(uint32_t lastSwapChainRate);
    void skipBatch();
    // Shows the request's picture: the framebuffer's target, or the copies of each display
    // frame the workload thread drew of it, in turn.
    void present(const PresentRequest &request, bool &swapChainValid);
    // Waits until display frame `index` of the batch is rendered and returns its copy; null,
    // with `frames` cut short, when the workload thread abandoned the batch before it.
    // `presented` receives the batch's new count of shown frames.
    RenderTarget *interpolatedFrame(uint32_t batchIndex, uint32_t index, uint32_t &frames, uint32_t &presented);
    // Draws one swap-chain image from the source (black without one) with the UI on top and
    // submits it; false when no image could be acquired. The image waits in presentedImage.
    bool presentImage(const PresentRequest &request, RenderTarget *source, ShaderLibrary::VIFilter filter,
                      bool &swapChainValid);
    // The key of the colour target of the framebuffer the VI shows, or none.
    std::optional<RenderTargetKey> shownKey(const VI &vi) const;
    void captureScreenshot(velt::RenderCommandList &list, velt::RenderTexture *texture,
                           std::unique_ptr<velt::RenderBuffer> &readback);
    void deliverScreenshot(velt::RenderBuffer &readback);

    External ext;
    // Three requests may wait while none was presented.
    SlotRing ring{0};
    IdTracker presentedIds;
    std::thread presentThread;
    std::mutex presentMutex;
    std::atomic<bool> running = false;
    std::vector<std::unique_ptr<velt::RenderFramebuffer>> swapChainFramebuffers;
    std::unique_ptr<velt::RenderCommandSemaphore> acquireSemaphore;
    std::vector<std::unique_ptr<velt::RenderCommandSemaphore>> renderSemaphores;
    uint64_t lastPresentTime = 0;
    uint32_t presentedImage = 0;
    uint64_t lastBatchWorkload = 0;
    std::mutex screenshotMutex;
    std::vector<std::promise<Screenshot>> screenshotRequests;
    VIRenderer viRenderer;
};

} // namespace Lumira
