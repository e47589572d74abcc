// The Vulkan interface (instance and device list) and device (chosen physical device,
// queues, memory allocator, capabilities); the device makes every other Vulkan object.
#pragma once

#include <string>
#include <unordered_set>

#include "velt/render_interface.h"
#include "velt/vulkan.h"
#include "velt/vulkan/vulkan_common.h"
#include "velt/vulkan/vulkan_memory.h"
#include "velt/vulkan/vulkan_queue.h"

namespace velt {

// Holds the Vulkan instance, the names of physical devices that can be passed to createDevice, and
// the capabilities reported to callers.
struct VulkanInterface : RenderInterface {
    VkInstance instance = VK_NULL_HANDLE;
    VkApplicationInfo appInfo = {};
    RenderInterfaceCapabilities capabilities;
    std::vector<std::string> deviceNames;
    // Window-system surface support: SDL's instance extensions were enabled.
    bool surfacesSupported = false;

    VulkanInterface();
    ~VulkanInterface() override;
    std::unique_ptr<RenderDevice> createDevice(const std::string &preferredDeviceName) override;
    const std::vector<std::string> &getDeviceNames() const override { return deviceNames; }
    const RenderInterfaceCapabilities &getCapabilities() const override { return capabilities; }
    // The constructor cannot return an error, so callers use isValid to see whether the instance
    // was created.
    bool isValid() const { return instance != VK_NULL_HANDLE; }
};

// One logical device on a physical device chosen with the help of preferredDeviceName. The
// allocator, queue-family data, capabilities, description and extension set here are shared by all
// objects the device makes.
struct VulkanDevice : RenderDevice {
    VkDevice vk = VK_NULL_HANDLE;
    VulkanInterface *renderInterface = nullptr;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties physicalDeviceProperties = {};
    std::unique_ptr<VulkanMemoryAllocator> allocator;
    // queueFamilyIndexOf answers which family serves a given command-list type.
    uint32_t queueFamilyIndices[3] = {};
    std::vector<VulkanQueueFamily> queueFamilies;
    RenderDeviceCapabilities capabilities;
    RenderDeviceDescription description;
    VkPhysicalDeviceRayTracingPipelinePropertiesKHR rtPipelineProperties = {};
    VkPhysicalDeviceSampleLocationsPropertiesEXT sampleLocationProperties = {};
    std::unique_ptr<RenderBuffer> nullBuffer;
    bool loadStoreOpNoneSupported = false;
    bool nullDescriptorSupported = false;
    // Names of extensions enabled on the device, looked up by hasExtension.
    std::unordered_set<std::string> enabledExtensions;

    // The constructor cannot report failure itself, and isValid shows whether the device was
    // created.
    VulkanDevice(VulkanInterface *renderInterface, const std::string &preferredDeviceName);
    ~VulkanDevice() override;

    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc &desc) override;
    std::unique_ptr<RenderShader> createShader(const void *data, uint64_t size, const char *entryPointName,
                                               RenderShaderFormat format) override;
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc &desc) override;
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc &desc) override;
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc &desc) override;
    std::unique_ptr<RenderPipeline> createRaytracingPipeline(const RenderRaytracingPipelineDesc &desc,
                                                             const RenderPipeline *previousPipeline) override;
    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc &desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc &desc) override;
    std::unique_ptr<RenderAccelerationStructure> createAccelerationStructure(
        const RenderAccelerationStructureDesc &desc) override;
    std::unique_ptr<RenderPool> createPool(const RenderPoolDesc &desc) override;
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc &desc) override;
    std::unique_ptr<RenderCommandFence> createCommandFence() override;
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc &desc) override;
    std::unique_ptr<RenderQueryPool> createQueryPool(uint32_t queryCount) override;
    void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo &buildInfo, const RenderBottomLevelASMesh *meshes,
                                   uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) override;
    void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo &buildInfo, const RenderTopLevelASInstance *instances,
                                uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) override;
    void setShaderBindingTableInfo(RenderShaderBindingTableInfo &tableInfo, const RenderShaderBindingGroups &groups,
                                   const RenderPipeline *pipeline, RenderDescriptorSet **descriptorSets,
                                   uint32_t descriptorSetCount) override;
    const RenderDeviceCapabilities &getCapabilities() const override { return capabilities; }
    const RenderDeviceDescription &getDescription() const override { return description; }
    RenderSampleCounts getSampleCountsSupported(RenderFormat format) const override;
    // Both reserved entries always return 0.
    uint64_t reservedA() override { return 0; }
    uint64_t reservedB() override { return 0; }

    bool isValid() const { return vk != VK_NULL_HANDLE; }
    uint32_t queueFamilyIndexOf(RenderCommandListType type) const;
    // Each call builds a std::string from name, because the set is looked up by std::string.
    bool hasExtension(const char *name) const { return enabledExtensions.count(name) != 0; }
};

} // namespace velt
