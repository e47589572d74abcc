// Stream threads: replacement images are read from their pack's file system, decoded and
// uploaded on threads of their own, each with its own command list and fence, so neither the
// renderer's threads nor the upload thread wait for the disk. The newest request is served
// first. Results wait in a queue until the cache takes them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lumira/texcache/texture_map.h"
#include "lumira/textures/file_system.h"
#include "lumira/textures/replacement_image.h"
#include "velt/render_interface.h"

namespace Lumira {

struct StreamRequest {
    std::shared_ptr<const FileSystem> fileSystem;
    uint32_t fileSystemIndex = 0;
    std::string relativePath;
    bool preload = false;
};

struct StreamResult {
    std::unique_ptr<Texture> texture;
    uint32_t fileSystemIndex = 0;
    std::string relativePath;
    bool preload = false;
};

// The RHI format of a DXGI format a replacement may use; nothing for the others.
std::optional<velt::RenderFormat> renderFormatOfDxgi(uint32_t dxgiFormat);

// Creates the texture of a decoded image and records its upload (a barrier to copy
// destination and one copy per mip) into list, from a buffer left in uploadBuffer.
std::unique_ptr<Texture> uploadReplacementImage(velt::RenderDevice &device, velt::RenderCommandList &list,
                                                const ReplacementImage &image,
                                                std::unique_ptr<velt::RenderBuffer> &uploadBuffer);

class StreamWorkers {
public:
    StreamWorkers(velt::RenderDevice *device, uint32_t threadCount);
    ~StreamWorkers();

    void request(StreamRequest request);
    void request(std::vector<StreamRequest> requests);
    std::vector<StreamResult> takeResults();
    // Drops the requests no thread has taken yet.
    void clearQueue();
    // Blocks until the queue is empty and no thread is working on a request; progress, when
    // given, hears the number of requests left each time one is served.
    void waitForAll(const std::function<void(size_t remaining)> &progress = {});
    uint64_t loadCount();
    uint64_t loadTimeMicroseconds();
    void resetStatistics();

private:
    struct Worker {
        std::unique_ptr<velt::RenderCommandQueue> queue;
        std::unique_ptr<velt::RenderCommandList> list;
        std::unique_ptr<velt::RenderCommandFence> fence;
        std::unique_ptr<velt::RenderBuffer> uploadBuffer;
        std::vector<uint8_t> bytes;
        std::thread thread;
    };

    void run(Worker &worker);
    void serve(Worker &worker, const StreamRequest &request);

    velt::RenderDevice *device;
    std::mutex streamMutex;
    // Wakes waiters for idleness after every served request.
    std::condition_variable streamCondition;
    std::condition_variable idleCondition;
    std::vector<StreamRequest> streamQueue;
    uint32_t threadsActive = 0;
    bool running = true;
    uint64_t loads = 0;
    uint64_t loadMicroseconds = 0;
    std::mutex resultMutex;
    std::vector<StreamResult> results;
    std::vector<std::unique_ptr<Worker>> workers;
};

} // namespace Lumira
