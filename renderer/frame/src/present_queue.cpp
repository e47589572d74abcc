#include "lumira/frame/present_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lumira/frame/application_window.h"
#include "lumira/frame/threads.h"
#include "lumira/frame/workload_queue.h"

namespace Lumira {

namespace {

constexpr uint32_t NoRefreshRateLimit = 0xFFFFFFFFu;

} // namespace

PresentQueue::~PresentQueue() {
    requestStop();
    join();
}

void PresentQueue::start(const External &external) {
    ext = external;
    running = true;
    presentThread = std::thread(&PresentQueue::threadLoop, this);
}

void PresentQueue::requestStop() {
    running = false;
    ring.wake();
    presentedIds.wake();
}

void PresentQueue::join() {
    if (presentThread.joinable()) {
        presentThread.join();
    }
    presentedIds.wake();
    std::lock_guard lock(screenshotMutex);
    screenshotRequests.clear();
}

void PresentQueue::waitForPresent() {
    std::lock_guard lock(presentMutex);
}

std::future<Screenshot> PresentQueue::requestScreenshot() {
    std::lock_guard lock(screenshotMutex);
    screenshotRequests.emplace_back();
    return screenshotRequests.back().get_future();
}

void PresentQueue::threadLoop() {
    setCurrentThreadName("Lumira Present");
    acquireSemaphore = ext.device->createCommandSemaphore();
    bool swapChainValid = !ext.swapChain->needsResize();
    uint32_t lastSwapChainRate = NoRefreshRateLimit;
    const bool displayTiming = ext.device->getCapabilities().displayTiming;
    while (true) {
        const auto index = ring.take(running);
        if (!index) {
            releaseSwapChainImage();
            return;
        }
        const bool more = ring.hasWaiting();
        const PresentRequest &request = requests[*index];
        std::lock_guard presenting(presentMutex);
        resizeIfNeeded(swapChainValid, lastSwapChainRate, displayTiming);

        // Only the newest request is drawn; a hidden window draws nothing, but ids and
        // batches still advance so that the workload thread never waits on it.
        const bool skip = more || ext.swapChain->isEmpty();
        ext.workloadQueue->waitUntilId(request.workloadId);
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
    ext.worker->commandQueue->executeCommandLists(lists, 1, waits, 1, nullptr, 0, ext.worker->commandFence.get());
    ext.worker->wait();
}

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
        rate = rate == 0 ? NoRefreshRateLimit : rate;
        if (rate != lastSwapChainRate) {
            lastSwapChainRate = rate;
            updateRefreshRate(lastSwapChainRate);
        }
    }
}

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
    batch.presented = batch.frames;
    shared.batchCondition.notify_all();
}

void PresentQueue::present(const PresentRequest &request, bool &swapChainValid) {
    SharedQueueResources &shared = *ext.sharedResources;
    uint32_t gameRate;
    uint32_t targetRate;
    {
        std::lock_guard lock(shared.configMutex);
        gameRate = shared.gameRate;
        targetRate = shared.targetRefreshRate;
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

    ShaderLibrary::VIFilter filter;
    {
        std::lock_guard lock(shared.configMutex);
        filter = shared.userConfig.filtering == UserConfiguration::Filtering::Nearest ? ShaderLibrary::VIFilter::Nearest
                                                                                      : ShaderLibrary::VIFilter::Linear;
    }

    // The game's picture is shown through the render target of the framebuffer the VI
    // scans out; with no such target the image stays opaque black under the UI.
    std::unique_lock render(shared.renderMutex);
    RenderTarget *target = shownTarget(request.vi);
    uint32_t imageIndex = 0;
    bool acquired = false;
    std::unique_ptr<velt::RenderBuffer> readback;
    if (swapChainValid) {
        acquired = swapChain.acquireTexture(acquireSemaphore.get(), &imageIndex);
        swapChainValid = acquired;
    }
    if (acquired) {
        velt::RenderTexture *image = swapChain.getTexture(imageIndex);
        velt::RenderFramebuffer *framebuffer = swapChainFramebuffers[imageIndex].get();
        velt::RenderCommandList &list = *ext.worker->commandList;
        list.begin();
        velt::RenderTextureBarrier barrier = {image, velt::RenderTextureLayout::COLOR_WRITE};
        const velt::RenderTextureBarrier barriers[] = {
            barrier, {target != nullptr ? target->texture.get() : nullptr, velt::RenderTextureLayout::SHADER_READ}};
        list.barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, target != nullptr ? 2 : 1);
        list.setFramebuffer(framebuffer);
        list.clearColor(0, velt::RenderColor{0.0f, 0.0f, 0.0f, 1.0f});
        if (target != nullptr) {
            VIRenderer::RenderParams params;
            params.device = ext.device;
            params.commandList = &list;
            params.texture = target->texture.get();
            params.windowWidth = swapChain.getWidth();
            params.windowHeight = swapChain.getHeight();
            params.shaderLibrary = ext.shaderLibrary;
            params.textureResolution[0] = target->width;
            params.textureResolution[1] = target->height;
            params.filtering = filter;
            params.vi = request.vi;
            if (!viRenderer.render(params)) {
                std::fprintf(stderr, "Unable to create the video output's descriptor set.\n");
            }
        }
        if (ext.uiHooks != nullptr && ext.uiHooks->draw) {
            ext.uiHooks->draw(&list, framebuffer);
        }
        captureScreenshot(list, image, readback);
        barrier.layout = velt::RenderTextureLayout::PRESENT;
        list.barriers(velt::RenderBarrierStage::NONE, nullptr, 0, &barrier, 1);
        list.end();
        const velt::RenderCommandList *lists[] = {&list};
        velt::RenderCommandSemaphore *waits[] = {acquireSemaphore.get()};
        velt::RenderCommandSemaphore *signals[] = {renderSemaphores[imageIndex].get()};
        ext.worker->commandQueue->executeCommandLists(lists, 1, waits, 1, signals, 1, ext.worker->commandFence.get());
        ext.worker->wait();
    }
    render.unlock();

    {
        std::lock_guard lock(shared.batchMutex);
        InterpolationBatch &batch = shared.batches[shared.currentBatch];
        if (batch.frames != 0) {
            batch.presented = batch.frames;
            shared.batchCondition.notify_all();
        }
    }
    presentedIds.set(request.presentId);

    if (!acquired) {
        return;
    }
    if (readback != nullptr) {
        Screenshot shot{swapChain.getWidth(), swapChain.getHeight(), {}};
        shot.pixels.resize(size_t(shot.width) * shot.height * 4);
        std::memcpy(shot.pixels.data(), readback->map(), shot.pixels.size());
        readback->unmap();
        std::lock_guard lock(screenshotMutex);
        for (std::promise<Screenshot> &promise : screenshotRequests) {
            promise.set_value(shot);
        }
        screenshotRequests.clear();
    }

    // Presents are held back to the target rate only while the game runs slower than it.
    if (lastPresentTime != 0 && targetRate != 0 && gameRate < targetRate) {
        preciseSleepUntil({lastPresentTime + 1000000000ull / targetRate});
    }
    if (ext.presentWaitEnabled) {
        swapChain.wait();
    }
    lastPresentTime = Timestamp::current().nanoseconds;
    velt::RenderCommandSemaphore *waits[] = {renderSemaphores[imageIndex].get()};
    swapChainValid = swapChain.present(imageIndex, waits, 1);
    presentTimer.log();
}

RenderTarget *PresentQueue::shownTarget(const VI &vi) {
    if (ext.shaderLibrary == nullptr || !vi.visible() || vi.pixelSize() < 2) {
        return nullptr;
    }
    RenderTarget *target =
        ext.sharedResources->renderTargets.find({vi.framebufferAddress(), vi.width, vi.pixelSize()});
    return target != nullptr && !target->isEmpty() ? target : nullptr;
}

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

} // namespace Lumira
