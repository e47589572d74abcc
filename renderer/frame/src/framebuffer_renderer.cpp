#include "lumira/frame/framebuffer_renderer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace Lumira {

namespace {

// Growing buffers take 1.5 times what is needed, in whole 256-byte blocks.
uint64_t grownCapacity(uint64_t needed) {
    return ((needed + needed / 2) + 255) & ~uint64_t(255);
}

RenderTargetKey colorKeyOf(const FramebufferPair &pair) {
    return {pair.colorAddress, pair.colorWidth, pair.colorPixelSize};
}

} // namespace

bool FramebufferRenderer::upload(RenderWorker *worker, UploadBuffer &target, const void *data, uint64_t size,
                                 const char *what) {
    if (size == 0) {
        return true;
    }
    if (size > target.capacity) {
        target.buffer.reset();
        target.capacity = 0;
        const uint64_t capacity = grownCapacity(size);
        target.buffer = worker->device->createBuffer(
            velt::RenderBufferDesc::UploadBuffer(capacity, velt::RenderBufferFlag::VERTEX));
        if (target.buffer == nullptr) {
            char message[128];
            std::snprintf(message, sizeof(message), "unable to create a %s buffer of %llu bytes", what,
                          static_cast<unsigned long long>(capacity));
            failureMessage = message;
            return false;
        }
        target.capacity = capacity;
    }
    void *mapped = target.buffer->map();
    if (mapped == nullptr) {
        failureMessage = std::string("unable to map the ") + what + " buffer";
        return false;
    }
    std::memcpy(mapped, data, size);
    target.buffer->unmap();
    return true;
}

void FramebufferRenderer::collectRectangles(const Workload &workload, uint32_t pairCount,
                                            RenderTargetManager &targets) {
    instances.clear();
    batches.clear();
    int32_t drawCallsLeft = workload.lastDrawCall < 0 ? INT32_MAX : workload.lastDrawCall + 1;
    for (uint32_t i = 0; i < pairCount && drawCallsLeft > 0; i++) {
        const FramebufferPair &pair = workload.fbPairs[i];
        const RenderTarget *target = targets.find(colorKeyOf(pair));
        if (target == nullptr || target->isEmpty()) {
            continue;
        }
        for (uint32_t p = 0; p < pair.projectionCount; p++) {
            const Projection &projection = pair.projections[p];
            if (projection.type != ProjectionType::Rectangle) {
                continue;
            }
            for (const DrawCall &call : projection.drawCalls) {
                if (drawCallsLeft-- <= 0) {
                    break;
                }
                const std::optional<std::array<float, 4>> color = rectangleColor(call, pair.colorPixelSize);
                const PixelRect scissor = scissorPixels(call.scissor, target->width, target->height);
                if (!color || scissor.isEmpty() || call.triangleCount == 0) {
                    continue;
                }
                RectInstance instance;
                const std::array<float, 4> edges = rectangleEdges(call.rect);
                std::copy(edges.begin(), edges.end(), instance.rect);
                std::copy(color->begin(), color->end(), instance.color);
                const bool extends = !batches.empty() && batches.back().pairIndex == i && batches.back().scissor == scissor;
                if (!extends) {
                    batches.push_back({i, scissor, call.firstTriangle * 3, uint32_t(instances.size()), 0});
                }
                batches.back().instanceCount++;
                instances.push_back(instance);
            }
        }
    }
}

bool FramebufferRenderer::recordWorkload(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets,
                                         const ShaderLibrary &library) {
    failureMessage.clear();
    if (library.rectPipeline == nullptr) {
        failureMessage = "the rectangle pipeline is missing";
        return false;
    }
    const uint32_t pairCount = workload.lastFramebufferPair < 0
                                   ? workload.fbPairCount
                                   : std::min(workload.fbPairCount, uint32_t(workload.lastFramebufferPair) + 1);
    for (uint32_t i = 0; i < pairCount; i++) {
        const FramebufferPair &pair = workload.fbPairs[i];
        if (pair.drawCallCount == 0 || pair.colorWidth == 0) {
            continue;
        }
        RenderTarget &target = targets.get(colorKeyOf(pair));
        target.resize(worker, pair.colorWidth, framebufferPairHeight(pair, MaxFramebufferHeight));
        if (target.isEmpty()) {
            char message[96];
            std::snprintf(message, sizeof(message), "unable to create the render target of the framebuffer at 0x%08X",
                          pair.colorAddress);
            failureMessage = message;
            return false;
        }
    }
    collectRectangles(workload, pairCount, targets);
    const std::vector<float> &quads = workload.drawData.positions;
    if (!upload(worker, positions, quads.data(), quads.size() * sizeof(float), "draw-data") ||
        !upload(worker, instanceData, instances.data(), instances.size() * sizeof(RectInstance), "rectangle")) {
        return false;
    }
    recordBatches(worker, workload, targets, library);
    return true;
}

void FramebufferRenderer::recordBatches(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets,
                                        const ShaderLibrary &library) {
    velt::RenderCommandList &list = *worker->commandList;
    const RenderTarget *bound = nullptr;
    const velt::RenderInputSlot slots[] = {
        {0, 16, velt::RenderInputSlotClassification::PER_VERTEX_DATA},
        {1, sizeof(RectInstance), velt::RenderInputSlotClassification::PER_INSTANCE_DATA}};
    for (const RectBatch &batch : batches) {
        const RenderTarget *target = targets.find(colorKeyOf(workload.fbPairs[batch.pairIndex]));
        if (target != bound) {
            bound = target;
            const velt::RenderTextureBarrier barrier = {target->texture.get(), velt::RenderTextureLayout::COLOR_WRITE};
            list.barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
            list.setFramebuffer(target->textureFramebuffer.get());
            list.setPipeline(library.rectPipeline.get());
            list.setGraphicsPipelineLayout(library.rectLayout.get());
            const velt::RenderViewport viewport = {0.0f, 0.0f, float(target->width), float(target->height), 0.0f, 1.0f};
            list.setViewports(&viewport, 1);
            const velt::RenderVertexBufferView views[] = {
                {positions.buffer->at(0), uint32_t(positions.capacity)},
                {instanceData.buffer->at(0), uint32_t(instanceData.capacity)}};
            list.setVertexBuffers(0, views, 2, slots);
            const RectDrawCB constants = {{float(target->width), float(target->height)}};
            list.setGraphicsPushConstants(0, &constants);
        }
        const velt::RenderRect rect = {batch.scissor.left, batch.scissor.top, batch.scissor.right, batch.scissor.bottom};
        list.setScissors(&rect, 1);
        list.drawInstanced(6, batch.instanceCount, batch.firstVertex, batch.firstInstance);
    }
}

} // namespace Lumira
