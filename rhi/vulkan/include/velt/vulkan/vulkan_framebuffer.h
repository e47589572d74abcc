// Framebuffers (each with a render pass of its own) and timestamp query pools on Vulkan.
#pragma once

#include "velt/vulkan/vulkan_resources.h"

namespace velt {

// Owns a framebuffer with its own render pass. Attachment pointers are not owned and are kept so
// contains can test membership, and width and height are reported to callers.
struct VulkanFramebuffer : RenderFramebuffer {
    VulkanDevice *device = nullptr;
    VkFramebuffer vk = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    std::vector<const VulkanTexture *> colorAttachments;
    const VulkanTexture *depthAttachment = nullptr;
    // The depth attachment uses a view that this framebuffer owns, while color attachments are
    // kept only as texture pointers.
    std::unique_ptr<VulkanTextureView> depthAttachmentView;
    bool depthAttachmentReadOnly = false;
    uint32_t width = 0;
    uint32_t height = 0;

    VulkanFramebuffer(VulkanDevice *device, const RenderFramebufferDesc &desc);
    ~VulkanFramebuffer() override;
    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
    // Tells whether the given texture is one of this framebuffer's attachments.
    bool contains(const VulkanTexture *texture) const;
};

// results holds one 64-bit value per query. getCount is its size, and getResults points into it.
struct VulkanQueryPool : RenderQueryPool {
    VulkanDevice *device = nullptr;
    std::vector<uint64_t> results;
    VkQueryPool vk = VK_NULL_HANDLE;

    VulkanQueryPool(VulkanDevice *device, uint32_t queryCount);
    ~VulkanQueryPool() override;
    void queryResults() override;
    const uint64_t *getResults() const override { return results.data(); }
    uint32_t getCount() const override { return uint32_t(results.size()); }
};

} // namespace velt
