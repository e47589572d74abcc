/*
 * Reads, decodes and uploads replacement images on worker threads, each owning a queue, command
 * list, fence and reusable byte buffer. A request goes onto streamQueue under streamMutex. A
 * thread takes the newest, reads the file, decodes it, records the upload into its own list, runs
 * it and waits on its fence. The finished texture then goes onto results under resultMutex.
 * threadsActive counts the threads not waiting for work; waitForAll combines it with the queue
 * size. The load statistics share streamMutex with the queue.
 */
#include "lumira/texcache/stream_workers.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "platform/platform.h"

namespace Lumira {

std::optional<velt::RenderFormat> renderFormatOfDxgi(uint32_t dxgiFormat) {
    using F = velt::RenderFormat;
    // Any format not listed yields nothing, which makes uploadReplacementImage return null.
    switch (DxgiFormat(dxgiFormat)) {
    case DxgiFormat::R16G16B16A16Float: return F::R16G16B16A16_FLOAT;
    case DxgiFormat::R8G8B8A8Unorm: return F::R8G8B8A8_UNORM;
    case DxgiFormat::R8G8Unorm: return F::R8G8_UNORM;
    case DxgiFormat::R8Unorm: return F::R8_UNORM;
    case DxgiFormat::BC1Unorm: return F::BC1_UNORM;
    case DxgiFormat::BC1UnormSrgb: return F::BC1_UNORM_SRGB;
    case DxgiFormat::BC2Unorm: return F::BC2_UNORM;
    case DxgiFormat::BC2UnormSrgb: return F::BC2_UNORM_SRGB;
    case DxgiFormat::BC3Unorm: return F::BC3_UNORM;
    case DxgiFormat::BC3UnormSrgb: return F::BC3_UNORM_SRGB;
    case DxgiFormat::BC4Unorm: return F::BC4_UNORM;
    case DxgiFormat::BC4Snorm: return F::BC4_SNORM;
    case DxgiFormat::BC5Unorm: return F::BC5_UNORM;
    case DxgiFormat::BC5Snorm: return F::BC5_SNORM;
    case DxgiFormat::B8G8R8A8Unorm: return F::B8G8R8A8_UNORM;
    case DxgiFormat::BC6HUf16: return F::BC6H_UF16;
    case DxgiFormat::BC6HSf16: return F::BC6H_SF16;
    case DxgiFormat::BC7Unorm: return F::BC7_UNORM;
    case DxgiFormat::BC7UnormSrgb: return F::BC7_UNORM_SRGB;
    default: return std::nullopt;
    }
}

std::unique_ptr<Texture> uploadReplacementImage(velt::RenderDevice &device, velt::RenderCommandList &list,
                                                const ReplacementImage &image,
                                                std::unique_ptr<velt::RenderBuffer> &uploadBuffer) {
    const std::optional<velt::RenderFormat> format = renderFormatOfDxgi(image.format);
    const DxgiFormatInfo info = dxgiFormatInfo(image.format);
    // The image is rejected for an unmapped format, a zero block size, no mips or no data.
    if (!format || info.blockSize == 0 || image.mips.empty() || image.data.empty()) {
        return nullptr;
    }
    // Rounds up to a whole block: with block size 4, a width of 10 gives (10 + 3) / 4 * 4 = 12;
    // with block size 1 the size is unchanged.
    const auto roundUp = [&](uint32_t size) { return (size + info.blockSize - 1) / info.blockSize * info.blockSize; };
    auto texture = std::make_unique<Texture>();
    texture->width = roundUp(image.width);
    texture->height = roundUp(image.height);
    texture->mipLevels = uint32_t(image.mips.size());
    texture->format = *format;
    // The pool is charged with the size of the file's image data, not a size computed from the
    // dimensions.
    texture->memorySize = image.data.size();
    texture->texture = device.createTexture(
        velt::RenderTextureDesc::Texture2D(texture->width, texture->height, texture->mipLevels, *format));
    // The buffer goes back through uploadBuffer so it outlives the recorded copies; all mips share
    // it at their own offsets.
    uploadBuffer = device.createBuffer(velt::RenderBufferDesc::UploadBuffer(image.data.size()));
    // On failure the caller may still hold the new upload buffer.
    if (texture->texture == nullptr || uploadBuffer == nullptr) {
        return nullptr;
    }
    std::memcpy(uploadBuffer->map(), image.data.data(), image.data.size());
    uploadBuffer->unmap();

    // Only the move to copy destination is recorded here; any later layout change is left to the
    // caller.
    const velt::RenderTextureBarrier barrier = {texture->texture.get(), velt::RenderTextureLayout::COPY_DEST};
    list.barriers(velt::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
    for (uint32_t mip = 0; mip < image.mips.size(); mip++) {
        const ReplacementMip &m = image.mips[mip];
        // Mip sizes halve from the rounded base size, never below 1: width 12 at mip 2 gives 3.
        const uint32_t width = std::max(1u, texture->width >> mip);
        const uint32_t height = std::max(1u, texture->height >> mip);
        // Converts the row pitch from bytes to texels: with 16 bytes per block and block size 4, a
        // pitch of 64 is 4 blocks, 16 texels.
        const uint32_t rowTexels = m.rowPitch / info.bytesPerBlock * info.blockSize;
        list.copyTextureRegion(velt::RenderTextureCopyLocation::Subresource(texture->texture.get(), mip),
                               velt::RenderTextureCopyLocation::PlacedFootprint(uploadBuffer.get(), *format, width,
                                                                                height, 1, rowTexels, m.offset));
    }
    return texture;
}

StreamWorkers::StreamWorkers(velt::RenderDevice *device, uint32_t threadCount) : device(device) {
    for (uint32_t i = 0; i < threadCount; i++) {
        auto worker = std::make_unique<Worker>();
        // A copy queue is preferred; a direct queue is used when the device returns none.
        worker->queue = device->createCommandQueue(velt::RenderCommandListType::COPY);
        if (worker->queue == nullptr) {
            worker->queue = device->createCommandQueue(velt::RenderCommandListType::DIRECT);
        }
        worker->list = worker->queue->createCommandList();
        worker->fence = device->createCommandFence();
        workers.push_back(std::move(worker));
    }
    // Threads start once every worker exists; each counts as active until it first waits.
    threadsActive = threadCount;
    for (auto &worker : workers) {
        Worker &w = *worker;
        // Each Worker lives behind a unique_ptr, so the reference the thread keeps stays valid.
        w.thread = std::thread([this, &w] { run(w); });
    }
}

// running is set under the lock so no thread misses the wake-up. A thread finishes the request it
// is serving and then returns even if requests are still queued.
StreamWorkers::~StreamWorkers() {
    {
        std::lock_guard lock(streamMutex);
        running = false;
    }
    streamCondition.notify_all();
    for (auto &worker : workers) {
        worker->thread.join();
    }
}

void StreamWorkers::request(StreamRequest request) {
    {
        std::lock_guard lock(streamMutex);
        streamQueue.push_back(std::move(request));
    }
    streamCondition.notify_one();
}

void StreamWorkers::request(std::vector<StreamRequest> requests) {
    if (requests.empty()) {
        return;
    }
    {
        std::lock_guard lock(streamMutex);
        for (StreamRequest &request : requests) {
            streamQueue.push_back(std::move(request));
        }
    }
    streamCondition.notify_all();
}

// Requests already taken still finish and still produce results. The notify lets waitForAll check
// again at once.
void StreamWorkers::clearQueue() {
    {
        std::lock_guard lock(streamMutex);
        streamQueue.clear();
    }
    idleCondition.notify_all();
}

std::vector<StreamResult> StreamWorkers::takeResults() {
    std::lock_guard lock(resultMutex);
    // Hands over every result gathered so far and leaves an empty vector for the threads.
    return std::exchange(results, {});
}

void StreamWorkers::waitForAll(const std::function<void(size_t remaining)> &progress) {
    std::unique_lock lock(streamMutex);
    // Starting from SIZE_MAX makes the first count always reported: 3 queued and 1 active reports
    // 4.
    size_t reported = SIZE_MAX;
    while (true) {
        const size_t remaining = streamQueue.size() + threadsActive;
        if (progress && remaining != reported) {
            reported = remaining;
            // The callback runs without the lock so the stream threads can keep taking requests.
            // The loop then counts again before it waits.
            lock.unlock();
            progress(remaining);
            lock.lock();
            continue;
        }
        if (streamQueue.empty() && threadsActive == 0) {
            return;
        }
        // Woken when a thread goes back to waiting and by clearQueue.
        idleCondition.wait(lock);
    }
}

// serve updates the statistics under streamMutex, so reads take it too.
uint64_t StreamWorkers::loadCount() {
    std::lock_guard lock(streamMutex);
    return loads;
}

uint64_t StreamWorkers::loadTimeMicroseconds() {
    std::lock_guard lock(streamMutex);
    return loadMicroseconds;
}

void StreamWorkers::resetStatistics() {
    std::lock_guard lock(streamMutex);
    loads = 0;
    loadMicroseconds = 0;
}

void StreamWorkers::run(Worker &worker) {
    platform::set_current_thread_name("Lumira Stream");
    while (true) {
        StreamRequest request;
        {
            std::unique_lock lock(streamMutex);
            // The first pass balances the constructor's count. Each later pass marks the end of a
            // request and wakes waitForAll.
            threadsActive--;
            idleCondition.notify_all();
            streamCondition.wait(lock, [&] { return !running || !streamQueue.empty(); });
            // Shutdown wins over queued work.
            if (!running) {
                return;
            }
            threadsActive++;
            // Taking the back serves the newest request first.
            request = std::move(streamQueue.back());
            streamQueue.pop_back();
        }
        // Served outside the lock so the other threads can take requests meanwhile.
        serve(worker, request);
    }
}

void StreamWorkers::serve(Worker &worker, const StreamRequest &request) {
    // Such requests are skipped without being counted in the statistics.
    if (request.fileSystem == nullptr || request.relativePath.empty()) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const uint64_t size = request.fileSystem->getSize(request.relativePath);
    bool read = false;
    // A zero size is treated as a failed read but still counted; bytes keeps its capacity across
    // requests.
    if (size != 0) {
        worker.bytes.resize(size);
        read = request.fileSystem->load(request.relativePath, worker.bytes.data(), size);
    }
    // The time covers only getSize and load, not decoding or upload.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard lock(streamMutex);
        loads++;
        loadMicroseconds += uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    }
    // A failed read, decode or upload produces no result, so the requester hears nothing for that
    // file.
    if (!read) {
        return;
    }
    const std::optional<ReplacementImage> image = decodeReplacementImage(worker.bytes);
    if (!image) {
        return;
    }
    worker.list->begin();
    std::unique_ptr<Texture> texture = uploadReplacementImage(*device, *worker.list, *image, worker.uploadBuffer);
    worker.list->end();
    if (texture == nullptr) {
        return;
    }
    // Blocking on the fence means the texture is fully uploaded before it is published, and the
    // upload buffer is only replaced by the next request after the GPU is done with it.
    worker.queue->executeCommandList(worker.list.get(), worker.fence.get());
    worker.queue->waitForCommandFence(worker.fence.get());
    {
        std::lock_guard lock(resultMutex);
        results.push_back({std::move(texture), request.fileSystemIndex, request.relativePath, request.preload});
    }
}

} // namespace Lumira
