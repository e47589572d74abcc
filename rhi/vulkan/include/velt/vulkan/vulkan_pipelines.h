// Shaders, descriptor-set layouts, pipeline layouts and pipelines on Vulkan.
#pragma once

#include <unordered_map>

#include "velt/render_interface.h"
#include "velt/vulkan/vulkan_common.h"

namespace velt {

struct VulkanDevice;

// Keeps the module handle and its own copy of the entry-point name, so the caller's string need
// not outlive the shader.
struct VulkanShader : RenderShader {
    VkShaderModule vk = VK_NULL_HANDLE;
    std::string entryPointName;
    VulkanDevice *device = nullptr;
    RenderShaderFormat format = RenderShaderFormat::UNKNOWN;

    VulkanShader(VulkanDevice *device, const void *data, uint64_t size, const char *entryPointName,
                 RenderShaderFormat format);
    ~VulkanShader() override;
    void reserved() override;
};

// Copying is deleted, so only one object holds the Vulkan layout handle.
struct VulkanSetLayout {
    VkDescriptorSetLayout vk = VK_NULL_HANDLE;
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    std::vector<uint32_t> descriptorIndexBases;
    // Has one entry per descriptor in the set, since descriptorCount is its size.
    std::vector<uint32_t> descriptorBindingIndices;
    VulkanDevice *device = nullptr;

    VulkanSetLayout(VulkanDevice *device, const RenderDescriptorSetDesc &desc);
    ~VulkanSetLayout();
    VulkanSetLayout(const VulkanSetLayout &) = delete;
    VulkanSetLayout &operator=(const VulkanSetLayout &) = delete;

    uint32_t descriptorCount() const { return uint32_t(descriptorBindingIndices.size()); }
};

// The pipeline layout owns its set layouts through unique_ptr, so they live as long as the layout
// does.
struct VulkanPipelineLayout : RenderPipelineLayout {
    VkPipelineLayout vk = VK_NULL_HANDLE;
    std::vector<VkPushConstantRange> pushConstantRanges;
    std::vector<std::unique_ptr<VulkanSetLayout>> descriptorSetLayouts;
    VulkanDevice *device = nullptr;

    VulkanPipelineLayout(VulkanDevice *device, const RenderPipelineLayoutDesc &desc);
    ~VulkanPipelineLayout() override;
};

// Base of the three pipeline kinds. It stores the device and type, and handle returns the
// VkPipeline of any kind without the caller knowing the subclass.
struct VulkanPipeline : RenderPipeline {
    VulkanDevice *device = nullptr;
    RenderPipelineType type = RenderPipelineType::UNKNOWN;

    VulkanPipeline(VulkanDevice *device, RenderPipelineType type) : device(device), type(type) {}
    void setName(const std::string &name) const override;
    RenderPipelineProgram getProgram(const std::string &name) const override;
    virtual VkPipeline handle() const = 0;
};

struct VulkanComputePipeline : VulkanPipeline {
    VkPipeline vk = VK_NULL_HANDLE;

    VulkanComputePipeline(VulkanDevice *device, const RenderComputePipelineDesc &desc);
    ~VulkanComputePipeline() override;
    VkPipeline handle() const override { return vk; }
};

struct VulkanGraphicsPipeline : VulkanPipeline {
    VkPipeline vk = VK_NULL_HANDLE;
    // A graphics pipeline also stores a render pass next to its pipeline handle.
    VkRenderPass renderPass = VK_NULL_HANDLE;

    VulkanGraphicsPipeline(VulkanDevice *device, const RenderGraphicsPipelineDesc &desc);
    ~VulkanGraphicsPipeline() override;
    VkPipeline handle() const override { return vk; }
};

struct VulkanRaytracingPipeline : VulkanPipeline {
    VkPipeline vk = VK_NULL_HANDLE;
    // Maps program names to indices for the getProgram override.
    std::unordered_map<std::string, uint32_t> nameProgramMap;
    uint32_t groupCount = 0;
    uint32_t descriptorSetCount = 0;

    VulkanRaytracingPipeline(VulkanDevice *device, const RenderRaytracingPipelineDesc &desc);
    ~VulkanRaytracingPipeline() override;
    RenderPipelineProgram getProgram(const std::string &name) const override;
    VkPipeline handle() const override { return vk; }
};

// Specialisation information for one stage; entries and data live in the builder.
struct VulkanSpecialization {
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<uint32_t> values;
    VkSpecializationInfo info = {};

    // Because the entries and values live in this object, whatever build returns can only be used
    // while this object is alive.
    const VkSpecializationInfo *build(const RenderSpecConstant *constants, uint32_t count);
};

// A render pass compatible with framebuffers of these formats and sample count, or null.
VkRenderPass createCompatibleRenderPass(VulkanDevice *device, const VkFormat *colorFormats, uint32_t colorCount,
                                        VkFormat depthFormat, VkSampleCountFlagBits sampleCount);

} // namespace velt
