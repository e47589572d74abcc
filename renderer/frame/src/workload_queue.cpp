/*
 * Runs the rendering side of frames on its own thread. Workloads are taken from a slot ring in
 * order and each is drawn only once the present queue has reached its presentId. A workload may
 * become several display frames, interpolated or repeated, paced by FramePacer and cut short when
 * time runs out or a newer workload is waiting. With the present thread it shares, through
 * SharedQueueResources, two InterpolationBatch records and a set of interpolation targets, guarded
 * by batchMutex, batchCondition and targetsMutex. A second thread dispatches a small compute job
 * while idle work is on, taking the worker only by try-lock. start must come before any
 * processing; the destructor stops and joins both threads.
 */
#include "lumira/frame/workload_queue.h"

#include "lumira/frame/draw_presets.h"

#include <chrono>
#include <cstdio>

#include "lumira/frame/present_queue.h"
#include "lumira/frame/threads.h"
#include "lumira/interp/interpolation_stages.h"

namespace Lumira {

static_assert(WorkloadSlotCount == uint32_t(SlotRing::SlotCount), "frame records name workloads by ring slot");

// Each ring slot points at the workload with the same index, so a slot number found in a frame
// record leads back to its workload.
WorkloadQueue::WorkloadQueue() {
    for (uint32_t i = 0; i < WorkloadSlotCount; i++) {
        workloadSlots.workloads[i] = &workloads[i];
    }
    reset();
}

WorkloadQueue::~WorkloadQueue() {
    requestStop();
    join();
}

// The two frame records are used alternately; currentRecord and previousRecord always hold 0 and 1
// in some order.
void WorkloadQueue::reset() {
    for (Workload &workload : workloads) {
        workload.reset();
    }
    ring.reset(SlotRing::SlotCount - 1);
    processedIds.set(0);
    lastPresentId = 0;
    frameRecords = {};
    currentRecord = 0;
    previousRecord = 1;
}

void WorkloadQueue::start(const External &external) {
    ext = external;
    // Two queries, for the timestamps written before and after each frame's commands.
    queryPool = ext.device->createQueryPool(2);
    running = true;
    // The threads start only after ext and running are set, since both loops read them at once.
    workloadThread = std::thread(&WorkloadQueue::threadLoop, this);
    idleThread = std::thread(&WorkloadQueue::idleThreadLoop, this);
}

// Wakes every wait that can block: the ring take, the idle wait and any waiter on processedIds.
void WorkloadQueue::requestStop() {
    running = false;
    ring.wake();
    {
        std::lock_guard lock(idleMutex);
        idleCondition.notify_all();
    }
    processedIds.wake();
}

void WorkloadQueue::join() {
    if (workloadThread.joinable()) {
        workloadThread.join();
    }
    if (idleThread.joinable()) {
        idleThread.join();
    }
    // Waiters on processedIds are woken once more, after both threads have ended.
    processedIds.wake();
}

// Taking and releasing the lock blocks until the workload being processed, if any, is finished.
void WorkloadQueue::waitForProcessing() {
    std::lock_guard lock(processingMutex);
}

bool WorkloadQueue::isIdleWorkActive() {
    std::lock_guard lock(idleMutex);
    return idleWorkActive;
}

void WorkloadQueue::threadLoop() {
    setCurrentThreadName("Lumira Workload");
    FramePacer pacer;
    FrameParameters parameters;
    while (running) {
        const auto index = ring.take(running);
        if (!index) {
            return;
        }
        Workload &workload = workloads[*index];
        // processingMutex is held through the present wait and the processing, so
        // waitForProcessing also covers a workload that is still waiting.
        std::lock_guard processing(processingMutex);
        ext.presentQueue->waitUntilId(workload.presentId);
        // Checked again because the present wait may end only through a stop.
        if (!running) {
            return;
        }
        processWorkload(workload, pacer, parameters);
    }
}

void WorkloadQueue::processWorkload(Workload &workload, FramePacer &pacer, FrameParameters &parameters) {
    SharedQueueResources &shared = *ext.sharedResources;
    const Timestamp stopwatch = Timestamp::current();
    workloadTimer.start();
    if (ext.presets != nullptr) {
        ext.presets->apply(workload);
    }
    updateFrameParameters(workload, parameters);

    // Frame records: a repeat of the workload already current keeps both.
    const uint32_t slot = uint32_t(&workload - workloads.data());
    const std::vector<uint32_t> &currentSlots = frameRecords[currentRecord].workloadSlots;
    // Otherwise the records swap roles: with currentRecord 0, previousRecord becomes 0 and
    // currentRecord 1, so the last frame becomes the previous one.
    if (!(workload.repeat && !currentSlots.empty() && currentSlots[0] == slot)) {
        previousRecord = currentRecord;
        currentRecord ^= 1;
    }
    frameRecords[currentRecord].setup(workloadSlots, &slot, 1);

    const std::optional<RenderTargetKey> viKey = collectWrittenColors(workload);

    const uint32_t target = parameters.refreshRateTarget;
    const uint32_t rate = workload.gameRate;
    // Records are matched only when a refresh-rate target is set; otherwise the current record's
    // matched flag decides alone whether renderFrame interpolates.
    if (target != 0) {
        matchingTimer.clear();
        matchingTimer.start();
        frameRecords[currentRecord].match(workloadSlots, frameRecords[previousRecord]);
        matchingTimer.end();
        matchingTimer.addToHistory();
    }
    // Interpolation is offered to the pacer only for a new frame that drew a picture the VI
    // showed.
    const FramePacer::Plan plan = pacer.plan(rate, target, viKey.has_value() && !workload.repeat);
    {
        std::lock_guard lock(shared.configMutex);
        shared.gameRate = rate;
    }
    // The batch is started before any frame is drawn, so the present thread sees the planned count
    // first.
    const std::optional<uint32_t> oldBatch = beginBatch(workload, plan.displayFrames, plan.interpolating);
    if (plan.interpolating) {
        growInterpolationTargets(*viKey, plan.displayFrames);
    }

    // Microseconds per game frame: at 60 it is 16666. With 666 already spent and 4 display frames,
    // remaining is 16000 and each frame gets 4000.
    const int64_t budget = rate == 0 ? 0 : 1000000 / rate;
    const int64_t start = stopwatch.deltaMicroseconds();
    const int64_t remaining = budget - start;
    const int64_t perFrame = remaining / int64_t(plan.displayFrames);
    int64_t recordingTime = 0;
    int64_t framesRecorded = 0;
    uint32_t targetsUsed = 0;
    bool dropped = false;
    bool stopped = false;
    for (uint32_t i = 0; i < plan.displayFrames && !stopped; i++) {
        if (i > 0 && budget != 0) {
            const int64_t elapsed = stopwatch.deltaMicroseconds() - start;
            const int64_t average = framesRecorded == 0 ? 0 : recordingTime / framesRecorded;
            // A later frame is dropped when it is behind its slot, or when its expected recording
            // time would overrun the budget: with perFrame 4000, frame 2 at an elapsed 8500 is
            // dropped. A dropped frame still advances the pacer; frame 0 is never dropped.
            if (elapsed > int64_t(i) * perFrame || average + elapsed > remaining) {
                pacer.consume(rate);
                dropped = true;
                continue;
            }
        }

        InterpolationWeights weights;
        if (plan.interpolating) {
            weights = pacer.weights(rate, target);
        } else if (workload.repeat) {
            // A repeat blends by the workload's own weight; otherwise the weights keep their
            // defaults.
            weights = {1.0f - workload.interpolationWeight, workload.interpolationWeight};
        }

        // Every display frame draws into the framebuffer's own target, which so ends with
        // the game frame itself, and leaves a copy in an interpolation target for the present
        // thread, once that has shown what the target held before.
        RenderTarget *interpolationTarget = nullptr;
        if (plan.interpolating) {
            // k counts only the frames actually drawn, so a dropped frame leaves no gap among the
            // targets.
            const uint32_t k = targetsUsed++;
            if (oldBatch) {
                // Target k may still hold an unshown frame from the previous batch, so the wait
                // comes before drawing over it.
                waitForOldBatch(*oldBatch, k, pacer);
            }
            std::lock_guard lock(shared.targetsMutex);
            interpolationTarget = shared.interpolationTargets[k].get();
        }

        const int64_t before = stopwatch.deltaMicroseconds();
        renderFrame(workload, weights, viKey, interpolationTarget);
        recordingTime += stopwatch.deltaMicroseconds() - before;
        framesRecorded++;
        if (i == 0) {
            // Waiters on this id are released after the first display frame, not after the whole
            // batch.
            processedIds.set(workload.id);
        }

        if (plan.interpolating) {
            const bool more = i + 1 < plan.displayFrames;
            const bool newer = ring.hasWaiting();
            std::lock_guard lock(shared.batchMutex);
            InterpolationBatch &batch = shared.batches[shared.currentBatch];
            // Progress is published after each frame. A newer workload waiting ends the batch
            // early, and the pacer is still advanced for the frames given up.
            batch.stopped = more && newer;
            batch.rendered++;
            if (more && newer) {
                // A newer game frame waits: the rest of this one is abandoned.
                pacer.consumeFrames(rate, plan.displayFrames - i - 1);
                stopped = true;
            }
            shared.batchCondition.notify_all();
        }
        pacer.consume(rate);
    }

    // Frames dropped for time also leave the batch short of its plan, so it is marked stopped as
    // well.
    if (dropped && !stopped) {
        std::lock_guard lock(shared.batchMutex);
        shared.batches[shared.currentBatch].stopped = true;
        shared.batchCondition.notify_all();
    }

    acknowledgeConfigurationChange();
    // Only a new frame releases its ring slot.
    if (!workload.repeat) {
        ring.release();
    }
    workloadTimer.end();
    workloadTimer.addToHistory();
    workloadTimer.clear();
}

std::optional<RenderTargetKey> WorkloadQueue::collectWrittenColors(const Workload &workload) {
    SharedQueueResources &shared = *ext.sharedResources;
    std::optional<RenderTargetKey> viKey;
    std::lock_guard lock(shared.targetsMutex);
    shared.writtenColorAddresses.clear();
    shared.writtenAddressSet.clear();
    // Pairs are walked from last to first. The set rejects duplicates, so each address is listed
    // once, newest first, and the first shown address found belongs to the latest pair.
    for (uint32_t j = workload.fbPairCount; j-- > 0;) {
        const FramebufferPair &pair = workload.fbPairs[j];
        if (pair.drawCallCount == 0 || pair.colorWidth == 0 ||
            !shared.writtenAddressSet.insert(pair.colorAddress).second) {
            continue;
        }
        shared.writtenColorAddresses.push_back(pair.colorAddress);
        // The last pair drawing a picture the VI showed gets the in-between frames.
        if (!viKey && shared.shownAddresses.count(pair.colorAddress) != 0) {
            viKey = RenderTargetKey{pair.colorAddress, pair.colorWidth, pair.colorPixelSize};
        }
    }
    return viKey;
}

// The pool only grows; new targets take the key's address and the manager's color format, and
// copyPicture sizes them on first use.
void WorkloadQueue::growInterpolationTargets(const RenderTargetKey &key, uint32_t count) {
    SharedQueueResources &shared = *ext.sharedResources;
    std::lock_guard lock(shared.targetsMutex);
    const RenderTargetManager &targets = shared.renderTargets;
    while (shared.interpolationTargets.size() < count) {
        shared.interpolationTargets.push_back(
            std::make_unique<RenderTarget>(key.address, RenderTargetUsage::Color, targets.colorFormat));
    }
}

void WorkloadQueue::copyPicture(const RenderTarget &source, RenderTarget &copy) {
    if (source.isEmpty()) {
        return;
    }
    // A copy of another size is rebuilt; if that leaves it empty the copy is skipped.
    if (copy.width != source.width || copy.height != source.height) {
        copy.releaseTextures();
        copy.resize(ext.worker, source.width, source.height);
        if (copy.isEmpty()) {
            return;
        }
    }
    velt::RenderCommandList &list = *ext.worker->commandList;
    const velt::RenderTextureBarrier barriers[] = {{source.texture.get(), velt::RenderTextureLayout::COPY_SOURCE},
                                                   {copy.texture.get(), velt::RenderTextureLayout::COPY_DEST}};
    list.barriers(velt::RenderBarrierStage::COPY, nullptr, 0, barriers, 2);
    // Both textures are left in their copy layouts.
    list.copyTexture(copy.texture.get(), source.texture.get());
}

void WorkloadQueue::waitForOldBatch(uint32_t oldBatch, uint32_t targetIndex, FramePacer &pacer) {
    SharedQueueResources &shared = *ext.sharedResources;
    std::unique_lock lock(shared.batchMutex);
    const InterpolationBatch &batch = shared.batches[oldBatch];
    // Nothing of the old batch was drawn into target k, so it can be reused at once.
    if (batch.rendered <= targetIndex) {
        return;
    }
    if (batch.presented <= targetIndex) {
        // Waiting on the present thread here: the next batch gives up a frame to catch up.
        pacer.setSkipPending();
    }
    // Also returns once running is false, so a stop does not hang here.
    shared.batchCondition.wait(lock, [&] { return batch.presented > targetIndex || !running; });
}

void WorkloadQueue::updateFrameParameters(const Workload &workload, FrameParameters &parameters) {
    SharedQueueResources &shared = *ext.sharedResources;
    bool dropTargets;
    bool configChanged;
    bool idleWork;
    {
        std::lock_guard lock(shared.configMutex);
        FrameInputs inputs;
        inputs.viWidth = workload.viWidth;
        inputs.viHeight = workload.viHeight;
        inputs.swapChainWidth = shared.swapChainWidth;
        inputs.swapChainHeight = shared.swapChainHeight;
        inputs.displayRefreshRate = shared.displayRefreshRate;
        // Computed and published under configMutex together, so the scale and target rate match
        // the inputs they came from.
        parameters = computeFrameParameters(shared.userConfig, shared.emulatorConfig, inputs);
        std::copy(std::begin(parameters.resolutionScale), std::end(parameters.resolutionScale),
                  std::begin(shared.resolutionScale));
        shared.targetRefreshRate = parameters.refreshRateTarget;
        // Both flags are consumed here; userConfigChanged is only cleared later, in
        // acknowledgeConfigurationChange.
        dropTargets = shared.swapChainSizeChanged || shared.renderTargetsNeedReset;
        shared.swapChainSizeChanged = false;
        shared.renderTargetsNeedReset = false;
        configChanged = shared.userConfigChanged;
        idleWork = shared.userConfig.idleWorkActive;
    }

    if (dropTargets) {
        // Targets are dropped only once every rendered display frame was shown. The wait
        // holds no lock that the present thread needs to finish the batch.
        std::unique_lock batchLock(shared.batchMutex);
        shared.batchCondition.wait(batchLock, [&] {
            const InterpolationBatch &batch = shared.batches[shared.currentBatch];
            return batch.presented >= batch.rendered || !running;
        });
        // The batch lock is released before targetsMutex is taken, so neither lock is held while
        // waiting on the other.
        batchLock.unlock();
        std::lock_guard targets(shared.targetsMutex);
        shared.interpolationTargets.clear();
    }

    if (configChanged) {
        std::lock_guard lock(idleMutex);
        // The idle thread is woken so it starts or stops its work.
        idleWorkActive = idleWork;
        idleCondition.notify_all();
    }
}

std::optional<uint32_t> WorkloadQueue::beginBatch(const Workload &workload, uint32_t displayFrames,
                                                 bool interpolating) {
    SharedQueueResources &shared = *ext.sharedResources;
    std::unique_lock lock(shared.batchMutex);
    std::optional<uint32_t> oldBatch;
    // A new present request switches to the other batch and returns the old one, whose targets
    // frames may still wait on: with currentBatch 0 the result is 0 and the current batch becomes
    // 1.
    if (workload.presentId != lastPresentId) {
        oldBatch = shared.currentBatch;
        shared.currentBatch ^= 1;
        lastPresentId = workload.presentId;
    } else if (interpolating) {
        // Another game frame for the same present request: let the present thread finish
        // showing the frames of the current batch first.
        shared.batchCondition.wait(lock, [&] {
            const InterpolationBatch &batch = shared.batches[shared.currentBatch];
            return batch.presented == 0 || batch.presented >= batch.rendered || !running;
        });
    }
    // The current batch is reset from displayFrames, and waiters are woken to see it.
    shared.batches[shared.currentBatch] = {0, 0, displayFrames, false};
    shared.batchCondition.notify_all();
    return oldBatch;
}

void WorkloadQueue::renderFrame(Workload &workload, InterpolationWeights weights,
                                const std::optional<RenderTargetKey> &viKey, RenderTarget *interpolationTarget) {
    SharedQueueResources &shared = *ext.sharedResources;
    // renderMutex is held for the whole frame, GPU wait included.
    std::lock_guard render(shared.renderMutex);
    rendererCpuTimer.start();
    FrameBlend blend{weights.a, weights.b, false};
    const FrameMatch &current = frameRecords[currentRecord];
    // The interpolation stages run only when the current record matched the previous one;
    // otherwise only the blend weights reach the renderer.
    if (current.matched) {
        // Targets are drawn at the console's aspect until they scale, so projections are
        // not widened here.
        const StageContext context{workloadSlots, current, &frameRecords[previousRecord], weights.b, weights.a, 1.0f};
        interpolateViewProjections(context);
        interpolateWorldTransforms(context);
        interpolateTiles(context);
        interpolateLookAts(context);
        blend.interpolated = true;
    }
    {
        // workerMutex keeps the idle thread off the shared command list while this frame records
        // and runs.
        std::lock_guard worker(workerMutex);
        velt::RenderCommandList &list = *ext.worker->commandList;
        list.begin();
        if (queryPool != nullptr) {
            list.resetQueryPool(queryPool.get(), 0, 2);
            list.writeTimestamp(queryPool.get(), 0);
        }
        // A failed recording is reported, but the list is still ended and executed.
        if (!framebufferRenderer.recordWorkload(ext.worker, workload, shared.renderTargets, *ext.shaderLibrary,
                                                ext.rasterShaderCache, ext.textureCache, blend)) {
            std::fprintf(stderr, "Frame %llu not drawn: %s.\n", static_cast<unsigned long long>(workload.id),
                         framebufferRenderer.failure().c_str());
        }
        // The VI-shown target is copied in the same command list, after the frame's drawing.
        if (const RenderTarget *shown = viKey ? shared.renderTargets.find(*viKey) : nullptr;
            interpolationTarget != nullptr && shown != nullptr) {
            copyPicture(*shown, *interpolationTarget);
        }
        if (queryPool != nullptr) {
            list.writeTimestamp(queryPool.get(), 1);
        }
        list.end();
        ext.worker->execute();
        // Waiting for the GPU is what makes the texture eviction and the query read below
        // possible.
        ext.worker->wait();
        // The frame has finished on the GPU: what only it could read can go.
        if (ext.textureCache != nullptr) {
            ext.textureCache->evict(workload.submissionFrame);
            ext.textureCache->frameCompleted(workload.submissionFrame);
        }
    }
    if (queryPool != nullptr) {
        queryPool->queryResults();
        const uint64_t *results = queryPool->getResults();
        // The difference is divided by 1,000,000, so 2,500,000 becomes 2.5 ms.
        rendererGpuTimer.addValue(double(results[1] - results[0]) / 1000000.0);
    }
    rendererCpuTimer.end();
    rendererCpuTimer.addToHistory();
    rendererCpuTimer.clear();
}

void WorkloadQueue::acknowledgeConfigurationChange() {
    SharedQueueResources &shared = *ext.sharedResources;
    std::lock_guard lock(shared.configMutex);
    // The change counts as applied only after a frame has been drawn with it.
    if (shared.userConfigChanged) {
        shared.userConfigApplied = true;
        shared.userConfigChanged = false;
    }
}

void WorkloadQueue::idleThreadLoop() {
    setCurrentThreadName("Lumira Idle");
    while (running) {
        {
            std::unique_lock lock(idleMutex);
            // Sleeps until idle work is switched on or a stop is requested.
            idleCondition.wait(lock, [&] { return idleWorkActive || !running; });
        }
        if (!running) {
            return;
        }
        const ShaderLibrary *library = ext.shaderLibrary;
        // try_to_lock skips the dispatch whenever a frame is using the worker, so idle work never
        // delays rendering.
        std::unique_lock worker(workerMutex, std::try_to_lock);
        if (worker.owns_lock() && library != nullptr && library->idlePipeline != nullptr) {
            velt::RenderCommandList &list = *ext.worker->commandList;
            list.begin();
            list.setPipeline(library->idlePipeline.get());
            list.setComputePipelineLayout(library->idleLayout.get());
            list.dispatch(1, 1, 1);
            list.end();
            ext.worker->execute();
            ext.worker->wait();
        }
        // unique_lock::unlock throws when the lock is not owned, hence the check.
        if (worker.owns_lock()) {
            worker.unlock();
        }
        // The 1 ms pause keeps the loop from spinning between dispatches.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace Lumira
