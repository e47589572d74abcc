// Descriptor sets on Vulkan: each set owns its layout and a pool sized exactly for it.
#pragma once

#include "velt/vulkan/vulkan_pipelines.h"

namespace velt {

struct VulkanDescriptorSet : RenderDescriptorSet {
    VkDescriptorSet vk = VK_NULL_HANDLE;
    std::unique_ptr<VulkanSetLayout> setLayout;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VulkanDevice *device = nullptr;
    // Descriptor indices below this exist: the layout's total, or for a boundless last range
    // its start plus the count the set was allocated with.
    uint32_t descriptorLimit = 0;

    VulkanDescriptorSet(VulkanDevice *device, const RenderDescriptorSetDesc &desc);
    ~VulkanDescriptorSet() override;
    void setBuffer(uint32_t descriptorIndex, const RenderBuffer *buffer, uint64_t bufferSize,
                   const RenderBufferStructuredView *bufferStructuredView,
                   const RenderBufferFormattedView *bufferFormattedView) override;
    void setTexture(uint32_t descriptorIndex, const RenderTexture *texture, RenderTextureLayout textureLayout,
                    const RenderTextureView *textureView) override;
    void setSampler(uint32_t descriptorIndex, const RenderSampler *sampler) override;
    void setAccelerationStructure(uint32_t descriptorIndex,
                                  const RenderAccelerationStructure *accelerationStructure) override;

private:
    // Writes one descriptor; false (and nothing written) for an index outside the set.
    bool write(uint32_t descriptorIndex, const VkDescriptorImageInfo *imageInfo,
               const VkDescriptorBufferInfo *bufferInfo, const VkBufferView *texelBufferView, const void *next);
};

} // namespace velt
