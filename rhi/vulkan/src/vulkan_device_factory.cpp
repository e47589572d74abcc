// The device's create operations. Each hands back its object only when the Vulkan objects
// behind it were made; a failure was printed by the object and the caller gets null.
#include "velt/vulkan/vulkan_command_list.h"
#include "velt/vulkan/vulkan_descriptor_set.h"
#include "velt/vulkan/vulkan_device.h"
#include "velt/vulkan/vulkan_framebuffer.h"
#include "velt/vulkan/vulkan_pipelines.h"
#include "velt/vulkan/vulkan_resources.h"

namespace velt {

namespace {

// Returns null when made is false, which destroys the object so its destructor releases any
// partial Vulkan objects. Otherwise the derived pointer converts to the base type on return.
template <typename Result, typename Object>
std::unique_ptr<Result> keepIf(std::unique_ptr<Object> object, bool made) {
    if (!made) {
        return nullptr;
    }
    return object;
}

} // namespace

// Only the set handle is checked. If allocation failed after the pool was made, destroying the
// object also frees that pool.
std::unique_ptr<RenderDescriptorSet> VulkanDevice::createDescriptorSet(const RenderDescriptorSetDesc &desc) {
    auto set = std::make_unique<VulkanDescriptorSet>(this, desc);
    const bool made = set->vk != VK_NULL_HANDLE;
    return keepIf<RenderDescriptorSet>(std::move(set), made);
}

std::unique_ptr<RenderShader> VulkanDevice::createShader(const void *data, uint64_t size, const char *entryPointName,
                                                         RenderShaderFormat format) {
    // Success depends only on the module handle being valid.
    auto shader = std::make_unique<VulkanShader>(this, data, size, entryPointName, format);
    const bool made = shader->vk != VK_NULL_HANDLE;
    return keepIf<RenderShader>(std::move(shader), made);
}

std::unique_ptr<RenderSampler> VulkanDevice::createSampler(const RenderSamplerDesc &desc) {
    auto sampler = std::make_unique<VulkanSampler>(this, desc);
    const bool made = sampler->vk != VK_NULL_HANDLE;
    return keepIf<RenderSampler>(std::move(sampler), made);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createComputePipeline(const RenderComputePipelineDesc &desc) {
    auto pipeline = std::make_unique<VulkanComputePipeline>(this, desc);
    const bool made = pipeline->vk != VK_NULL_HANDLE;
    return keepIf<RenderPipeline>(std::move(pipeline), made);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createGraphicsPipeline(const RenderGraphicsPipelineDesc &desc) {
    auto pipeline = std::make_unique<VulkanGraphicsPipeline>(this, desc);
    const bool made = pipeline->vk != VK_NULL_HANDLE;
    return keepIf<RenderPipeline>(std::move(pipeline), made);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createRaytracingPipeline(const RenderRaytracingPipelineDesc &desc,
                                                                       const RenderPipeline *) {
    auto pipeline = std::make_unique<VulkanRaytracingPipeline>(this, desc);
    const bool made = pipeline->vk != VK_NULL_HANDLE;
    return keepIf<RenderPipeline>(std::move(pipeline), made);
}

// Returned without any success check, unlike the other create calls here.
std::unique_ptr<RenderCommandQueue> VulkanDevice::createCommandQueue(RenderCommandListType type) {
    return std::make_unique<VulkanCommandQueue>(this, type);
}

// The device constructor calls this as well, to create nullBuffer.
std::unique_ptr<RenderBuffer> VulkanDevice::createBuffer(const RenderBufferDesc &desc) {
    auto buffer = std::make_unique<VulkanBuffer>(this, nullptr, desc);
    const bool made = buffer->vk != VK_NULL_HANDLE;
    return keepIf<RenderBuffer>(std::move(buffer), made);
}

std::unique_ptr<RenderTexture> VulkanDevice::createTexture(const RenderTextureDesc &desc) {
    auto texture = std::make_unique<VulkanTexture>(this, nullptr, desc);
    // A texture counts as made only when both its image and its default view exist.
    const bool made = texture->vk != VK_NULL_HANDLE && texture->imageView != VK_NULL_HANDLE;
    return keepIf<RenderTexture>(std::move(texture), made);
}

std::unique_ptr<RenderAccelerationStructure> VulkanDevice::createAccelerationStructure(
    const RenderAccelerationStructureDesc &desc) {
    auto structure = std::make_unique<VulkanAccelerationStructure>(this, desc);
    const bool made = structure->vk != VK_NULL_HANDLE;
    return keepIf<RenderAccelerationStructure>(std::move(structure), made);
}

std::unique_ptr<RenderPool> VulkanDevice::createPool(const RenderPoolDesc &desc) {
    auto pool = std::make_unique<VulkanPool>(this, desc);
    // Checked against nullptr rather than VK_NULL_HANDLE.
    const bool made = pool->vk != nullptr;
    return keepIf<RenderPool>(std::move(pool), made);
}

std::unique_ptr<RenderPipelineLayout> VulkanDevice::createPipelineLayout(const RenderPipelineLayoutDesc &desc) {
    auto layout = std::make_unique<VulkanPipelineLayout>(this, desc);
    const bool made = layout->vk != VK_NULL_HANDLE;
    return keepIf<RenderPipelineLayout>(std::move(layout), made);
}

std::unique_ptr<RenderCommandFence> VulkanDevice::createCommandFence() {
    auto fence = std::make_unique<VulkanCommandFence>(this);
    const bool made = fence->vk != VK_NULL_HANDLE;
    return keepIf<RenderCommandFence>(std::move(fence), made);
}

std::unique_ptr<RenderCommandSemaphore> VulkanDevice::createCommandSemaphore() {
    auto semaphore = std::make_unique<VulkanCommandSemaphore>(this);
    const bool made = semaphore->vk != VK_NULL_HANDLE;
    return keepIf<RenderCommandSemaphore>(std::move(semaphore), made);
}

// Success depends only on the framebuffer handle.
std::unique_ptr<RenderFramebuffer> VulkanDevice::createFramebuffer(const RenderFramebufferDesc &desc) {
    auto framebuffer = std::make_unique<VulkanFramebuffer>(this, desc);
    const bool made = framebuffer->vk != VK_NULL_HANDLE;
    return keepIf<RenderFramebuffer>(std::move(framebuffer), made);
}

std::unique_ptr<RenderQueryPool> VulkanDevice::createQueryPool(uint32_t queryCount) {
    // The requested query count goes straight to the pool object. Success depends only on its
    // handle.
    auto pool = std::make_unique<VulkanQueryPool>(this, queryCount);
    const bool made = pool->vk != VK_NULL_HANDLE;
    return keepIf<RenderQueryPool>(std::move(pool), made);
}

} // namespace velt
