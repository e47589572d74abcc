// Prints timings of the Vulkan back end's hot paths. Runs on lavapipe unless
// VK_ICD_FILENAMES names another driver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "velt/render_layout_builders.h"
#include "velt/vulkan/vulkan_device.h"

namespace {

using namespace velt;

// Members are destroyed in reverse order of declaration, so the framebuffer goes before its
// target, the list before its queue, and everything before the device and interface.
struct Context {
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<RenderCommandQueue> queue;
    std::unique_ptr<RenderCommandList> list;
    std::unique_ptr<RenderCommandFence> fence;
    std::unique_ptr<RenderTexture> target;
    std::unique_ptr<RenderFramebuffer> framebuffer;

    Context() {
        renderInterface = createVulkanInterface();
        device = renderInterface ? renderInterface->createDevice("") : nullptr;
        // Without a device every later member stays null; ready() checks this before any benchmark
        // touches them.
        if (!device) {
            return;
        }
        queue = device->createCommandQueue(RenderCommandListType::DIRECT);
        list = queue->createCommandList();
        fence = device->createCommandFence();
        // The 64 x 64 size matches the viewport and scissor used in recordClears.
        target = device->createTexture(RenderTextureDesc::Texture2D(64, 64, 1, RenderFormat::R8G8B8A8_UNORM,
                                                                    RenderTextureFlag::RENDER_TARGET));
        // The array is local and is referenced only through desc for the createFramebuffer call.
        const RenderTexture *attachments[] = {target.get()};
        RenderFramebufferDesc desc;
        desc.colorAttachments = attachments;
        desc.colorAttachmentsCount = 1;
        framebuffer = device->createFramebuffer(desc);
    }
};

Context &context() {
    // Built by the first benchmark that calls context() and shared by every later one.
    static Context instance;
    return instance;
}

bool ready(benchmark::State &state) {
    if (!context().device) {
        state.SkipWithError("no Vulkan device");
        return false;
    }
    return true;
}

// Viewport, scissor and clear per draw-sized step inside one render pass.
void recordClears(benchmark::State &state) {
    // This must come first, because the Context members are null when no device exists.
    if (!ready(state)) return;
    Context &c = context();
    const RenderViewport viewport = {0, 0, 64, 64, 0, 1};
    const RenderRect scissor = {0, 0, 64, 64};
    const RenderRect rect = {0, 0, 8, 8};
    // The argument, 1000, is the number of steps recorded per list, and the items counted are
    // those steps.
    const int64_t steps = state.range(0);
    for (auto _ : state) {
        // Each iteration records a full list but never submits it, so only recording is timed.
        c.list->begin();
        c.list->setFramebuffer(c.framebuffer.get());
        for (int64_t i = 0; i < steps; i++) {
            c.list->setViewports(&viewport, 1);
            c.list->setScissors(&scissor, 1);
            c.list->clearColor(0, {}, &rect, 1);
        }
        c.list->end();
    }
    state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(recordClears)->Arg(1000);

void recordBarriers(benchmark::State &state) {
    if (!ready(state)) return;
    Context &c = context();
    std::vector<std::unique_ptr<RenderTexture>> textures;
    std::vector<RenderTextureBarrier> toRead, toCopy;
    for (int i = 0; i < 16; i++) {
        const auto desc = RenderTextureDesc::Texture2D(16, 16, 1, RenderFormat::R8G8B8A8_UNORM);
        textures.push_back(c.device->createTexture(desc));
        toRead.push_back({textures.back().get(), RenderTextureLayout::SHADER_READ});
        toCopy.push_back({textures.back().get(), RenderTextureLayout::COPY_DEST});
    }
    for (auto _ : state) {
        c.list->begin();
        // 100 rounds of two calls over 16 textures make 3,200 barriers per iteration, the count
        // reported below.
        for (int i = 0; i < 100; i++) {
            c.list->barriers(RenderBarrierStage::COPY, nullptr, 0, toCopy.data(), 16);
            c.list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, toRead.data(), 16);
        }
        c.list->end();
    }
    state.SetItemsProcessed(state.iterations() * 200 * 16);
}
BENCHMARK(recordBarriers);

void writeDescriptors(benchmark::State &state) {
    if (!ready(state)) return;
    Context &c = context();
    DescriptorSetLayoutBuilder builder;
    builder.begin();
    builder.addTextureArray(0, 128, c.device->getCapabilities());
    auto set = c.device->createDescriptorSet(builder.end());
    uint32_t index = 0;
    for (auto _ : state) {
        set->setTexture(index, c.target.get(), RenderTextureLayout::SHADER_READ);
        // The index wraps at the layout's descriptor count, so writes cycle through every slot of
        // the array.
        index = (index + 1) % builder.descriptorCount();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(writeDescriptors);

void createBuffers(benchmark::State &state) {
    if (!ready(state)) return;
    Context &c = context();
    // The arguments are the buffer size: 256 bytes and 1 MiB.
    const RenderBufferDesc desc = RenderBufferDesc::UploadBuffer(uint64_t(state.range(0)));
    for (auto _ : state) {
        // The buffer goes out of scope each iteration, so its destruction is timed too.
        auto buffer = c.device->createBuffer(desc);
        benchmark::DoNotOptimize(buffer->map());
        buffer->unmap();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(createBuffers)->Arg(256)->Arg(1 << 20);

void submitAndWait(benchmark::State &state) {
    if (!ready(state)) return;
    Context &c = context();
    for (auto _ : state) {
        // An empty list, so the time is the submission and fence round trip alone.
        c.list->begin();
        c.list->end();
        c.queue->executeCommandList(c.list.get(), c.fence.get());
        c.queue->waitForCommandFence(c.fence.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(submitAndWait);

} // namespace

int main(int argc, char **argv) {
    // An overwrite flag of 0 keeps any VK_ICD_FILENAMES already set. The call runs before any
    // benchmark first creates the Vulkan interface.
    setenv("VK_ICD_FILENAMES", VELT_BENCH_ICD, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
