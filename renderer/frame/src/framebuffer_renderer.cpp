/*
 * Records one workload's draws into per-framebuffer render targets. recordWorkload checks for the
 * rectangle pipeline and prepares raster descriptor sets and textures when the uber shader is
 * complete. It sizes a target for each pair that has draws, then runs collectDraws, uploadDrawData
 * and recordDraws in that order. Flat-colour rectangles are batched as instances of one pipeline,
 * while textured rectangles and projected faces become raster draws with per-draw parameters. The
 * gathered arrays are cleared for each workload; the GPU buffers, descriptor sets and RSP
 * processor persist across workloads.
 */
#include "lumira/frame/framebuffer_renderer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "lumira/frame/raster_instructions.h"

namespace Lumira {

namespace {

RenderTargetKey colorKeyOf(const FramebufferPair &pair) {
    // Targets are keyed by colour address, width and pixel size, so the same address at a
    // different width gets its own target.
    return {pair.colorAddress, pair.colorWidth, pair.colorPixelSize};
}

} // namespace

void FramebufferRenderer::collectDraws(const Workload &workload, uint32_t pairCount, RenderTargetManager &targets,
                                       RasterShaderCache *rasterCache, bool usesHDR) {
    rectPositions.clear();
    rectTexcoords.clear();
    rectColors.clear();
    instances.clear();
    renderParams.clear();
    rdpParams.clear();
    draws.clear();
    // lastDrawCall caps how many calls are processed across all pairs. A negative value means no
    // cap, and 3 processes calls 0 through 3.
    int32_t drawCallsLeft = workload.lastDrawCall < 0 ? INT32_MAX : workload.lastDrawCall + 1;
    for (uint32_t i = 0; i < pairCount && drawCallsLeft > 0; i++) {
        const FramebufferPair &pair = workload.fbPairs[i];
        const RenderTarget *target = targets.find(colorKeyOf(pair));
        // Pairs whose target was never created, or whose resize left it empty, contribute no
        // draws.
        if (target == nullptr || target->isEmpty()) {
            continue;
        }
        for (uint32_t p = 0; p < pair.projectionCount; p++) {
            const Projection &projection = pair.projections[p];
            for (const DrawCall &call : projection.drawCalls) {
                // The post-decrement counts calls skipped below as well, so calls with an empty
                // scissor still use up the budget.
                if (drawCallsLeft-- <= 0) {
                    break;
                }
                const PixelRect scissor = scissorPixels(call.scissor, target->width, target->height);
                if (scissor.isEmpty()) {
                    continue;
                }
                if (projection.type != ProjectionType::Rectangle) {
                    // Faces need the raster cache, at least one face and a non-fill cycle. Their
                    // index range is three per face, so firstFace 10 with faceCount 4 covers
                    // indices 30 to 41.
                    if (rasterCache != nullptr && call.faceCount > 0 && call.cycleType() != CycleType::Fill) {
                        addRasterDraw(DrawKind::Faces, i, scissor, call, call.firstFace * 3, call.faceCount * 3,
                                      *rasterCache, usesHDR, workload);
                    }
                    continue;
                }
                if (call.triangleCount == 0) {
                    continue;
                }
                // A rectangle with a single colour for this pixel size becomes an instance.
                // Without one, it goes through the raster path when a cache is available and is
                // dropped otherwise.
                const std::optional<std::array<float, 4>> color = rectangleColor(call, pair.colorPixelSize);
                if (!color) {
                    if (rasterCache != nullptr) {
                        // Positions hold four floats per vertex, so the size divided by 4 before
                        // appending is this draw's first vertex.
                        const uint32_t first = uint32_t(rectPositions.size() / 4);
                        addRectangleVertices(call, workload.drawData);
                        addRasterDraw(DrawKind::RasterRectangle, i, scissor, call, first,
                                      uint32_t(rectPositions.size() / 4) - first, *rasterCache, usesHDR, workload);
                    }
                    continue;
                }
                RectInstance instance;
                const std::array<float, 4> edges = rectangleEdges(call.rect);
                std::copy(edges.begin(), edges.end(), instance.rect);
                std::copy(color->begin(), color->end(), instance.color);
                // Consecutive flat rectangles in the same pair with the same scissor extend the
                // last draw item, so one instanced draw covers them all.
                const bool extends = !draws.empty() && draws.back().kind == DrawKind::Rectangles &&
                                     draws.back().pairIndex == i && draws.back().scissor == scissor;
                if (!extends) {
                    // first is the call's first vertex in the shared quad positions, count starts
                    // at 0, and firstInstance marks where this batch's instances begin.
                    draws.push_back({DrawKind::Rectangles, i, scissor, call.firstTriangle * 3,
                                     0, uint32_t(instances.size()), nullptr});
                }
                draws.back().count++;
                instances.push_back(instance);
            }
        }
    }
}

void FramebufferRenderer::addRectangleVertices(const DrawCall &call, const DrawData &data) {
    const std::array<float, 4> edges = rectangleEdges(call.rect);
    // Texture coordinates count from the first tile's upper-left corner.
    float tileOrigin[2] = {0.0f, 0.0f};
    // With no usable tile, texture coordinates pass through unshifted.
    if (call.tileCount > 0 && call.tileIndex < data.rdpTiles.size()) {
        tileOrigin[0] = data.rdpTiles[call.tileIndex].uls / 4.0f;
        tileOrigin[1] = data.rdpTiles[call.tileIndex].ult / 4.0f;
    }
    const size_t firstVertex = size_t(call.firstTriangle) * 3;
    // The vertex count is clamped to the vertices that remain in positions, at four floats each.
    const size_t vertexCount = std::min(size_t(call.triangleCount) * 3, data.positions.size() / 4 - firstVertex);
    for (size_t v = firstVertex; v < firstVertex + vertexCount; v++) {
        // The unit quad's x runs left to right, its y bottom to top.
        const float u = (data.positions[v * 4] + 1.0f) * 0.5f;
        // w flips y so that 0 is the top: a position y of +1 gives w 0, which is edges[1], and -1
        // gives w 1, which is edges[3].
        const float w = (1.0f - data.positions[v * 4 + 1]) * 0.5f;
        // Each vertex appends x, y, 0, 1 together with two texcoords and four colour floats, which
        // keeps the three arrays aligned per vertex.
        rectPositions.insert(rectPositions.end(),
                             {edges[0] + u * (edges[2] - edges[0]), edges[1] + w * (edges[3] - edges[1]), 0.0f, 1.0f});
        rectTexcoords.push_back(data.texcoords[v * 2] - tileOrigin[0]);
        rectTexcoords.push_back(data.texcoords[v * 2 + 1] - tileOrigin[1]);
        rectColors.insert(rectColors.end(), data.colors.begin() + v * 4, data.colors.begin() + v * 4 + 4);
    }
}

void FramebufferRenderer::addRasterDraw(DrawKind kind, uint32_t pairIndex, const PixelRect &scissor,
                                        const DrawCall &call, uint32_t first, uint32_t count,
                                        RasterShaderCache &rasterCache, bool usesHDR, const Workload &workload) {
    const RenderParams params = renderParamsOf(call, usesHDR);
    const velt::RenderPipeline *pipeline = nullptr;
    // A specialized pipeline is used when the cache has one. Otherwise the params are submitted to
    // the cache, and this draw falls back to an uber pipeline chosen by depth test, depth write
    // and alpha accumulation.
    if (const RasterShader *specialized = rasterCache.getSpecialized(params); specialized != nullptr) {
        pipeline = specialized->pipeline.get();
    } else {
        rasterCache.submit(params);
    }
    if (pipeline == nullptr) {
        const UberPipelineChoice choice = uberPipelineOf(params);
        pipeline = rasterCache.getUberShader()->getPipeline(choice.depthTest, choice.depthWrite, choice.alphaAccumulate);
    }
    // With no pipeline at all, the draw is dropped before anything is appended, so renderParams
    // and rdpParams stay in step with the draws that index them.
    if (pipeline == nullptr) {
        return;
    }
    // Here firstInstance holds the index into renderParams and rdpParams, which recordDraws later
    // passes to the shader through push constants.
    draws.push_back({kind, pairIndex, scissor, first, count, uint32_t(renderParams.size()), pipeline});
    renderParams.push_back(params);
    RDPParams rdp = rdpParamsOf(call);
    textures.assign(rdp, call, workload.drawData, workload.submissionFrame);
    rdpParams.push_back(rdp);
}

bool FramebufferRenderer::setupRaster(RenderWorker *worker, const RasterShaderUber &uber) {
    // Descriptor sets are built once per uber shader. A different uber shader rebuilds them and
    // sets up the textures again.
    if (setUber == &uber) {
        return true;
    }
    frameSet = uber.createFrameSet();
    textureSet = uber.createTextureSet();
    if (frameSet == nullptr || textureSet == nullptr || !textures.setup(worker, textureSet.get(), uber.textureArraySize)) {
        failureMessage = "unable to create the raster descriptor sets";
        return false;
    }
    // setUber is recorded only after success, so a failed setup is retried on the next workload.
    setUber = &uber;
    return true;
}

bool FramebufferRenderer::uploadDrawData(RenderWorker *worker, const Workload &workload) {
    velt::RenderDevice *device = worker->device;
    const std::vector<float> &quads = workload.drawData.positions;
    const auto fail = [&](const char *what) {
        failureMessage = std::string("unable to upload the ") + what + " buffer";
        return false;
    };
    // Quad positions and rectangle instances are uploaded every time, even when empty, because the
    // rectangle pipeline binds both buffers.
    if (!positions.upload(device, quads.data(), quads.size() * sizeof(float), velt::RenderBufferFlag::VERTEX)) {
        return fail("draw-data");
    }
    if (!instanceData.upload(device, instances.data(), instances.size() * sizeof(RectInstance),
                             velt::RenderBufferFlag::VERTEX)) {
        return fail("rectangle");
    }
    // With no raster draws, nothing else is uploaded and the frame set keeps whatever it was bound
    // to before.
    if (renderParams.empty()) {
        return true;
    }
    if (!rectPositions.empty() &&
        (!rectPositionBuffer.upload(device, rectPositions.data(), rectPositions.size() * sizeof(float),
                                    velt::RenderBufferFlag::VERTEX) ||
         !rectTexcoordBuffer.upload(device, rectTexcoords.data(), rectTexcoords.size() * sizeof(float),
                                    velt::RenderBufferFlag::VERTEX) ||
         !rectColorBuffer.upload(device, rectColors.data(), rectColors.size() * sizeof(float),
                                 velt::RenderBufferFlag::VERTEX))) {
        return fail("raster rectangle");
    }
    if (!renderParamsBuffer.upload(device, renderParams.data(), renderParams.size() * sizeof(RenderParams),
                                   velt::RenderBufferFlag::STORAGE) ||
        !rdpParamsBuffer.upload(device, rdpParams.data(), rdpParams.size() * sizeof(RDPParams),
                                velt::RenderBufferFlag::STORAGE)) {
        return fail("per-draw");
    }
    // drawData and outputs write their own failure message.
    if (!drawData.upload(device, workload.drawData, frameBlend.interpolated, failureMessage) ||
        !outputs.reserve(device, workload.drawData.vertexCount(), failureMessage)) {
        return false;
    }
    frameSet->setBuffer(uint32_t(RasterFrameBinding::RenderParams), renderParamsBuffer.buffer.get());
    frameSet->setBuffer(uint32_t(RasterFrameBinding::RDPParams), rdpParamsBuffer.buffer.get());
    return true;
}

bool FramebufferRenderer::recordWorkload(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets,
                                         const ShaderLibrary &library, RasterShaderCache *rasterCache,
                                         TextureCache *textureCache, const FrameBlend &blend) {
    failureMessage.clear();
    // The blend is stored for uploadDrawData and recordDraws to read.
    frameBlend = blend;
    if (library.rectPipeline == nullptr) {
        failureMessage = "the rectangle pipeline is missing";
        return false;
    }
    const RasterShaderUber *uber = rasterCache != nullptr ? rasterCache->getUberShader() : nullptr;
    // An incomplete uber shader or a failed setup disables raster draws for this workload; flat
    // rectangles still draw.
    if (uber != nullptr && (!uber->isComplete() || !setupRaster(worker, *uber))) {
        uber = nullptr;
    }
    if (uber != nullptr) {
        textures.upload(*worker->commandList, workload, textureCache);
    }
    // lastFramebufferPair caps the pairs processed. For example, 2 processes at most pairs 0
    // through 2.
    const uint32_t pairCount = workload.lastFramebufferPair < 0
                                   ? workload.fbPairCount
                                   : std::min(workload.fbPairCount, uint32_t(workload.lastFramebufferPair) + 1);
    for (uint32_t i = 0; i < pairCount; i++) {
        const FramebufferPair &pair = workload.fbPairs[i];
        // Pairs with no draws or no width get no target here, and collectDraws skips them when its
        // lookup finds none.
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
    // The raster cache is passed only when the uber shader is usable. Without it, faces and
    // textured rectangles are not collected.
    collectDraws(workload, pairCount, targets, uber != nullptr ? rasterCache : nullptr, library.usesHDR);
    if (!uploadDrawData(worker, workload)) {
        return false;
    }
    recordDraws(worker, workload, targets, library, uber);
    return true;
}

void FramebufferRenderer::bindRaster(velt::RenderCommandList &list, const RasterShaderUber &uber) {
    list.setGraphicsPipelineLayout(uber.pipelineLayout.get());
    list.setGraphicsDescriptorSet(frameSet.get(), 0);
    list.setGraphicsDescriptorSet(textureSet.get(), 1);
}

void FramebufferRenderer::recordDraws(RenderWorker *worker, const Workload &workload, RenderTargetManager &targets,
                                      const ShaderLibrary &library, const RasterShaderUber *uber) {
    velt::RenderCommandList &list = *worker->commandList;
    if (!renderParams.empty()) {
        // The RSP processor is created lazily on the first workload with raster draws. It is bound
        // and recorded before the draws that read the output buffers.
        if (processor == nullptr) {
            processor = std::make_unique<RSPProcessor>(worker->device, library);
        }
        processor->bind(workload.drawData, drawData, outputs, frameBlend.prevFrameWeight, frameBlend.curFrameWeight);
        processor->record(list, library, outputs);
    }
    // Slot 0 steps 16 bytes per vertex, which is four floats of quad position. Slot 1 steps one
    // RectInstance per instance.
    const velt::RenderInputSlot rectSlots[] = {
        {0, 16, velt::RenderInputSlotClassification::PER_VERTEX_DATA},
        {1, sizeof(RectInstance), velt::RenderInputSlotClassification::PER_INSTANCE_DATA}};
    RenderTarget *bound = nullptr;
    std::optional<DrawKind> boundKind;
    const velt::RenderPipeline *boundPipeline = nullptr;
    // Every target drawn to is resolved once after all draws, in first-use order.
    std::vector<RenderTarget *> drawn;
    int32_t depthClearedPair = -1;
    for (const DrawItem &draw : draws) {
        RenderTarget *target = targets.find(colorKeyOf(workload.fbPairs[draw.pairIndex]));
        // Switching targets begins drawing on the new one, sets the viewport to its full size and
        // forces the pipeline and buffers to be rebound.
        if (target != bound) {
            bound = target;
            boundKind.reset();
            target->beginDrawing(list);
            const velt::RenderViewport viewport = {0.0f, 0.0f, float(target->width), float(target->height), 0.0f, 1.0f};
            list.setViewports(&viewport, 1);
            if (std::find(drawn.begin(), drawn.end(), target) == drawn.end()) {
                drawn.push_back(target);
            }
        }
        // Clearing is tracked by pair index, so a pair whose draws are interleaved with another
        // pair's is cleared again when revisited.
        if (draw.kind != DrawKind::Rectangles && depthClearedPair != int32_t(draw.pairIndex)) {
            // Each pair starts its triangles on a cleared depth image.
            depthClearedPair = int32_t(draw.pairIndex);
            list.clearDepthStencil(true, false, 1.0f, 0);
        }
        if (boundKind != draw.kind) {
            boundKind = draw.kind;
            // boundPipeline is forgotten so that the next raster draw sets its own pipeline.
            boundPipeline = nullptr;
            if (draw.kind == DrawKind::Rectangles) {
                list.setPipeline(library.rectPipeline.get());
                list.setGraphicsPipelineLayout(library.rectLayout.get());
                const velt::RenderVertexBufferView views[] = {
                    {positions.buffer->at(0), uint32_t(positions.capacity)},
                    {instanceData.buffer->at(0), uint32_t(instanceData.capacity)}};
                list.setVertexBuffers(0, views, 2, rectSlots);
                const RectDrawCB constants = {{float(target->width), float(target->height)}};
                list.setGraphicsPushConstants(0, &constants);
            } else if (draw.kind == DrawKind::RasterRectangle) {
                bindRaster(list, *uber);
                const velt::RenderVertexBufferView views[] = {
                    {rectPositionBuffer.buffer->at(0), uint32_t(rectPositionBuffer.capacity)},
                    {rectTexcoordBuffer.buffer->at(0), uint32_t(rectTexcoordBuffer.capacity)},
                    {rectColorBuffer.buffer->at(0), uint32_t(rectColorBuffer.capacity)}};
                list.setVertexBuffers(0, views, 3, RasterInputLayout::slots);
            } else {
                bindRaster(list, *uber);
                const velt::RenderVertexBufferView views[] = {
                    {outputs[OutputBuffer::ScreenPos].buffer->at(0), uint32_t(outputs[OutputBuffer::ScreenPos].capacity)},
                    {outputs[OutputBuffer::Texcoords].buffer->at(0), uint32_t(outputs[OutputBuffer::Texcoords].capacity)},
                    {outputs[OutputBuffer::Colors].buffer->at(0), uint32_t(outputs[OutputBuffer::Colors].capacity)}};
                list.setVertexBuffers(0, views, 3, RasterInputLayout::slots);
                // Face indices come from the draw-data face buffer, so draw.first counts indices
                // within it.
                GrowableBuffer &faces = drawData[DrawDataBuffer::FaceIndices];
                const velt::RenderIndexBufferView indexView = {faces.buffer->at(0), uint32_t(faces.capacity),
                                                               velt::RenderFormat::R32_UINT};
                list.setIndexBuffer(&indexView);
            }
        }
        const velt::RenderRect rect = {draw.scissor.left, draw.scissor.top, draw.scissor.right, draw.scissor.bottom};
        list.setScissors(&rect, 1);
        if (draw.kind == DrawKind::Rectangles) {
            // Each rectangle instance draws 6 vertices, starting at draw.first in the quad
            // positions.
            list.drawInstanced(6, draw.count, draw.first, draw.firstInstance);
            continue;
        }
        if (draw.pipeline != boundPipeline) {
            boundPipeline = draw.pipeline;
            list.setPipeline(draw.pipeline);
        }
        // The shader uses firstInstance to find this draw's renderParams and rdpParams entry.
        const RasterParams params = rasterParamsOf(draw.firstInstance, target->width, target->height);
        list.setGraphicsPushConstants(0, &params);
        if (draw.kind == DrawKind::RasterRectangle) {
            list.drawInstanced(draw.count, 1, draw.first, 0);
        } else {
            list.drawIndexedInstanced(draw.count, 1, draw.first, 0, 0);
        }
    }
    for (RenderTarget *target : drawn) {
        target->resolve(list);
    }
}

} // namespace Lumira
