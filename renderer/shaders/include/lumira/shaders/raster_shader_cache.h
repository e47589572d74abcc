// Serves every raster draw without waiting for a compile: the uber pipelines draw any
// rasteriser state at once, and compiler threads build a specialised pipeline per distinct
// key (the five rasteriser words) on request, which replaces the uber one for that key as
// soon as it exists. The State submits keys on the graphics thread; the workload thread
// looks them up. Lookups stay valid until destroyAll or destruction, which run only while
// no workload is recorded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lumira/shaders/raster_shader_uber.h"
#include "lumira/shaders/raster_specialisers.h"

namespace Lumira {

// The key of a specialised shader: the same five words, in the same order, as RenderParams.
using ShaderDescription = RenderParams;
// XXH3 of the key's 20 bytes; keys are told apart by this alone.
uint64_t shaderDescriptionHash(const ShaderDescription &description);

// The pipeline state a key asks for, beside its programs.
RasterPipelineDesc specializedPipelineDesc(const ShaderDescription &description, const RasterShaderUber &uber);

struct RasterShader {
    ShaderDescription description;
    // Null when the device could not make it.
    std::unique_ptr<velt::RenderPipeline> pipeline;
};

class RasterShaderCache {
public:
    // Host threads to split between specialised builds and the uber pipelines.
    static uint32_t compilerThreadCount(uint32_t hardwareThreads);
    static uint32_t uberThreadCount(uint32_t hardwareThreads);

    RasterShaderCache(uint32_t threadCount, uint32_t uberThreadBudget);
    ~RasterShaderCache();
    RasterShaderCache(const RasterShaderCache &) = delete;
    RasterShaderCache &operator=(const RasterShaderCache &) = delete;

    // Makes new uber pipelines for the device and multisampling; the old ones go once the
    // new ones exist; parses the programs the specialised pipelines are written from. Call
    // with no request being built (after waitForIdle).
    void setupUberShader(velt::RenderDevice *device, const velt::RenderMultisampling &multisampling, bool usesHDR);
    RasterShaderUber *getUberShader() const { return uberShader.get(); }

    // Queues a build of the key unless it was asked for before; never blocks on a build.
    void submit(const ShaderDescription &description);
    // The finished shader of the key, or null.
    const RasterShader *getSpecialized(const ShaderDescription &description) const;
    uint32_t specializedShaderCount() const;
    // Drops queued requests and returns once no thread is building.
    void waitForIdle();
    // Returns once every queued request is built.
    void waitForBuilds();
    // Forgets every specialised shader and every submitted key.
    void destroyAll();

private:
    void threadLoop();

    std::unique_ptr<RasterShaderUber> uberShader;
    uint32_t uberThreadBudget;
    // Read by the compiler threads without a lock: parsed only in setupUberShader.
    RasterSpecialisers specialisers;

    std::mutex submittedMutex;
    std::unordered_set<uint64_t> submitted;

    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<ShaderDescription> queue;
    int32_t busyThreads = 0;
    bool running = true;

    mutable std::mutex shaderMapMutex;
    std::unordered_map<uint64_t, std::unique_ptr<RasterShader>> shaderMap;

    std::vector<std::thread> threads;
};

} // namespace Lumira
