// Buffers, textures, their views, samplers and acceleration structures on Vulkan.
#pragma once

#include "velt/render_interface.h"
#include "velt/vulkan/vulkan_common.h"
#include "velt/vulkan/vulkan_memory.h"

namespace velt {

struct VulkanDevice;
struct VulkanPool;

struct VulkanBuffer : RenderBuffer {
    VkBuffer vk = VK_NULL_HANDLE;
    VulkanDevice *device = nullptr;
    VulkanPool *pool = nullptr;
    VulkanAllocation allocation;
    // Kept so the command list can use desc.size as the range of every barrier on this buffer and
    // as the length of whole-buffer copies.
    RenderBufferDesc desc;
    // Stages named by the last barrier recorded for this buffer on any command list. The next
    // barrier ORs them into its source stages and then replaces them. Starts as NONE.
    RenderBarrierStages barrierStages = RenderBarrierStage::NONE;

    VulkanBuffer(VulkanDevice *device, VulkanPool *pool, const RenderBufferDesc &desc);
    ~VulkanBuffer() override;
    void *map(uint32_t subresource, const RenderRange *readRange) override;
    void unmap(uint32_t subresource, const RenderRange *writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) override;
    void setName(const std::string &name) override;
    uint64_t getDeviceAddress() const override;
};

struct VulkanBufferFormattedView : RenderBufferFormattedView {
    VkBufferView vk = VK_NULL_HANDLE;
    VulkanBuffer *buffer = nullptr;

    VulkanBufferFormattedView(VulkanBuffer *buffer, RenderFormat format);
    ~VulkanBufferFormattedView() override;
};

struct VulkanTexture : RenderTexture {
    VkImage vk = VK_NULL_HANDLE;
    VkImageView imageView = VK_NULL_HANDLE;
    VkFormat imageFormat = VK_FORMAT_UNDEFINED;
    VkImageSubresourceRange imageSubresourceRange = {};
    VulkanDevice *device = nullptr;
    VulkanPool *pool = nullptr;
    VulkanAllocation allocation;
    // Layout the texture is taken to be in, as last set by a recorded barrier. It becomes the old
    // layout of the next barrier and the layout passed to copies and resolves.
    RenderTextureLayout textureLayout = RenderTextureLayout::UNKNOWN;
    // Same role as the buffer's field: the stages of the last barrier, read as source stages by
    // the next one.
    RenderBarrierStages barrierStages = RenderBarrierStage::NONE;
    bool ownsImage = false;
    // Its format and flags give the aspect of barriers and copies, mipLevels and arraySize the
    // range of every barrier, and width, height and depth, shifted per mip, the copy extents.
    RenderTextureDesc desc;

    VulkanTexture(VulkanDevice *device, VulkanPool *pool, const RenderTextureDesc &desc);
    // Wraps an image owned elsewhere (a swap chain's).
    VulkanTexture(VulkanDevice *device, VkImage image);
    ~VulkanTexture() override;
    void fillSubresourceRange();
    VkResult createImageView(VkFormat format);
    void destroyImageView();
    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc &desc) override;
    void setName(const std::string &name) override;
};

struct VulkanTextureView : RenderTextureView {
    VkImageView vk = VK_NULL_HANDLE;
    VulkanTexture *texture = nullptr;
    RenderTextureViewDesc desc;

    VulkanTextureView(VulkanTexture *texture, const RenderTextureViewDesc &desc);
    ~VulkanTextureView() override;
};

struct VulkanSampler : RenderSampler {
    VkSampler vk = VK_NULL_HANDLE;
    VulkanDevice *device = nullptr;

    VulkanSampler(VulkanDevice *device, const RenderSamplerDesc &desc);
    ~VulkanSampler() override;
};

struct VulkanAccelerationStructure : RenderAccelerationStructure {
    VkAccelerationStructureKHR vk = VK_NULL_HANDLE;
    VulkanDevice *device = nullptr;
    RenderAccelerationStructureType type = RenderAccelerationStructureType::UNKNOWN;

    VulkanAccelerationStructure(VulkanDevice *device, const RenderAccelerationStructureDesc &desc);
    ~VulkanAccelerationStructure() override;
};

} // namespace velt
