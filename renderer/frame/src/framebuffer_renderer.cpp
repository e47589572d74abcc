#include "lumira/frame/framebuffer_renderer.h"

#include <cstdio>
#include <cstring>

#include "lumira/frame/render_instructions.h"

namespace Lumira {

namespace {

// Growing buffers take 1.5 times what is needed, in whole 256-byte blocks.
uint64_t grownCapacity(uint64_t needed) {
    return ((needed + needed / 2) + 255) & ~uint64_t(255);
}

} // namespace

bool FramebufferRenderer::uploadDrawData(RenderWorker *worker, const Workload &workload) {
    const uint64_t size = workload.drawData.positions.size() * sizeof(float);
    if (size == 0) {
        return true;
    }
    if (size > positionCapacity) {
        positionBuffer.reset();
        positionCapacity = 0;
        const uint64_t capacity = grownCapacity(size);
        positionBuffer = worker->device->createBuffer(
            velt::RenderBufferDesc::UploadBuffer(capacity, velt::RenderBufferFlag::VERTEX));
        if (positionBuffer == nullptr) {
            char message[96];
            std::snprintf(message, sizeof(message), "unable to create a draw-data buffer of %llu bytes",
                          static_cast<unsigned long long>(capacity));
            failureMessage = message;
            return false;
        }
        positionCapacity = capacity;
    }
    void *mapped = positionBuffer->map();
    if (mapped == nullptr) {
        failureMessage = "unable to map the draw-data buffer";
        return false;
    }
    std::memcpy(mapped, workload.drawData.positions.data(), size);
    positionBuffer->unmap();
    return true;
}

bool FramebufferRenderer::recordWorkload(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets,
                                         const ShaderLibrary &library) {
    failureMessage.clear();
    if (library.rectPipeline == nullptr) {
        failureMessage = "the rectangle pipeline is missing";
        return false;
    }
    if (!uploadDrawData(worker, workload)) {
        return false;
    }
    int32_t drawCallsLeft = workload.lastDrawCall < 0 ? INT32_MAX : workload.lastDrawCall + 1;
    const uint32_t pairCount = workload.lastFramebufferPair < 0
                                   ? workload.fbPairCount
                                   : std::min(workload.fbPairCount, uint32_t(workload.lastFramebufferPair) + 1);
    for (uint32_t i = 0; i < pairCount; i++) {
        const FramebufferPair &pair = workload.fbPairs[i];
        if (pair.drawCallCount == 0 || pair.colorWidth == 0) {
            continue;
        }
        RenderTarget &target = targets.get({pair.colorAddress, pair.colorWidth, pair.colorPixelSize});
        target.resize(worker, pair.colorWidth, framebufferPairHeight(pair, MaxFramebufferHeight));
        if (target.isEmpty()) {
            char message[96];
            std::snprintf(message, sizeof(message), "unable to create the render target of the framebuffer at 0x%08X",
                          pair.colorAddress);
            failureMessage = message;
            return false;
        }
        recordFramebufferPair(worker, pair, target, library, drawCallsLeft);
    }
    return true;
}

void FramebufferRenderer::recordFramebufferPair(RenderWorker *worker, const FramebufferPair &pair,
                                                RenderTarget &target, const ShaderLibrary &library,
                                                int32_t &drawCallsLeft) {
    velt::RenderCommandList &list = *worker->commandList;
    const velt::RenderTextureBarrier barrier = {target.texture.get(), velt::RenderTextureLayout::COLOR_WRITE};
    list.barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
    list.setFramebuffer(target.textureFramebuffer.get());
    list.setPipeline(library.rectPipeline.get());
    list.setGraphicsPipelineLayout(library.rectLayout.get());
    const velt::RenderViewport viewport = {0.0f, 0.0f, float(target.width), float(target.height), 0.0f, 1.0f};
    list.setViewports(&viewport, 1);
    const velt::RenderVertexBufferView view = {positionBuffer->at(0), uint32_t(positionCapacity)};
    const velt::RenderInputSlot slot = {0, 16, velt::RenderInputSlotClassification::PER_VERTEX_DATA};
    list.setVertexBuffers(0, &view, 1, &slot);

    RectDrawCB constants = {};
    constants.targetSize[0] = float(target.width);
    constants.targetSize[1] = float(target.height);
    for (uint32_t p = 0; p < pair.projectionCount; p++) {
        const Projection &projection = pair.projections[p];
        if (projection.type != ProjectionType::Rectangle) {
            continue;
        }
        for (const DrawCall &call : projection.drawCalls) {
            if (drawCallsLeft-- <= 0) {
                return;
            }
            const std::optional<std::array<float, 4>> color = rectangleColor(call, pair.colorPixelSize);
            const PixelRect scissor = scissorPixels(call.scissor, target.width, target.height);
            if (!color || scissor.isEmpty() || call.triangleCount == 0) {
                continue;
            }
            const velt::RenderRect rect = {scissor.left, scissor.top, scissor.right, scissor.bottom};
            list.setScissors(&rect, 1);
            const std::array<float, 4> edges = rectangleEdges(call.rect);
            std::memcpy(constants.rect, edges.data(), sizeof(constants.rect));
            std::memcpy(constants.color, color->data(), sizeof(constants.color));
            list.setGraphicsPushConstants(0, &constants);
            list.drawInstanced(call.triangleCount * 3, 1, call.firstTriangle * 3, 0);
        }
    }
}

} // namespace Lumira
