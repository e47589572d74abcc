/*
 * Builds specialised raster pipelines on background threads and keeps them keyed by a hash of the
 * shader description. submit deduplicates descriptions by hash and queues new ones. Worker threads
 * pop the queue, derive a RasterPipelineDesc from the current uber shader, build it through the
 * specialisers and store the result in shaderMap, where getSpecialized finds it. setupUberShader
 * must run before a worker builds anything, since workers dereference uberShader. busyThreads,
 * guarded by queueMutex and signalled on queueChanged, lets waitForIdle and waitForBuilds block
 * until the workers are done.
 */
#include "lumira/shaders/raster_shader_cache.h"

#include <xxhash.h>

#include "platform/platform.h"

namespace Lumira {

namespace {

// Blender fields of the other modes' low word.
uint32_t blenderField(uint32_t omL, uint32_t shift) {
    return (omL >> shift) & 3;
}

constexpr uint32_t BlendMemory = 1;

// Whether one cycle's blend reads the target colour when forced to blend.
bool forcedCycleReadsMemory(uint32_t omL, uint32_t cycleShift) {
    // Reads four 2-bit fields at bits 28, 24, 20 and 16 when cycleShift is 0, or at bits 30, 26,
    // 22 and 18 when it is 2; e.g. with cycleShift 0, bits 28–29 equal to 1 and bits 24–25 equal
    // to 0 give true.
    const uint32_t p = blenderField(omL, 28 + cycleShift);
    const uint32_t a = blenderField(omL, 24 + cycleShift);
    const uint32_t m = blenderField(omL, 20 + cycleShift);
    const uint32_t b = blenderField(omL, 16 + cycleShift);
    return (p == BlendMemory && a != 3) || (m == BlendMemory && b != 3);
}

bool readsMemory(const ShaderDescription &d) {
    // cycle is bits 20–21 of omH and force is bit 14 of omL; cycle values 2 and 3 never report a
    // read.
    const uint32_t cycle = (d.omH >> 20) & 3;
    const bool force = (d.omL >> 14) & 1;
    if (cycle == 1) {
        // For cycle 1 both field groups are checked: the shift-0 group in full only when forced,
        // otherwise just the field at bit 28, while the shift-2 group is always checked as if
        // forced.
        const bool second = force ? forcedCycleReadsMemory(d.omL, 0) : blenderField(d.omL, 28) == BlendMemory;
        return second || forcedCycleReadsMemory(d.omL, 2);
    }
    if (cycle == 0) {
        return force ? forcedCycleReadsMemory(d.omL, 2) : blenderField(d.omL, 30) == BlendMemory;
    }
    return false;
}

} // namespace

uint64_t shaderDescriptionHash(const ShaderDescription &description) {
    // Hashes the raw bytes of the whole struct, so submit, getSpecialized and the workers all key
    // on the same value.
    return XXH3_64bits(&description, sizeof(description));
}

RasterPipelineDesc specializedPipelineDesc(const ShaderDescription &d, const RasterShaderUber &uber) {
    RasterPipelineDesc desc = uber.baseDescription();
    const uint32_t cycle = (d.omH >> 20) & 3;
    // Cycle value 2 turns off blending, culling, depth test and depth write, but leaves
    // alphaAccumulate, depth clip and HDR as described.
    const bool copy = cycle == 2;
    desc.alphaBlend = !copy && readsMemory(d);
    desc.culling = !copy && (d.flags & RenderFlag::Culls) != 0;
    // The depth test needs bit 4 of omL set and bits 10–11 not both set; e.g. omL = 0x10 tests
    // depth, omL = 0xC10 does not.
    desc.depthTest = !copy && ((d.omL >> 4) & 1) != 0 && ((d.omL >> 10) & 3) != 3;
    desc.depthWrite = !copy && ((d.omL >> 5) & 1) != 0;
    desc.disableDepthClip = (d.flags & RenderFlag::NoDepthClip) != 0;
    desc.alphaAccumulate = ((d.omL >> 8) & 1) != 0;
    desc.usesHDR = (d.flags & RenderFlag::HighPrecision) != 0;
    const auto constant = [&](RasterConstant id, uint32_t value) {
        desc.specConstants.push_back({uint32_t(id), value});
    };
    // Appended after the base TextureArraySize constant, so the desc carries seven constants, the
    // last setting Specialized to 1.
    constant(RasterConstant::OmL, d.omL);
    constant(RasterConstant::OmH, d.omH);
    constant(RasterConstant::CcL, d.ccL);
    constant(RasterConstant::CcH, d.ccH);
    constant(RasterConstant::Flags, d.flags);
    constant(RasterConstant::Specialized, 1);
    return desc;
}

uint32_t RasterShaderCache::compilerThreadCount(uint32_t hardwareThreads) {
    // Half the hardware threads, at least one: 8 gives 4, while 1 or 0 gives 1.
    return hardwareThreads < 2 ? 1 : hardwareThreads / 2;
}

uint32_t RasterShaderCache::uberThreadCount(uint32_t hardwareThreads) {
    // All but two hardware threads, or one when there are fewer than four: 8 gives 6, 4 gives 2, 3
    // gives 1.
    return hardwareThreads < 4 ? 1 : hardwareThreads - 2;
}

RasterShaderCache::RasterShaderCache(uint32_t threadCount, uint32_t uberThreadBudget)
    : uberThreadBudget(uberThreadBudget) {
    // Each worker decrements busyThreads when it first enters its loop, so starting at threadCount
    // makes the count reach 0 only once all workers have started and are waiting; a wait issued
    // before then still blocks.
    busyThreads = int32_t(threadCount);
    for (uint32_t i = 0; i < threadCount; i++) {
        threads.emplace_back(&RasterShaderCache::threadLoop, this);
    }
}

RasterShaderCache::~RasterShaderCache() {
    {
        std::lock_guard lock(queueMutex);
        // Pending work is dropped; a worker in the middle of a build finishes that shader before
        // it sees that running is false, so join waits for it.
        running = false;
        queue.clear();
    }
    queueChanged.notify_all();
    for (std::thread &thread : threads) {
        thread.join();
    }
}

void RasterShaderCache::setupUberShader(velt::RenderDevice *device, const velt::RenderMultisampling &multisampling,
                                        bool usesHDR) {
    // The assignment destroys the previous uber shader, whose destructor joins its
    // pipeline-creation threads.
    auto replacement = std::make_unique<RasterShaderUber>(device, multisampling, usesHDR, uberThreadBudget);
    uberShader = std::move(replacement);
    specialisers.parse();
}

void RasterShaderCache::submit(const ShaderDescription &description) {
    {
        std::lock_guard lock(submittedMutex);
        // A hash seen before is dropped whether or not its build has finished; only destroyAll
        // forgets it.
        if (!submitted.insert(shaderDescriptionHash(description)).second) {
            return;
        }
    }
    {
        // submittedMutex is released before queueMutex is taken, so the two are never held
        // together here.
        std::lock_guard lock(queueMutex);
        queue.push_back(description);
    }
    queueChanged.notify_all();
}

const RasterShader *RasterShaderCache::getSpecialized(const ShaderDescription &description) const {
    std::lock_guard lock(shaderMapMutex);
    const auto it = shaderMap.find(shaderDescriptionHash(description));
    // nullptr until a worker has stored a shader for this description.
    return it == shaderMap.end() ? nullptr : it->second.get();
}

uint32_t RasterShaderCache::specializedShaderCount() const {
    std::lock_guard lock(shaderMapMutex);
    return uint32_t(shaderMap.size());
}

void RasterShaderCache::waitForIdle() {
    std::unique_lock lock(queueMutex);
    // Pending descriptions are discarded; only builds a worker has already popped are waited for.
    queue.clear();
    queueChanged.wait(lock, [&] { return busyThreads <= 0; });
}

void RasterShaderCache::waitForBuilds() {
    std::unique_lock lock(queueMutex);
    // Unlike waitForIdle, this keeps the queue and waits until every queued description has been
    // built.
    queueChanged.wait(lock, [&] { return queue.empty() && busyThreads <= 0; });
}

void RasterShaderCache::destroyAll() {
    {
        std::lock_guard lock(shaderMapMutex);
        shaderMap.clear();
    }
    std::lock_guard lock(submittedMutex);
    // Clearing the hashes lets the same descriptions be submitted and built again.
    submitted.clear();
}

void RasterShaderCache::threadLoop() {
    platform::set_current_thread_name("Lumira Shader");
    platform::set_current_thread_priority(-2);
    std::unique_lock lock(queueMutex);
    while (running) {
        // Marks this worker idle and wakes waitForIdle and waitForBuilds, which wait on the same
        // condition variable as the workers.
        busyThreads--;
        queueChanged.notify_all();
        queueChanged.wait(lock, [&] { return !running || !queue.empty(); });
        busyThreads++;
        // The queue is empty after waking only on shutdown; the while check then ends the loop.
        if (queue.empty()) {
            continue;
        }
        const ShaderDescription description = queue.front();
        queue.pop_front();
        // The build runs without queueMutex, so submit and the other workers are not held up.
        lock.unlock();
        auto shader = std::make_unique<RasterShader>();
        shader->description = description;
        // Uses the uber shader current at build time; if specialisation fails, createPipeline
        // falls back to a pipeline on the uber programs.
        shader->pipeline = specialisers.createPipeline(specializedPipelineDesc(description, *uberShader));
        {
            std::lock_guard mapLock(shaderMapMutex);
            shaderMap[shaderDescriptionHash(description)] = std::move(shader);
        }
        // Relocked because the busyThreads update and the wait at the loop's top need queueMutex.
        lock.lock();
    }
}

} // namespace Lumira
