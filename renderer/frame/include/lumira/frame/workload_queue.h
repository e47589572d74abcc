// The queue whose threads turn finished workloads into GPU work: "Lumira Workload" paces and renders display frames in step with the
// present queue, "Lumira Idle" keeps the GPU busy while the high-performance option is on.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "lumira/frame/frame_pacing.h"
#include "lumira/frame/framebuffer_renderer.h"
#include "lumira/frame/queue_resources.h"
#include "lumira/frame/render_worker.h"
#include "lumira/shaders/shader_library.h"
#include "lumira/frame/slot_ring.h"
#include "lumira/frame/timing.h"
#include "lumira/frame/user_configuration.h"
#include "lumira/interp/frame_match.h"
#include "lumira/workload/workload.h"

namespace Lumira {

struct DrawPresets;

class PresentQueue;


class WorkloadQueue {
public:
    struct External {
        velt::RenderDevice *device = nullptr;
        RenderWorker *worker = nullptr;
        PresentQueue *presentQueue = nullptr;
        SharedQueueResources *sharedResources = nullptr;
        ShaderLibrary *shaderLibrary = nullptr;
        RasterShaderCache *rasterShaderCache = nullptr;
        TextureCache *textureCache = nullptr;
        // Applied to each workload before it is drawn; null: none.
        DrawPresets *presets = nullptr;
    };

    WorkloadQueue();
    // Stops and joins the threads when the owner did not.
    ~WorkloadQueue();
    WorkloadQueue(const WorkloadQueue &) = delete;
    WorkloadQueue &operator=(const WorkloadQueue &) = delete;

    void start(const External &external);
    // Teardown in two halves, so that both queues' threads are woken before either joins
    // and no thread ever waits on a queue that is already gone.
    void requestStop();
    void join();

    void reset();

    // Producer side (graphics thread).
    Workload &writeWorkload() { return workloads[ring.writeIndex()]; }
    // Publishes the filled workload; false when the queue stopped meanwhile.
    bool advanceWriteCursor() { return ring.publish(running); }
    int32_t previousWriteIndex() const { return ring.previousWriteIndex(); }
    void rewindToLatest() { ring.rewindToLatest(); }

    // Returns once the workload with that id has its first display frame rendered, or
    // at once when the queue stopped.
    void waitUntilId(uint64_t id) { processedIds.waitUntil(id, running); }
    uint64_t processedId() { return processedIds.get(); }
    // Returns once the workload thread is between workloads.
    void waitForProcessing();
    bool isRunning() const { return running; }
    // Whether the idle thread is keeping the GPU busy.
    bool isIdleWorkActive();

    std::array<Workload, SlotRing::SlotCount> workloads;
    std::atomic<bool> ubershadersOnly = false;
    std::atomic<bool> ubershadersVisible = false;
    ProfilingTimer rendererCpuTimer{120};
    ProfilingTimer rendererGpuTimer{120};
    ProfilingTimer matchingTimer{120};
    ProfilingTimer workloadTimer{120};

private:
    void threadLoop();
    void idleThreadLoop();
    void processWorkload(Workload &workload, FramePacer &pacer, FrameParameters &parameters);
    void updateFrameParameters(const Workload &workload, FrameParameters &parameters);
    // Lists the colour images the workload writes for the present thread; the key of the
    // last one the VI showed, whose pair gets the in-between display frames.
    std::optional<RenderTargetKey> collectWrittenColors(const Workload &workload);
    // Starts the workload's batch of display frames; the batch before it when this is a new
    // present request.
    std::optional<uint32_t> beginBatch(const Workload &workload, uint32_t displayFrames, bool interpolating);
    void growInterpolationTargets(const RenderTargetKey &key, uint32_t count);
    // Blocks until the present thread showed what the old batch drew into the target.
    void waitForOldBatch(uint32_t oldBatch, uint32_t targetIndex, FramePacer &pacer);
    // One display frame: the interpolation stages at its weights when the game frame was
    // matched, then the workload drawn; the picture of the shown framebuffer's target is
    // copied into the interpolation target when one is given.
    void renderFrame(Workload &workload, InterpolationWeights weights, const std::optional<RenderTargetKey> &viKey,
                     RenderTarget *interpolationTarget);
    // Records a copy of the picture into a single-sample target of its size.
    void copyPicture(const RenderTarget &source, RenderTarget &copy);
    void acknowledgeConfigurationChange();

    External ext;
    // Two published workloads may wait while the producer fills a third.
    SlotRing ring{SlotRing::SlotCount - 1};
    IdTracker processedIds;
    uint64_t lastPresentId = 0;
    std::thread workloadThread;
    std::thread idleThread;
    bool idleWorkActive = false;
    std::mutex idleMutex;
    std::condition_variable idleCondition;
    std::mutex workerMutex;
    std::mutex processingMutex;
    std::atomic<bool> running = false;
    std::unique_ptr<velt::RenderQueryPool> queryPool;
    FramebufferRenderer framebufferRenderer;
    // Matching of the newest game frame against the one before; the roles swap per game frame.
    WorkloadSlots workloadSlots;
    std::array<FrameMatch, 2> frameRecords;
    uint32_t currentRecord = 0;
    uint32_t previousRecord = 1;
};

} // namespace Lumira
