/*
 * Records GPU work into one primary Vulkan command buffer, which comes from a resettable pool of
 * its own on the queue's family. Render passes open lazily: setFramebuffer only stores the target,
 * draws and clears begin its pass, and barriers, dispatches, copies, resolves and query resets end
 * it first. Image layout and last barrier stages live on the textures and buffers themselves, so
 * every command list that records a resource reads and updates the same state. Pipeline layouts
 * stored per bind point supply push-constant ranges and descriptor-set bindings until another is
 * set or end clears them. Arrays handed to Vulkan are built in per-thread scratch vectors from
 * threadScratch.
 */
#include "velt/vulkan/vulkan_command_list.h"

#include <algorithm>

#include "velt/vulkan/vulkan_descriptor_set.h"
#include "velt/vulkan/vulkan_device.h"
#include "velt/vulkan/vulkan_formats.h"

namespace velt {

namespace {

// Incomplete tag types used only as template arguments, so each array conversion below gets its
// own threadScratch vector rather than one per element type.
struct BufferBarriersTag;
struct ImageBarriersTag;
struct VertexBuffersTag;
struct VertexOffsetsTag;
struct ViewportsTag;
struct ScissorsTag;
struct ClearRectsTag;
struct ImageCopiesTag;

// Any pipeline type outside the three listed maps to MAX_ENUM, which setPipeline takes as a signal
// to bind nothing.
VkPipelineBindPoint bindPointOf(RenderPipelineType type) {
    switch (type) {
    case RenderPipelineType::COMPUTE: return VK_PIPELINE_BIND_POINT_COMPUTE;
    case RenderPipelineType::GRAPHICS: return VK_PIPELINE_BIND_POINT_GRAPHICS;
    case RenderPipelineType::RAYTRACING: return VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR;
    default: return VK_PIPELINE_BIND_POINT_MAX_ENUM;
    }
}

const VulkanTexture *asTexture(const RenderTexture *texture) {
    return static_cast<const VulkanTexture *>(texture);
}

const VulkanBuffer *asBuffer(const RenderBuffer *buffer) {
    return static_cast<const VulkanBuffer *>(buffer);
}

// The layout comes from the texture's tracked state, not from the image itself; copies and
// resolves pass it as the image layout, so a texture must already have been moved by barriers into
// a layout that suits the copy.
VkImageLayout trackedLayoutOf(const VulkanTexture *texture) {
    return vulkanLayoutOf(texture->textureLayout);
}

// One array layer at the given mip, with the aspect derived from the texture's format and flags.
VkImageSubresourceLayers layersOf(const VulkanTexture *texture, uint32_t mipLevel, uint32_t arrayIndex) {
    return {vulkanAspectOf(texture->desc.format, texture->desc.flags), mipLevel, arrayIndex, 1};
}

// Buffer side of a copy between a texture and a placed footprint.
VkBufferImageCopy footprintCopyOf(const RenderTextureCopyLocation &footprint, const VulkanTexture *texture,
                                  const RenderTextureCopyLocation &subresource, VkOffset3D imageOffset) {
    // Block-compressed formats round row length and image height up to a multiple of 4 texels: a
    // row width of 10 gives (10 + 3) & ~3 = 12, while 8 stays 8.
    const bool blocks = RenderFormatIsBlockCompressed(texture->desc.format);
    const auto roundUp = [blocks](uint32_t n) { return blocks ? (n + 3) & ~3u : n; };
    VkBufferImageCopy region = {};
    region.bufferOffset = footprint.placedFootprint.offset;
    region.bufferRowLength = roundUp(footprint.placedFootprint.rowWidth);
    region.bufferImageHeight = roundUp(footprint.placedFootprint.height);
    region.imageSubresource = layersOf(texture, subresource.subresource.mipLevel, subresource.subresource.arrayIndex);
    region.imageOffset = imageOffset;
    // The extent uses the unrounded footprint size; only the buffer addressing above is rounded.
    region.imageExtent = {footprint.placedFootprint.width, footprint.placedFootprint.height,
                          footprint.placedFootprint.depth};
    return region;
}

} // namespace

// The pool takes the reset-command-buffer flag so that begin can reset this one buffer on its own.
// If the pool cannot be created the constructor returns before any command buffer is allocated.
VulkanCommandList::VulkanCommandList(VulkanCommandQueue *commandQueue) : commandQueue(commandQueue) {
    VulkanDevice *vulkanDevice = commandQueue->device;
    VkCommandPoolCreateInfo poolInfo = {};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    // The pool must belong to the family of the queue this list will be submitted on, which the
    // device derives from the queue's type.
    poolInfo.queueFamilyIndex = vulkanDevice->queueFamilyIndexOf(commandQueue->type);
    VkResult result = vkCreateCommandPool(vulkanDevice->vk, &poolInfo, nullptr, &commandPool);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateCommandPool", result);
        commandPool = VK_NULL_HANDLE;
        return;
    }
    VkCommandBufferAllocateInfo allocateInfo = {};
    allocateInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocateInfo.commandPool = commandPool;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    // A failed allocation is printed and vk is set to null, which the destructor checks before
    // freeing.
    result = vkAllocateCommandBuffers(vulkanDevice->vk, &allocateInfo, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkAllocateCommandBuffers", result);
        vk = VK_NULL_HANDLE;
    }
}

// The buffer is freed before the pool it came from is destroyed; each step is skipped when its
// handle is null.
VulkanCommandList::~VulkanCommandList() {
    VkDevice vulkanDevice = device()->vk;
    if (vk != VK_NULL_HANDLE) {
        vkFreeCommandBuffers(vulkanDevice, commandPool, 1, &vk);
    }
    if (commandPool != VK_NULL_HANDLE) {
        vkDestroyCommandPool(vulkanDevice, commandPool, nullptr);
    }
}

VulkanDevice *VulkanCommandList::device() const {
    return commandQueue->device;
}

// Does nothing when a pass is already open or no framebuffer is set, so consecutive draws share
// one pass. The render-area offset stays at zero, so the pass covers the whole framebuffer.
void VulkanCommandList::openRenderPass() {
    if (activeRenderPass != VK_NULL_HANDLE || targetFramebuffer == nullptr) {
        return;
    }
    VkRenderPassBeginInfo beginInfo = {};
    beginInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    beginInfo.renderPass = targetFramebuffer->renderPass;
    beginInfo.framebuffer = targetFramebuffer->vk;
    beginInfo.renderArea.extent = {targetFramebuffer->width, targetFramebuffer->height};
    vkCmdBeginRenderPass(vk, &beginInfo, VK_SUBPASS_CONTENTS_INLINE);
    // Storing the open pass is how this method and endRenderPass know whether a pass is currently
    // open.
    activeRenderPass = targetFramebuffer->renderPass;
}

void VulkanCommandList::endRenderPass() {
    if (activeRenderPass != VK_NULL_HANDLE) {
        vkCmdEndRenderPass(vk);
        activeRenderPass = VK_NULL_HANDLE;
    }
}

// Resetting first lets the list be recorded again after an earlier submission; with the
// one-time-submit flag, each recording is meant to be submitted once before the next begin. A
// failed begin is only printed.
void VulkanCommandList::begin() {
    vkResetCommandBuffer(vk, 0);
    VkCommandBufferBeginInfo beginInfo = {};
    beginInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    const VkResult result = vkBeginCommandBuffer(vk, &beginInfo);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkBeginCommandBuffer", result);
    }
}

// Any open pass is closed first, because Vulkan does not allow a command buffer to end inside a
// render pass. The framebuffer and layouts are cleared only when ending succeeds, so after a
// failed end they still hold their old values.
void VulkanCommandList::end() {
    endRenderPass();
    const VkResult result = vkEndCommandBuffer(vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkEndCommandBuffer", result);
        return;
    }
    targetFramebuffer = nullptr;
    activeComputePipelineLayout = nullptr;
    activeGraphicsPipelineLayout = nullptr;
    activeRaytracingPipelineLayout = nullptr;
}

void VulkanCommandList::barriers(RenderBarrierStages stages, const RenderBufferBarrier *bufferBarriers,
                                 uint32_t bufferBarriersCount, const RenderTextureBarrier *textureBarriers,
                                 uint32_t textureBarriersCount) {
    // A call with nothing to transition returns here, without closing an open pass.
    if (bufferBarriersCount == 0 && textureBarriersCount == 0) {
        return;
    }
    endRenderPass();
    std::vector<VkBufferMemoryBarrier> &bufferMemoryBarriers =
        threadScratch<VkBufferMemoryBarrier, BufferBarriersTag>();
    std::vector<VkImageMemoryBarrier> &imageMemoryBarriers = threadScratch<VkImageMemoryBarrier, ImageBarriersTag>();
    const RenderDeviceCapabilities &capabilities = device()->capabilities;
    // Both sides use full memory read and write access, so ordering rests on the stage masks
    // rather than on narrowed access masks.
    constexpr VkAccessFlags access = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    // TOP_OF_PIPE keeps the source mask non-zero even when every stage set ORed in below maps to
    // no flags.
    VkPipelineStageFlags sourceStages = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;

    for (uint32_t i = 0; i < bufferBarriersCount; i++) {
        auto *buffer = static_cast<VulkanBuffer *>(bufferBarriers[i].buffer);
        VkBufferMemoryBarrier barrier = {};
        barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
        barrier.srcAccessMask = access;
        barrier.dstAccessMask = access;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = buffer->vk;
        barrier.offset = 0;
        // The barrier always covers the whole buffer, from offset 0 through desc.size bytes.
        barrier.size = buffer->desc.size;
        bufferMemoryBarriers.push_back(barrier);
        sourceStages |= vulkanStagesOf(buffer->barrierStages, capabilities);
        // The stages are stored on the buffer, and the next barrier on it waits on them. Because
        // this happens at record time, command lists must be recorded in the order they are
        // submitted for the tracking to match the GPU.
        buffer->barrierStages = stages;
    }

    for (uint32_t i = 0; i < textureBarriersCount; i++) {
        auto *texture = static_cast<VulkanTexture *>(textureBarriers[i].texture);
        VkImageMemoryBarrier barrier = {};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        barrier.srcAccessMask = access;
        barrier.dstAccessMask = access;
        // The old layout is the tracked one and the new layout is the one requested. For example,
        // a texture whose last barrier asked for a copy-destination layout transitions from that
        // layout here.
        barrier.oldLayout = vulkanLayoutOf(texture->textureLayout);
        barrier.newLayout = vulkanLayoutOf(textureBarriers[i].layout);
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture->vk;
        // Every mip level and array layer is transitioned together, because layout is tracked per
        // texture and not per subresource.
        barrier.subresourceRange = {vulkanAspectOf(texture->desc.format, texture->desc.flags), 0,
                                    texture->desc.mipLevels, 0, texture->desc.arraySize};
        imageMemoryBarriers.push_back(barrier);
        sourceStages |= vulkanStagesOf(texture->barrierStages, capabilities);
        // Updating the tracked layout at record time is what later barriers and copies read as the
        // texture's current layout.
        texture->textureLayout = textureBarriers[i].layout;
        texture->barrierStages = stages;
    }

    // BOTTOM_OF_PIPE keeps the destination mask non-zero when the requested stages map to no
    // flags.
    const VkPipelineStageFlags destinationStages =
        vulkanStagesOf(stages, capabilities) | VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
    vkCmdPipelineBarrier(vk, sourceStages, destinationStages, 0, 0, nullptr, uint32_t(bufferMemoryBarriers.size()),
                         bufferMemoryBarriers.data(), uint32_t(imageMemoryBarriers.size()),
                         imageMemoryBarriers.data());
}

void VulkanCommandList::dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) {
    // Vulkan does not allow dispatches inside a render pass, so any open pass is closed first.
    endRenderPass();
    vkCmdDispatch(vk, threadGroupCountX, threadGroupCountY, threadGroupCountZ);
}

void VulkanCommandList::drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount,
                                      uint32_t startVertexLocation, uint32_t startInstanceLocation) {
    // The framebuffer's pass is opened on first use, so setFramebuffer followed by several draws
    // records them all in one pass.
    openRenderPass();
    vkCmdDraw(vk, vertexCountPerInstance, instanceCount, startVertexLocation, startInstanceLocation);
}

void VulkanCommandList::drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                             uint32_t startIndexLocation, int32_t baseVertexLocation,
                                             uint32_t startInstanceLocation) {
    openRenderPass();
    vkCmdDrawIndexed(vk, indexCountPerInstance, instanceCount, startIndexLocation, baseVertexLocation,
                     startInstanceLocation);
}

// Only binds the pipeline; push constants and descriptor sets use the layout given separately
// through the set*PipelineLayout calls. An unknown pipeline type records nothing.
void VulkanCommandList::setPipeline(const RenderPipeline *renderPipeline) {
    const auto *pipeline = static_cast<const VulkanPipeline *>(renderPipeline);
    const VkPipelineBindPoint bindPoint = bindPointOf(pipeline->type);
    if (bindPoint != VK_PIPELINE_BIND_POINT_MAX_ENUM) {
        vkCmdBindPipeline(vk, bindPoint, pipeline->handle());
    }
}

// The range index picks one of the layout's push-constant ranges. The offset is relative to that
// range's start, the stage flags are the range's narrowed to the caller's stages, and a size of 0
// means the whole range. For a range at offset 16 of 32 bytes, offset 0 with size 0 writes 32
// bytes at 16, and offset 8 with size 4 writes 4 bytes at 24.
void VulkanCommandList::pushConstants(const VulkanPipelineLayout *layout, VkShaderStageFlags stageMask,
                                      uint32_t rangeIndex, const void *data, uint32_t offset, uint32_t size) {
    // With no layout set (or one cleared by end), or with an index past the layout's ranges, the
    // call prints a message and records nothing.
    if (layout == nullptr || rangeIndex >= layout->pushConstantRanges.size()) {
        std::fprintf(stderr, "Push constants need a bound layout with range %u.\n", rangeIndex);
        return;
    }
    const VkPushConstantRange &range = layout->pushConstantRanges[rangeIndex];
    vkCmdPushConstants(vk, layout->vk, range.stageFlags & stageMask, range.offset + offset,
                       size != 0 ? size : range.size, data);
}

// Binds one set at setIndex with no dynamic offsets. Unlike pushConstants, nothing here checks the
// layout, so a layout must be set for this bind point first.
void VulkanCommandList::bindDescriptorSet(VkPipelineBindPoint bindPoint, const VulkanPipelineLayout *layout,
                                          RenderDescriptorSet *descriptorSet, uint32_t setIndex) {
    const VkDescriptorSet set = static_cast<VulkanDescriptorSet *>(descriptorSet)->vk;
    vkCmdBindDescriptorSets(vk, bindPoint, layout->vk, setIndex, 1, &set, 0, nullptr);
}

// Only stores the layout; compute push constants and descriptor sets use it until another layout
// is set or end clears it.
void VulkanCommandList::setComputePipelineLayout(const RenderPipelineLayout *pipelineLayout) {
    activeComputePipelineLayout = static_cast<const VulkanPipelineLayout *>(pipelineLayout);
}

void VulkanCommandList::setComputePushConstants(uint32_t rangeIndex, const void *data, uint32_t offset,
                                                uint32_t size) {
    pushConstants(activeComputePipelineLayout, VK_SHADER_STAGE_COMPUTE_BIT, rangeIndex, data, offset, size);
}

void VulkanCommandList::setComputeDescriptorSet(RenderDescriptorSet *descriptorSet, uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, activeComputePipelineLayout, descriptorSet, setIndex);
}

void VulkanCommandList::setGraphicsPipelineLayout(const RenderPipelineLayout *pipelineLayout) {
    activeGraphicsPipelineLayout = static_cast<const VulkanPipelineLayout *>(pipelineLayout);
}

void VulkanCommandList::setGraphicsPushConstants(uint32_t rangeIndex, const void *data, uint32_t offset,
                                                 uint32_t size) {
    pushConstants(activeGraphicsPipelineLayout, VK_SHADER_STAGE_ALL_GRAPHICS, rangeIndex, data, offset, size);
}

void VulkanCommandList::setGraphicsDescriptorSet(RenderDescriptorSet *descriptorSet, uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, activeGraphicsPipelineLayout, descriptorSet, setIndex);
}

// Records nothing in this back end.
void VulkanCommandList::setGraphicsRootDescriptor(RenderBufferReference, uint32_t) {}

void VulkanCommandList::setRaytracingPipelineLayout(const RenderPipelineLayout *pipelineLayout) {
    activeRaytracingPipelineLayout = static_cast<const VulkanPipelineLayout *>(pipelineLayout);
}

void VulkanCommandList::setRaytracingPushConstants(uint32_t rangeIndex, const void *data, uint32_t offset,
                                                   uint32_t size) {
    // Covers every ray-tracing shader stage; pushConstants narrows this to the stages of the
    // chosen range.
    constexpr VkShaderStageFlags raytracingStages =
        VK_SHADER_STAGE_RAYGEN_BIT_KHR | VK_SHADER_STAGE_ANY_HIT_BIT_KHR | VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR |
        VK_SHADER_STAGE_MISS_BIT_KHR | VK_SHADER_STAGE_INTERSECTION_BIT_KHR | VK_SHADER_STAGE_CALLABLE_BIT_KHR;
    pushConstants(activeRaytracingPipelineLayout, raytracingStages, rangeIndex, data, offset, size);
}

void VulkanCommandList::setRaytracingDescriptorSet(RenderDescriptorSet *descriptorSet, uint32_t setIndex) {
    bindDescriptorSet(VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, activeRaytracingPipelineLayout, descriptorSet,
                      setIndex);
}

void VulkanCommandList::setIndexBuffer(const RenderIndexBufferView *view) {
    // A null view binds nothing. A view without a buffer passes a null buffer handle with the
    // view's offset.
    if (view == nullptr) {
        return;
    }
    const VkBuffer buffer = view->buffer.buffer != nullptr ? asBuffer(view->buffer.buffer)->vk : VK_NULL_HANDLE;
    vkCmdBindIndexBuffer(vk, buffer, view->buffer.offset, vulkanIndexTypeOf(view->format));
}

void VulkanCommandList::setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView *views, uint32_t viewCount,
                                         const RenderInputSlot *) {
    if (views == nullptr || viewCount == 0) {
        return;
    }
    std::vector<VkBuffer> &buffers = threadScratch<VkBuffer, VertexBuffersTag>();
    std::vector<VkDeviceSize> &offsets = threadScratch<VkDeviceSize, VertexOffsetsTag>();
    const VulkanDevice *vulkanDevice = device();
    // Views with no buffer get the device's null buffer at offset 0, so every slot in the range is
    // bound. If the device has no null buffer, they get a null handle.
    const VkBuffer missing = vulkanDevice->nullBuffer ? asBuffer(vulkanDevice->nullBuffer.get())->vk : VK_NULL_HANDLE;
    for (uint32_t i = 0; i < viewCount; i++) {
        buffers.push_back(views[i].buffer.buffer != nullptr ? asBuffer(views[i].buffer.buffer)->vk : missing);
        offsets.push_back(views[i].buffer.buffer != nullptr ? views[i].buffer.offset : 0);
    }
    // The converted buffers and offsets are passed for the whole range, starting at startSlot.
    vkCmdBindVertexBuffers(vk, startSlot, viewCount, buffers.data(), offsets.data());
}

void VulkanCommandList::setViewports(const RenderViewport *viewports, uint32_t count) {
    if (viewports == nullptr || count == 0) {
        return;
    }
    // The assert ties the two struct sizes together; the fields are still converted one by one.
    static_assert(sizeof(RenderViewport) == sizeof(VkViewport));
    // A single viewport goes through a local value and skips the scratch vector; scissors below do
    // the same.
    if (count == 1) {
        const VkViewport viewport = {viewports[0].x,     viewports[0].y,        viewports[0].width,
                                     viewports[0].height, viewports[0].minDepth, viewports[0].maxDepth};
        vkCmdSetViewport(vk, 0, 1, &viewport);
        return;
    }
    std::vector<VkViewport> &converted = threadScratch<VkViewport, ViewportsTag>();
    for (uint32_t i = 0; i < count; i++) {
        const RenderViewport &v = viewports[i];
        converted.push_back({v.x, v.y, v.width, v.height, v.minDepth, v.maxDepth});
    }
    vkCmdSetViewport(vk, 0, count, converted.data());
}

void VulkanCommandList::setScissors(const RenderRect *scissorRects, uint32_t count) {
    if (scissorRects == nullptr || count == 0) {
        return;
    }
    // Edges become an offset plus a size: left 10 and right 110 give a width of 100. A right edge
    // below the left one wraps around to a very large unsigned width.
    const auto toRect = [](const RenderRect &r) {
        return VkRect2D{{r.left, r.top}, {uint32_t(r.right - r.left), uint32_t(r.bottom - r.top)}};
    };
    if (count == 1) {
        const VkRect2D rect = toRect(scissorRects[0]);
        vkCmdSetScissor(vk, 0, 1, &rect);
        return;
    }
    std::vector<VkRect2D> &converted = threadScratch<VkRect2D, ScissorsTag>();
    for (uint32_t i = 0; i < count; i++) {
        converted.push_back(toRect(scissorRects[i]));
    }
    vkCmdSetScissor(vk, 0, count, converted.data());
}

// Closes any pass on the old target; the new target's pass is begun by the next draw or clear.
void VulkanCommandList::setFramebuffer(const RenderFramebuffer *framebuffer) {
    endRenderPass();
    targetFramebuffer = static_cast<const VulkanFramebuffer *>(framebuffer);
}

void VulkanCommandList::setDepthBias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) {
    vkCmdSetDepthBias(vk, depthBias, depthBiasClamp, slopeScaledDepthBias);
}

// vkCmdClearAttachments only works inside a render pass, so this opens one; with no framebuffer
// set it prints a message and returns. With no rects given, the whole framebuffer is cleared.
void VulkanCommandList::clearAttachment(const VkClearAttachment &attachment, const RenderRect *clearRects,
                                        uint32_t clearRectsCount) {
    if (targetFramebuffer == nullptr) {
        std::fprintf(stderr, "Clearing needs a framebuffer to be set first.\n");
        return;
    }
    openRenderPass();
    std::vector<VkClearRect> &rects = threadScratch<VkClearRect, ClearRectsTag>();
    if (clearRects != nullptr && clearRectsCount > 0) {
        for (uint32_t i = 0; i < clearRectsCount; i++) {
            const RenderRect &r = clearRects[i];
            // Each rect clears array layer 0 only (base layer 0, one layer), using the same
            // edge-to-size conversion as the scissors.
            rects.push_back({{{r.left, r.top}, {uint32_t(r.right - r.left), uint32_t(r.bottom - r.top)}}, 0, 1});
        }
    } else {
        rects.push_back({{{0, 0}, {targetFramebuffer->width, targetFramebuffer->height}}, 0, 1});
    }
    vkCmdClearAttachments(vk, 1, &attachment, uint32_t(rects.size()), rects.data());
}

void VulkanCommandList::clearColor(uint32_t attachmentIndex, RenderColor colorValue, const RenderRect *clearRects,
                                   uint32_t clearRectsCount) {
    VkClearAttachment attachment = {};
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    attachment.colorAttachment = attachmentIndex;
    attachment.clearValue.color = {{colorValue.r, colorValue.g, colorValue.b, colorValue.a}};
    clearAttachment(attachment, clearRects, clearRectsCount);
}

void VulkanCommandList::clearDepthStencil(bool clearDepth, bool clearStencil, float depthValue, uint32_t stencilValue,
                                          const RenderRect *clearRects, uint32_t clearRectsCount) {
    // Nothing is recorded when both flags are false. Otherwise the aspect mask holds depth,
    // stencil or both; clearStencil alone gives only the stencil bit.
    if (!clearDepth && !clearStencil) {
        return;
    }
    VkClearAttachment attachment = {};
    attachment.aspectMask = (clearDepth ? VK_IMAGE_ASPECT_DEPTH_BIT : 0) |
                            (clearStencil ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
    attachment.clearValue.depthStencil = {depthValue, stencilValue};
    clearAttachment(attachment, clearRects, clearRectsCount);
}

void VulkanCommandList::copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                                         uint64_t size) {
    endRenderPass();
    // VkBufferCopy lists the source offset first, so the references' offsets are swapped relative
    // to the parameter order.
    const VkBufferCopy region = {srcBuffer.offset, dstBuffer.offset, size};
    vkCmdCopyBuffer(vk, asBuffer(srcBuffer.buffer)->vk, asBuffer(dstBuffer.buffer)->vk, 1, &region);
}

void VulkanCommandList::copyTextureRegion(const RenderTextureCopyLocation &dstLocation,
                                          const RenderTextureCopyLocation &srcLocation, uint32_t dstX, uint32_t dstY,
                                          uint32_t dstZ, const RenderBox *srcBox) {
    endRenderPass();
    const RenderTextureCopyType dstType = dstLocation.type;
    const RenderTextureCopyType srcType = srcLocation.type;
    const VkOffset3D dstOffset = {int32_t(dstX), int32_t(dstY), int32_t(dstZ)};

    // A buffer footprint copied into a texture: the footprint's offset, row width and height
    // address the buffer, and dstX/Y/Z place the data in the image. srcBox is not read on this
    // path.
    if (dstType == RenderTextureCopyType::SUBRESOURCE && srcType == RenderTextureCopyType::PLACED_FOOTPRINT) {
        const VulkanTexture *dst = asTexture(dstLocation.texture);
        const VkBufferImageCopy region = footprintCopyOf(srcLocation, dst, dstLocation, dstOffset);
        vkCmdCopyBufferToImage(vk, asBuffer(srcLocation.buffer)->vk, dst->vk, trackedLayoutOf(dst), 1, &region);
    } else if (dstType == RenderTextureCopyType::PLACED_FOOTPRINT && srcType == RenderTextureCopyType::SUBRESOURCE) {
        // Texture into a buffer footprint: the source box picks the texels, the footprint's
        // offset and row width place them; the footprint starts at the destination position.
        const VulkanTexture *src = asTexture(srcLocation.texture);
        RenderTextureCopyLocation footprint = dstLocation;
        VkOffset3D srcOffset = {0, 0, 0};
        if (srcBox != nullptr) {
            srcOffset = {int32_t(srcBox->left), int32_t(srcBox->top), int32_t(srcBox->front)};
            footprint.placedFootprint.width = srcBox->right - srcBox->left;
            footprint.placedFootprint.height = srcBox->bottom - srcBox->top;
            footprint.placedFootprint.depth = srcBox->back - srcBox->front;
        }
        // The footprint offset moves to the destination position. Height is the box height when a
        // box is given, since it was replaced above. With 4-byte texels, rowWidth 256, height 64
        // and a destination of (2, 3, 1): 8 + 3 × 1024 + 1 × 1024 × 64 = 68616 bytes.
        const uint32_t texelSize = RenderFormatSize(footprint.placedFootprint.format);
        const uint64_t rowPitch = uint64_t(texelSize) * footprint.placedFootprint.rowWidth;
        footprint.placedFootprint.offset += uint64_t(dstX) * texelSize + uint64_t(dstY) * rowPitch +
                                            uint64_t(dstZ) * rowPitch * footprint.placedFootprint.height;
        const VkBufferImageCopy region = footprintCopyOf(footprint, src, srcLocation, srcOffset);
        vkCmdCopyImageToBuffer(vk, src->vk, trackedLayoutOf(src), asBuffer(dstLocation.buffer)->vk, 1, &region);
    } else if (dstType == RenderTextureCopyType::SUBRESOURCE && srcType == RenderTextureCopyType::SUBRESOURCE) {
        const VulkanTexture *dst = asTexture(dstLocation.texture);
        const VulkanTexture *src = asTexture(srcLocation.texture);
        VkImageCopy region = {};
        region.srcSubresource = layersOf(src, srcLocation.subresource.mipLevel, srcLocation.subresource.arrayIndex);
        region.dstSubresource = layersOf(dst, dstLocation.subresource.mipLevel, dstLocation.subresource.arrayIndex);
        region.dstOffset = dstOffset;
        if (srcBox != nullptr) {
            region.srcOffset = {int32_t(srcBox->left), int32_t(srcBox->top), int32_t(srcBox->front)};
            region.extent = {srcBox->right - srcBox->left, srcBox->bottom - srcBox->top, srcBox->back - srcBox->front};
        } else {
            // The whole source subresource, at its mip level's size.
            const uint32_t mip = srcLocation.subresource.mipLevel;
            // For example, a source width of 100 gives 25 at mip 2, and at mip 7 the shift gives
            // 0, which is clamped to 1.
            region.extent = {std::max(src->desc.width >> mip, 1u), std::max(src->desc.height >> mip, 1u),
                             std::max(src->desc.depth >> mip, 1u)};
        }
        vkCmdCopyImage(vk, src->vk, trackedLayoutOf(src), dst->vk, trackedLayoutOf(dst), 1, &region);
    } else {
        // Footprint to footprint prints a message and records nothing.
        std::fprintf(stderr, "copyTextureRegion cannot copy between two buffer footprints.\n");
    }
}

void VulkanCommandList::copyBuffer(const RenderBuffer *dstBuffer, const RenderBuffer *srcBuffer) {
    endRenderPass();
    // The copy is whole-buffer and sized by the destination, so the source must hold at least that
    // many bytes.
    const VkBufferCopy region = {0, 0, asBuffer(dstBuffer)->desc.size};
    vkCmdCopyBuffer(vk, asBuffer(srcBuffer)->vk, asBuffer(dstBuffer)->vk, 1, &region);
}

void VulkanCommandList::copyTexture(const RenderTexture *dstTexture, const RenderTexture *srcTexture) {
    endRenderPass();
    const VulkanTexture *dst = asTexture(dstTexture);
    const VulkanTexture *src = asTexture(srcTexture);
    std::vector<VkImageCopy> &regions = threadScratch<VkImageCopy, ImageCopiesTag>();
    // Copies every mip of array layer 0 only. The level count and sizes come from the destination,
    // so the source needs at least as many levels, each at least as large.
    for (uint32_t level = 0; level < dst->desc.mipLevels; level++) {
        VkImageCopy region = {};
        region.srcSubresource = layersOf(src, level, 0);
        region.dstSubresource = layersOf(dst, level, 0);
        region.extent = {std::max(dst->desc.width >> level, 1u), std::max(dst->desc.height >> level, 1u),
                         std::max(dst->desc.depth >> level, 1u)};
        regions.push_back(region);
    }
    vkCmdCopyImage(vk, src->vk, trackedLayoutOf(src), dst->vk, trackedLayoutOf(dst), uint32_t(regions.size()),
                   regions.data());
}

void VulkanCommandList::resolveTexture(const RenderTexture *dstTexture, const RenderTexture *srcTexture) {
    // Resolves the full texture at the origin. The mode argument is not passed on to Vulkan, so
    // every mode resolves the same way here.
    resolveTextureRegion(dstTexture, 0, 0, srcTexture, nullptr, RenderResolveMode::AVERAGE);
}

// Resolves mip 0 of layer 0 only. With no rect, the extent is the destination's full size; with a
// rect, it is the rect's width and height together with the destination's depth.
void VulkanCommandList::resolveTextureRegion(const RenderTexture *dstTexture, uint32_t dstX, uint32_t dstY,
                                             const RenderTexture *srcTexture, const RenderRect *srcRect,
                                             RenderResolveMode) {
    endRenderPass();
    const VulkanTexture *dst = asTexture(dstTexture);
    const VulkanTexture *src = asTexture(srcTexture);
    VkImageResolve region = {};
    region.srcSubresource = layersOf(src, 0, 0);
    region.dstSubresource = layersOf(dst, 0, 0);
    region.dstOffset = {int32_t(dstX), int32_t(dstY), 0};
    if (srcRect != nullptr) {
        region.srcOffset = {srcRect->left, srcRect->top, 0};
        region.extent = {uint32_t(srcRect->right - srcRect->left), uint32_t(srcRect->bottom - srcRect->top),
                         dst->desc.depth};
    } else {
        region.extent = {dst->desc.width, dst->desc.height, dst->desc.depth};
    }
    vkCmdResolveImage(vk, src->vk, trackedLayoutOf(src), dst->vk, trackedLayoutOf(dst), 1, &region);
}

// Records nothing in this back end.
void VulkanCommandList::discardTexture(const RenderTexture *) {}

void VulkanCommandList::resetQueryPool(const RenderQueryPool *queryPool, uint32_t queryFirstIndex,
                                       uint32_t queryCount) {
    // Vulkan does not allow query resets inside a render pass, so the pass is closed first.
    endRenderPass();
    vkCmdResetQueryPool(vk, static_cast<const VulkanQueryPool *>(queryPool)->vk, queryFirstIndex, queryCount);
}

void VulkanCommandList::writeTimestamp(const RenderQueryPool *queryPool, uint32_t queryIndex) {
    // BOTTOM_OF_PIPE writes the timestamp once all earlier commands have finished. Unlike query
    // resets, this does not close an open pass.
    vkCmdWriteTimestamp(vk, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, static_cast<const VulkanQueryPool *>(queryPool)->vk,
                        queryIndex);
}

} // namespace velt
