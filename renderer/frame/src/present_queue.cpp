/*
 * A present thread takes request indices from a ring, waits until the workload queue reaches each
 * request's workload id, then presents the request or skips it. Only the newest waiting request is
 * presented. A presented image is cleared to black, gets the VI's render target or the current
 * batch's interpolated frames, the UI, and an optional screenshot copy. State shared with the
 * workload thread sits in SharedQueueResources under separate locks: configMutex for rates and
 * settings, batchMutex and batchCondition for batch progress, and targetsMutex and renderMutex for
 * render targets. Calls run in the order start, requestStop, then join; the destructor does the
 * last two.
 */
#include "lumira/frame/present_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lumira/frame/application_window.h"
#include "lumira/frame/threads.h"
#include "lumira/frame/workload_queue.h"

namespace Lumira {

namespace {

// Stands for an unknown rate. Taking std::min with it leaves the other rate, and the final value
// is stored as 0.
constexpr uint32_t NoRefreshRateLimit = 0xFFFFFFFFu;

} // namespace

PresentQueue::~PresentQueue() {
    requestStop();
    join();
}

void PresentQueue::start(const External &external) {
    // ext is stored before the thread starts because threadLoop reads it immediately.
    ext = external;
    running = true;
    presentThread = std::thread(&PresentQueue::threadLoop, this);
}

void PresentQueue::requestStop() {
    running = false;
    // Wakes threads blocked in ring.take or waiting on presentedIds so they can see running is
    // false.
    ring.wake();
    presentedIds.wake();
}

void PresentQueue::join() {
    if (presentThread.joinable()) {
        presentThread.join();
    }
    // Clearing the list destroys unfulfilled promises, so their futures from requestScreenshot
    // report a broken promise instead of blocking.
    presentedIds.wake();
    std::lock_guard lock(screenshotMutex);
    screenshotRequests.clear();
}

// threadLoop holds presentMutex for each request it handles. Locking and releasing it here returns
// once any request in progress is finished.
void PresentQueue::waitForPresent() {
    std::lock_guard lock(presentMutex);
}

std::future<Screenshot> PresentQueue::requestScreenshot() {
    std::lock_guard lock(screenshotMutex);
    // Requests are fulfilled oldest first, one for each later presented image that gets a capture.
    screenshotRequests.emplace_back();
    return screenshotRequests.back().get_future();
}

void PresentQueue::threadLoop() {
    setCurrentThreadName("Lumira Present");
    // The semaphore is created on the present thread. A swap chain that needs a resize starts out
    // invalid, which forces a resize on the first request.
    acquireSemaphore = ext.device->createCommandSemaphore();
    bool swapChainValid = !ext.swapChain->needsResize();
    uint32_t lastSwapChainRate = NoRefreshRateLimit;
    const bool displayTiming = ext.device->getCapabilities().displayTiming;
    while (true) {
        // An empty result means stopping. The image acquired last is handed back before the thread
        // exits.
        const auto index = ring.take(running);
        if (!index) {
            releaseSwapChainImage();
            return;
        }
        // Checked before handling, so any request queued behind this one makes it a skip.
        const bool more = ring.hasWaiting();
        const PresentRequest &request = requests[*index];
        std::lock_guard presenting(presentMutex);
        resizeIfNeeded(swapChainValid, lastSwapChainRate, displayTiming);

        // Only the newest request is drawn; a hidden window draws nothing, but ids and
        // batches still advance so that the workload thread never waits on it.
        const bool skip = more || ext.swapChain->isEmpty();
        ext.workloadQueue->waitUntilId(request.workloadId);
        // Requests taken after stopping are neither presented nor counted, so presentedIds is not
        // set for them.
        if (running) {
            if (skip) {
                skipBatch();
                presentedIds.set(request.presentId);
            } else {
                present(request, swapChainValid);
            }
        }
        if (!request.repeat) {
            ring.release();
        }
    }
}

void PresentQueue::releaseSwapChainImage() {
    // The image acquired last before stopping goes back in a state the next owner of the
    // swap chain can take it in.
    uint32_t index = 0;
    // Returns without any GPU work when the swap chain is empty or no image can be acquired.
    if (ext.swapChain->isEmpty() || !ext.swapChain->acquireTexture(acquireSemaphore.get(), &index)) {
        return;
    }
    velt::RenderCommandList &list = *ext.worker->commandList;
    list.begin();
    const velt::RenderTextureBarrier barrier = {ext.swapChain->getTexture(index), velt::RenderTextureLayout::COLOR_WRITE};
    list.barriers(velt::RenderBarrierStage::NONE, nullptr, 0, &barrier, 1);
    list.end();
    const velt::RenderCommandList *lists[] = {&list};
    velt::RenderCommandSemaphore *waits[] = {acquireSemaphore.get()};
    // The submission waits on the acquire semaphore, so the layout change runs only after the
    // image is available. The thread then waits on the worker before returning.
    ext.worker->commandQueue->executeCommandLists(lists, 1, waits, 1, nullptr, 0, ext.worker->commandFence.get());
    ext.worker->wait();
}

// Resizes when the swap chain asks for it or the last acquire or present failed. The
// RenderWorkerExecution scope on the worker ends before the resize. Framebuffers are dropped so
// present() rebuilds them for the new textures, and the stored size changes only after a
// successful resize. The refresh rate is rechecked after a resize or window move. One render
// semaphore is kept per swap chain texture; the list grows but never shrinks.
void PresentQueue::resizeIfNeeded(bool &swapChainValid, uint32_t &lastSwapChainRate, bool displayTiming) {
    velt::RenderSwapChain &swapChain = *ext.swapChain;
    if (swapChain.needsResize() || !swapChainValid) {
        {
            RenderWorkerExecution flush(ext.worker);
        }
        swapChainValid = swapChain.resize();
        swapChainFramebuffers.clear();
        if (swapChainValid) {
            ext.sharedResources->storeSwapChainSize(swapChain.getWidth(), swapChain.getHeight());
        }
        updateRefreshRate(lastSwapChainRate);
    } else if (ext.window != nullptr && ext.window->detectWindowMoved()) {
        updateRefreshRate(lastSwapChainRate);
    }
    while (renderSemaphores.size() < swapChain.getTextureCount()) {
        renderSemaphores.push_back(ext.device->createCommandSemaphore());
    }

    if (displayTiming) {
        uint32_t rate = swapChain.getRefreshRate();
        // A swap chain rate of 0 counts as no limit. Only a change in value triggers an update.
        rate = rate == 0 ? NoRefreshRateLimit : rate;
        if (rate != lastSwapChainRate) {
            lastSwapChainRate = rate;
            updateRefreshRate(lastSwapChainRate);
        }
    }
}

// The displayed rate is the lower of the window and swap chain rates. For example, a 60 window and
// a 144 swap chain give 60. With no window and an unlimited swap chain, 0 is stored.
void PresentQueue::updateRefreshRate(uint32_t lastSwapChainRate) {
    uint32_t windowRate = NoRefreshRateLimit;
    if (ext.window != nullptr) {
        ext.window->detectRefreshRate();
        windowRate = ext.window->getRefreshRate();
    }
    std::lock_guard lock(ext.sharedResources->configMutex);
    const uint32_t rate = std::min(windowRate, lastSwapChainRate);
    ext.sharedResources->displayRefreshRate = rate == NoRefreshRateLimit ? 0 : rate;
}

void PresentQueue::skipBatch() {
    SharedQueueResources &shared = *ext.sharedResources;
    std::lock_guard lock(shared.batchMutex);
    InterpolationBatch &batch = shared.batches[shared.currentBatch];
    // Marks the current batch as fully shown and wakes threads waiting on batchCondition, so a
    // skipped request never leaves the workload thread waiting.
    batch.presented = batch.frames;
    shared.batchCondition.notify_all();
}

// Settings and the batch index are read once under their locks, so the whole request uses one
// snapshot. Swap chain framebuffers are built lazily, one per texture, and indexed by image index.
void PresentQueue::present(const PresentRequest &request, bool &swapChainValid) {
    SharedQueueResources &shared = *ext.sharedResources;
    uint32_t gameRate;
    uint32_t targetRate;
    ShaderLibrary::VIFilter filter;
    {
        std::lock_guard lock(shared.configMutex);
        gameRate = shared.gameRate;
        targetRate = shared.targetRefreshRate;
        filter = shared.userConfig.filtering == UserConfiguration::Filtering::Nearest ? ShaderLibrary::VIFilter::Nearest
                                                                                      : ShaderLibrary::VIFilter::Linear;
    }
    uint32_t batchIndex;
    {
        std::lock_guard lock(shared.batchMutex);
        batchIndex = shared.currentBatch;
    }

    velt::RenderSwapChain &swapChain = *ext.swapChain;
    if (swapChainFramebuffers.empty()) {
        for (uint32_t i = 0; i < swapChain.getTextureCount(); i++) {
            const velt::RenderTexture *attachments[] = {swapChain.getTexture(i)};
            velt::RenderFramebufferDesc desc;
            desc.colorAttachments = attachments;
            desc.colorAttachmentsCount = 1;
            swapChainFramebuffers.push_back(ext.device->createFramebuffer(desc));
        }
    }

    // The game's picture is shown through the render target of the framebuffer the VI
    // scans out; with no such target the image stays opaque black under the UI. When the
    // workload thread drew display frames of that target, their copies are shown in turn.
    const std::optional<RenderTargetKey> key = shownKey(request.vi);
    uint32_t frames = 1;
    if (key) {
        std::lock_guard lock(shared.targetsMutex);
        // Addresses are erased until the shown address is found, which is put back and ends the
        // walk. For example, with [A, B, C] written and key B, A leaves, B stays and C is
        // untouched. With the key absent, every written address leaves.
        for (const uint32_t address : shared.writtenColorAddresses) {
            shared.shownAddresses.erase(address);
            if (address == key->address) {
                shared.shownAddresses.insert(address);
                break;
            }
        }
        // A request for a workload whose batch was shown already (the VI changed alone)
        // shows the newest picture only, never older in-between frames after it.
        if (shared.shownAddresses.count(key->address) != 0 && request.workloadId != lastBatchWorkload) {
            std::lock_guard batchLock(shared.batchMutex);
            // frames is at least 1 even when the batch recorded none.
            frames = std::max(shared.batches[batchIndex].frames, 1u);
        }
    }
    lastBatchWorkload = request.workloadId;

    // A single frame reads the target itself, which the workload thread may draw again.
    std::unique_lock render(shared.renderMutex, std::defer_lock);
    // For a single frame, renderMutex is held from the target lookup until the image has been
    // recorded and submitted.
    RenderTarget *source = nullptr;
    if (frames == 1) {
        render.lock();
        source = key ? shared.renderTargets.find(*key) : nullptr;
    }
    for (uint32_t i = 0; i < frames; i++) {
        uint32_t presented = 0;
        if (frames >= 2) {
            // Each call waits for that interpolated frame. It may lower frames to i, which ends
            // the loop after this pass.
            source = interpolatedFrame(batchIndex, i, frames, presented);
        } else {
            std::lock_guard lock(shared.batchMutex);
            presented = shared.batches[batchIndex].frames;
        }
        // The i < frames check catches frames lowered by interpolatedFrame: no image is presented
        // then, but the batch count is still stored.
        const bool acquired = i < frames && presentImage(request, source, filter, swapChainValid);
        if (render.owns_lock()) {
            render.unlock();
        }
        if (presented != 0) {
            std::lock_guard lock(shared.batchMutex);
            shared.batches[batchIndex].presented = presented;
            shared.batchCondition.notify_all();
        }
        // The present id is published after the first image, so waiters do not wait for the rest
        // of the batch.
        if (i == 0) {
            presentedIds.set(request.presentId);
        }
        if (!acquired) {
            continue;
        }
        // Presents are held back to the target rate only while the game runs slower than it.
        if (lastPresentTime != 0 && targetRate != 0 && gameRate < targetRate) {
            // At a target of 60, for example, the next present is held back until 16,666,666 ns
            // after the last one.
            preciseSleepUntil({lastPresentTime + 1000000000ull / targetRate});
        }
        if (ext.presentWaitEnabled) {
            swapChain.wait();
        }
        lastPresentTime = Timestamp::current().nanoseconds;
        // Waits for the render semaphore that presentImage's submission signals for this image.
        velt::RenderCommandSemaphore *waits[] = {renderSemaphores[presentedImage].get()};
        swapChainValid = swapChain.present(presentedImage, waits, 1);
        presentTimer.log();
    }
}

// Waits on batchCondition until the workload thread has rendered frame index. Stopping, or a batch
// stopped exactly at index, ends the batch early. presented then covers every frame, and frames
// drops to index. Otherwise presented is one past the batch's count. The target comes from
// interpolationTargets, and an index beyond its size yields null, which presents a black image.
RenderTarget *PresentQueue::interpolatedFrame(uint32_t batchIndex, uint32_t index, uint32_t &frames,
                                              uint32_t &presented) {
    SharedQueueResources &shared = *ext.sharedResources;
    std::unique_lock lock(shared.batchMutex);
    InterpolationBatch &batch = shared.batches[batchIndex];
    while (batch.rendered <= index) {
        if ((batch.rendered == index && batch.stopped) || !running) {
            // The workload thread abandoned the rest of the batch: it counts as shown.
            frames = index; // neither this frame nor any after it
            presented = batch.frames;
            return nullptr;
        }
        shared.batchCondition.wait(lock);
    }
    presented = batch.presented + 1;
    lock.unlock();
    std::lock_guard targets(shared.targetsMutex);
    return index < shared.interpolationTargets.size() ? shared.interpolationTargets[index].get() : nullptr;
}

bool PresentQueue::presentImage(const PresentRequest &request, RenderTarget *source, ShaderLibrary::VIFilter filter,
                                bool &swapChainValid) {
    velt::RenderSwapChain &swapChain = *ext.swapChain;
    if (!swapChainValid) {
        return false;
    }
    uint32_t imageIndex = 0;
    // A failed acquire marks the swap chain invalid, so the next request resizes it first.
    swapChainValid = swapChain.acquireTexture(acquireSemaphore.get(), &imageIndex);
    if (!swapChainValid) {
        return false;
    }
    presentedImage = imageIndex;
    // An empty target is treated like no target, which leaves a cleared black image.
    if (source != nullptr && source->isEmpty()) {
        source = nullptr;
    }
    std::unique_ptr<velt::RenderBuffer> readback;
    velt::RenderTexture *image = swapChain.getTexture(imageIndex);
    velt::RenderFramebuffer *framebuffer = swapChainFramebuffers[imageIndex].get();
    velt::RenderCommandList &list = *ext.worker->commandList;
    list.begin();
    velt::RenderTextureBarrier barrier = {image, velt::RenderTextureLayout::COLOR_WRITE};
    const velt::RenderTextureBarrier barriers[] = {
        barrier, {source != nullptr ? source->texture.get() : nullptr, velt::RenderTextureLayout::SHADER_READ}};
    // The source barrier is counted only when a source exists; with none, just the swap chain
    // image barrier is recorded.
    list.barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, source != nullptr ? 2 : 1);
    list.setFramebuffer(framebuffer);
    list.clearColor(0, velt::RenderColor{0.0f, 0.0f, 0.0f, 1.0f});
    if (source != nullptr) {
        VIRenderer::RenderParams params;
        params.device = ext.device;
        params.commandList = &list;
        params.texture = source->texture.get();
        params.windowWidth = swapChain.getWidth();
        params.windowHeight = swapChain.getHeight();
        params.shaderLibrary = ext.shaderLibrary;
        params.textureResolution[0] = source->width;
        params.textureResolution[1] = source->height;
        params.filtering = filter;
        params.vi = request.vi;
        if (!viRenderer.render(params)) {
            std::fprintf(stderr, "Unable to create the video output's descriptor set.\n");
        }
    }
    if (ext.uiHooks != nullptr && ext.uiHooks->draw) {
        ext.uiHooks->draw(&list, framebuffer);
    }
    // May add a copy into readback; the barrier below moves the image from whatever layout it has
    // to PRESENT.
    captureScreenshot(list, image, readback);
    barrier.layout = velt::RenderTextureLayout::PRESENT;
    list.barriers(velt::RenderBarrierStage::NONE, nullptr, 0, &barrier, 1);
    list.end();
    const velt::RenderCommandList *lists[] = {&list};
    velt::RenderCommandSemaphore *waits[] = {acquireSemaphore.get()};
    velt::RenderCommandSemaphore *signals[] = {renderSemaphores[imageIndex].get()};
    ext.worker->commandQueue->executeCommandLists(lists, 1, waits, 1, signals, 1, ext.worker->commandFence.get());
    // Waiting on the worker here lets the readback be read right away. It also means the worker's
    // command list is free again before the next image.
    ext.worker->wait();
    if (readback != nullptr) {
        deliverScreenshot(*readback);
    }
    return true;
}

std::optional<RenderTargetKey> PresentQueue::shownKey(const VI &vi) const {
    // No key when there is no shader library, the VI is not visible, or the pixel size is below 2;
    // the image then stays black.
    if (ext.shaderLibrary == nullptr || !vi.visible() || vi.pixelSize() < 2) {
        return std::nullopt;
    }
    return RenderTargetKey{vi.framebufferAddress(), vi.width, vi.pixelSize()};
}

// Does nothing when no request is waiting. The buffer size is computed in 64 bits: 1920x1080 needs
// 8,294,400 bytes. If the buffer cannot be created, no copy is recorded and the request waits for
// a later image. The copy is laid out as B8G8R8A8 with a row pitch of width.
void PresentQueue::captureScreenshot(velt::RenderCommandList &list, velt::RenderTexture *texture,
                                     std::unique_ptr<velt::RenderBuffer> &readback) {
    {
        std::lock_guard lock(screenshotMutex);
        if (screenshotRequests.empty()) {
            return;
        }
    }
    const uint32_t width = ext.swapChain->getWidth();
    const uint32_t height = ext.swapChain->getHeight();
    readback = ext.device->createBuffer(velt::RenderBufferDesc::ReadbackBuffer(uint64_t(width) * height * 4));
    if (readback == nullptr) {
        return;
    }
    const velt::RenderTextureBarrier barrier = {texture, velt::RenderTextureLayout::COPY_SOURCE};
    list.barriers(velt::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
    list.copyTextureRegion(velt::RenderTextureCopyLocation::PlacedFootprint(readback.get(),
                                                                            velt::RenderFormat::B8G8R8A8_UNORM, width,
                                                                            height, 1, width),
                           velt::RenderTextureCopyLocation::Subresource(texture));
}

// Copies width*height*4 bytes and fulfills only the oldest request. If join cleared the list
// meanwhile, the picture is dropped.
void PresentQueue::deliverScreenshot(velt::RenderBuffer &readback) {
    Screenshot shot{ext.swapChain->getWidth(), ext.swapChain->getHeight(), {}};
    shot.pixels.resize(size_t(shot.width) * shot.height * 4);
    std::memcpy(shot.pixels.data(), readback.map(), shot.pixels.size());
    readback.unmap();
    std::lock_guard lock(screenshotMutex);
    if (!screenshotRequests.empty()) {
        screenshotRequests.front().set_value(std::move(shot));
        screenshotRequests.erase(screenshotRequests.begin());
    }
}

} // namespace Lumira
