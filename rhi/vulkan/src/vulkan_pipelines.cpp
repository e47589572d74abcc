/*
 * Turns backend-neutral shader, descriptor-set, pipeline-layout and pipeline descriptions into
 * Vulkan objects. Small helpers map render enums onto Vulkan enums and give the Vulkan MAX_ENUM
 * value for anything out of range. Each wrapper creates its handle in the constructor, logs a
 * failed Vulkan call and leaves the handle as VK_NULL_HANDLE, and its destructor destroys only
 * handles that are not null. Arrays that Vulkan reads during creation are gathered in per-thread
 * scratch vectors and must stay alive until the create call returns. A graphics pipeline builds
 * and owns a render pass that matches its target formats, and a pipeline layout owns the set
 * layouts it creates.
 */
#include "velt/vulkan/vulkan_pipelines.h"

#include <cmath>

#include "velt/vulkan/vulkan_device.h"
#include "velt/vulkan/vulkan_formats.h"
#include "velt/vulkan/vulkan_resources.h"
#include "velt/vulkan/vulkan_rules.h"

namespace velt {

namespace {

// Empty tag types that serve only as template arguments to threadScratch, so each scratch use gets
// its own instantiation.
struct ImmutableSamplersTag;
struct SetLayoutHandlesTag;
struct StagesTag;
struct BindingsTag;
struct AttributesTag;
struct BlendTag;
struct AttachmentsTag;
struct LocationsTag;

// Render values 1 to 6 map by subtracting one, so 1 becomes VK_PRIMITIVE_TOPOLOGY_POINT_LIST
// (value 0); 0 and anything above 6 give MAX_ENUM.
VkPrimitiveTopology topologyOf(RenderPrimitiveTopology topology) {
    const uint32_t n = uint32_t(topology);
    return (n >= 1 && n <= 6) ? VkPrimitiveTopology(n - 1) : VK_PRIMITIVE_TOPOLOGY_MAX_ENUM;
}

// Any value other than NONE, FRONT or BACK gives VK_CULL_MODE_FLAG_BITS_MAX_ENUM.
VkCullModeFlags cullModeOf(RenderCullMode mode) {
    switch (mode) {
    case RenderCullMode::NONE: return VK_CULL_MODE_NONE;
    case RenderCullMode::FRONT: return VK_CULL_MODE_FRONT_BIT;
    case RenderCullMode::BACK: return VK_CULL_MODE_BACK_BIT;
    default: return VK_CULL_MODE_FLAG_BITS_MAX_ENUM;
    }
}

// A lookup table is used because its order does not follow Vulkan's numeric values, so plain
// offset arithmetic would not work. For example, input 1 gives ZERO and 5 gives SRC_ALPHA, while 0
// or 18 gives MAX_ENUM.
VkBlendFactor blendOf(RenderBlend blend) {
    static constexpr VkBlendFactor table[] = {
        VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_SRC_COLOR, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
        VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_DST_ALPHA,
        VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA, VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR,
        VK_BLEND_FACTOR_SRC_ALPHA_SATURATE, VK_BLEND_FACTOR_CONSTANT_COLOR, VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR,
        VK_BLEND_FACTOR_SRC1_COLOR, VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR, VK_BLEND_FACTOR_SRC1_ALPHA,
        VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA,
    };
    const uint32_t n = uint32_t(blend);
    return (n >= 1 && n <= 17) ? table[n - 1] : VK_BLEND_FACTOR_MAX_ENUM;
}

// Values 1 to 5 map by subtracting one, so 1 becomes VK_BLEND_OP_ADD (0) and 5 becomes
// VK_BLEND_OP_MAX (4).
VkBlendOp blendOperationOf(RenderBlendOperation operation) {
    const uint32_t n = uint32_t(operation);
    return (n >= 1 && n <= 5) ? VkBlendOp(n - 1) : VK_BLEND_OP_MAX_ENUM;
}

// A table is needed because this order (CLEAR, SET, COPY, ...) differs from Vulkan's numbering;
// for example, input 2 gives VK_LOGIC_OP_SET, and values outside 1 to 16 give MAX_ENUM.
VkLogicOp logicOf(RenderLogicOperation operation) {
    static constexpr VkLogicOp table[] = {
        VK_LOGIC_OP_CLEAR, VK_LOGIC_OP_SET, VK_LOGIC_OP_COPY, VK_LOGIC_OP_COPY_INVERTED, VK_LOGIC_OP_NO_OP,
        VK_LOGIC_OP_INVERT, VK_LOGIC_OP_AND, VK_LOGIC_OP_NAND, VK_LOGIC_OP_OR, VK_LOGIC_OP_NOR, VK_LOGIC_OP_XOR,
        VK_LOGIC_OP_EQUIVALENT, VK_LOGIC_OP_AND_REVERSE, VK_LOGIC_OP_AND_INVERTED, VK_LOGIC_OP_OR_REVERSE,
        VK_LOGIC_OP_OR_INVERTED,
    };
    const uint32_t n = uint32_t(operation);
    return (n >= 1 && n <= 16) ? table[n - 1] : VK_LOGIC_OP_MAX_ENUM;
}

// Values 1 to 8 map by subtracting one onto VK_STENCIL_OP_KEEP (0) through
// VK_STENCIL_OP_DECREMENT_AND_WRAP (7).
VkStencilOp stencilOf(RenderStencilOp operation) {
    const uint32_t n = uint32_t(operation);
    return (n >= 1 && n <= 8) ? VkStencilOp(n - 1) : VK_STENCIL_OP_MAX_ENUM;
}

// The operations and comparison come from the per-face desc, but the read mask, write mask and
// reference come from the pipeline, so front and back faces always share them.
VkStencilOpState stencilStateOf(const RenderStencilOpDesc &desc, const RenderGraphicsPipelineDesc &pipeline) {
    VkStencilOpState state = {};
    state.passOp = stencilOf(desc.passOp);
    state.failOp = stencilOf(desc.failOp);
    state.depthFailOp = stencilOf(desc.depthFailOp);
    state.compareOp = vulkanCompareOf(desc.compareFunction);
    state.compareMask = pipeline.stencilReadMask;
    state.writeMask = pipeline.stencilWriteMask;
    state.reference = pipeline.stencilReference;
    return state;
}

} // namespace

// Returns nullptr when there are no constants, which means no specialization. Otherwise it returns
// a pointer into this object, so the object must outlive the pipeline-creation call that reads it.
const VkSpecializationInfo *VulkanSpecialization::build(const RenderSpecConstant *constants, uint32_t count) {
    if (count == 0) {
        return nullptr;
    }
    // The member vectors are resized, not appended to, so calling build again replaces the
    // previous constants.
    entries.resize(count);
    values.resize(count);
    for (uint32_t i = 0; i < count; i++) {
        // Each constant occupies 4 bytes at offset 4*i; for example, three constants sit at
        // offsets 0, 4 and 8, and dataSize becomes 12.
        entries[i] = {constants[i].index, 4 * i, 4};
        values[i] = constants[i].value;
    }
    info.mapEntryCount = count;
    info.pMapEntries = entries.data();
    info.dataSize = 4 * size_t(count);
    info.pData = values.data();
    return &info;
}

// A null entry-point name is stored as an empty string, so later c_str() calls always have
// something to return.
VulkanShader::VulkanShader(VulkanDevice *device, const void *data, uint64_t size, const char *entryPointName,
                           RenderShaderFormat format)
    : entryPointName(entryPointName != nullptr ? entryPointName : ""), device(device), format(format) {
    VkShaderModuleCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // codeSize is the byte count, while pCode treats the same data as 32-bit words.
    createInfo.codeSize = size;
    createInfo.pCode = static_cast<const uint32_t *>(data);
    const VkResult result = vkCreateShaderModule(device->vk, &createInfo, nullptr, &vk);
    // On failure the shader object still exists but holds no module; stages built from it would
    // pass a null module.
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateShaderModule", result);
        vk = VK_NULL_HANDLE;
    }
}

// Only a module that was actually created is destroyed.
VulkanShader::~VulkanShader() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyShaderModule(device->vk, vk, nullptr);
    }
}

void VulkanShader::reserved() {}

// Builds one Vulkan binding per descriptor range. It also records, for every individual
// descriptor, which range it belongs to and where that range starts in the flattened order.
VulkanSetLayout::VulkanSetLayout(VulkanDevice *device, const RenderDescriptorSetDesc &desc) : device(device) {
    // Only the last range can be boundless, and only when at least one range exists.
    const bool boundless = desc.lastRangeIsBoundless && desc.descriptorRangesCount > 0;
    if (boundless && !device->capabilities.descriptorIndexing) {
        // Without descriptor indexing a variable-count binding cannot be made; callers size
        // a fixed array within the per-stage limit instead.
        std::fprintf(stderr, "Boundless descriptor ranges need descriptor indexing, which this device lacks.\n");
        // Returns with no bindings and no layout created.
        return;
    }

    // All immutable samplers are collected first, so the pointers taken in the next loop do not
    // move when the vector grows.
    std::vector<VkSampler> &immutableSamplers = threadScratch<VkSampler, ImmutableSamplersTag>();
    for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const RenderDescriptorRange &range = desc.descriptorRanges[i];
        if (range.immutableSampler != nullptr) {
            for (uint32_t j = 0; j < range.count; j++) {
                immutableSamplers.push_back(static_cast<const VulkanSampler *>(range.immutableSampler[j])->vk);
            }
        }
    }

    // Running offset into immutableSamplers; it advances only for ranges that have immutable
    // samplers, in the same order as the collecting loop.
    uint32_t samplerSlice = 0;
    for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const RenderDescriptorRange &range = desc.descriptorRanges[i];
        VkDescriptorSetLayoutBinding binding = {};
        binding.binding = range.binding;
        binding.descriptorType = vulkanDescriptorTypeOf(range.type);
        binding.descriptorCount = range.count;
        // Every binding is visible to all shader stages, whatever the caller asked for.
        binding.stageFlags = VK_SHADER_STAGE_ALL;
        if (range.immutableSampler != nullptr) {
            binding.pImmutableSamplers = immutableSamplers.data() + samplerSlice;
            samplerSlice += range.count;
        }
        // base is the number of descriptors in earlier ranges. With range counts 2 and 3,
        // descriptorIndexBases becomes [0,0,2,2,2] and descriptorBindingIndices becomes
        // [0,0,1,1,1], so flat index 3 is element 3-2=1 of range 1.
        const uint32_t base = uint32_t(descriptorBindingIndices.size());
        descriptorIndexBases.insert(descriptorIndexBases.end(), range.count, base);
        descriptorBindingIndices.insert(descriptorBindingIndices.end(), range.count, i);
        bindings.push_back(binding);
    }

    VkDescriptorSetLayoutCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    createInfo.bindingCount = uint32_t(bindings.size());
    createInfo.pBindings = bindings.data();
    std::vector<VkDescriptorBindingFlags> bindingFlags;
    VkDescriptorSetLayoutBindingFlagsCreateInfo flagsInfo = {};
    flagsInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO;
    // Only the final binding gets the variable-count, partially-bound and update-after-bind flags;
    // all other bindings keep flag 0.
    if (boundless) {
        bindingFlags.assign(bindings.size(), 0);
        bindingFlags.back() = VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT | VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT |
                              VK_DESCRIPTOR_BINDING_VARIABLE_DESCRIPTOR_COUNT_BIT;
        flagsInfo.bindingCount = uint32_t(bindingFlags.size());
        flagsInfo.pBindingFlags = bindingFlags.data();
        // A layout with update-after-bind bindings requires this pool flag on the layout itself.
        createInfo.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
        createInfo.pNext = &flagsInfo;
    }
    const VkResult result = vkCreateDescriptorSetLayout(device->vk, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateDescriptorSetLayout", result);
        vk = VK_NULL_HANDLE;
    }
    // Clears the pointers into the scratch sampler vector once the layout exists, so the stored
    // bindings keep no pointer into that storage.
    for (VkDescriptorSetLayoutBinding &binding : bindings) {
        binding.pImmutableSamplers = nullptr;
    }
}

VulkanSetLayout::~VulkanSetLayout() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyDescriptorSetLayout(device->vk, vk, nullptr);
    }
}

// Set layouts are created in order, so the handle at position i is descriptor set i of the
// pipeline layout.
VulkanPipelineLayout::VulkanPipelineLayout(VulkanDevice *device, const RenderPipelineLayoutDesc &desc)
    : device(device) {
    for (uint32_t i = 0; i < desc.pushConstantRangesCount; i++) {
        const RenderPushConstantRange &range = desc.pushConstantRanges[i];
        pushConstantRanges.push_back({vulkanShaderStagesOf(range.stageFlags), range.offset, range.size});
    }
    std::vector<VkDescriptorSetLayout> &handles = threadScratch<VkDescriptorSetLayout, SetLayoutHandlesTag>();
    // Each set layout is owned here, so it lives as long as this pipeline layout.
    for (uint32_t i = 0; i < desc.descriptorSetDescsCount; i++) {
        descriptorSetLayouts.push_back(std::make_unique<VulkanSetLayout>(device, desc.descriptorSetDescs[i]));
        // Stops at the first failed set layout without calling vkCreatePipelineLayout.
        if (descriptorSetLayouts.back()->vk == VK_NULL_HANDLE) {
            // A pipeline layout with a missing set layout cannot be made correctly.
            return;
        }
        handles.push_back(descriptorSetLayouts.back()->vk);
    }
    VkPipelineLayoutCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    createInfo.setLayoutCount = uint32_t(handles.size());
    createInfo.pSetLayouts = handles.data();
    createInfo.pushConstantRangeCount = uint32_t(pushConstantRanges.size());
    createInfo.pPushConstantRanges = pushConstantRanges.data();
    const VkResult result = vkCreatePipelineLayout(device->vk, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreatePipelineLayout", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanPipelineLayout::~VulkanPipelineLayout() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyPipelineLayout(device->vk, vk, nullptr);
    }
}

// Names are ignored on this backend.
void VulkanPipeline::setName(const std::string &) const {}

// Always returns a program with value 0, whatever name is passed.
RenderPipelineProgram VulkanPipeline::getProgram(const std::string &) const {
    return {0};
}

VulkanComputePipeline::VulkanComputePipeline(VulkanDevice *device, const RenderComputePipelineDesc &desc)
    : VulkanPipeline(device, RenderPipelineType::COMPUTE) {
    const auto *shader = static_cast<const VulkanShader *>(desc.computeShader);
    const auto *layout = static_cast<const VulkanPipelineLayout *>(desc.pipelineLayout);
    // The specialization object is a local and lives until the end of the constructor, after
    // vkCreateComputePipelines has read it.
    VulkanSpecialization specialization;
    VkComputePipelineCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    createInfo.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    createInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    createInfo.stage.module = shader->vk;
    createInfo.stage.pName = shader->entryPointName.c_str();
    createInfo.stage.pSpecializationInfo = specialization.build(desc.specConstants, desc.specConstantsCount);
    createInfo.layout = layout->vk;
    // Passes no pipeline cache and creates exactly one pipeline.
    const VkResult result = vkCreateComputePipelines(device->vk, VK_NULL_HANDLE, 1, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateComputePipelines", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanComputePipeline::~VulkanComputePipeline() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyPipeline(device->vk, vk, nullptr);
    }
}

VulkanGraphicsPipeline::VulkanGraphicsPipeline(VulkanDevice *device, const RenderGraphicsPipelineDesc &desc)
    : VulkanPipeline(device, RenderPipelineType::GRAPHICS) {
    // One specialization block is shared by every stage, so all stages see the same constant
    // values.
    VulkanSpecialization specialization;
    const VkSpecializationInfo *specializationInfo = specialization.build(desc.specConstants, desc.specConstantsCount);

    std::vector<VkPipelineShaderStageCreateInfo> &stages = threadScratch<VkPipelineShaderStageCreateInfo, StagesTag>();
    // A null shader skips that stage, so a pipeline can be made without a geometry or pixel
    // shader.
    auto addStage = [&](const RenderShader *renderShader, VkShaderStageFlagBits stage) {
        if (renderShader == nullptr) {
            return;
        }
        const auto *shader = static_cast<const VulkanShader *>(renderShader);
        VkPipelineShaderStageCreateInfo stageInfo = {};
        stageInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stageInfo.stage = stage;
        stageInfo.module = shader->vk;
        stageInfo.pName = shader->entryPointName.c_str();
        stageInfo.pSpecializationInfo = specializationInfo;
        stages.push_back(stageInfo);
    };
    // Stages are added in the order vertex, geometry, fragment.
    addStage(desc.vertexShader, VK_SHADER_STAGE_VERTEX_BIT);
    addStage(desc.geometryShader, VK_SHADER_STAGE_GEOMETRY_BIT);
    addStage(desc.pixelShader, VK_SHADER_STAGE_FRAGMENT_BIT);

    std::vector<VkVertexInputBindingDescription> &vertexBindings =
        threadScratch<VkVertexInputBindingDescription, BindingsTag>();
    for (uint32_t i = 0; i < desc.inputSlotsCount; i++) {
        const RenderInputSlot &slot = desc.inputSlots[i];
        // Only PER_INSTANCE_DATA selects the instance rate; any other classification is treated as
        // per-vertex.
        vertexBindings.push_back({slot.index, slot.stride,
                                  slot.classification == RenderInputSlotClassification::PER_INSTANCE_DATA
                                      ? VK_VERTEX_INPUT_RATE_INSTANCE
                                      : VK_VERTEX_INPUT_RATE_VERTEX});
    }
    std::vector<VkVertexInputAttributeDescription> &attributes =
        threadScratch<VkVertexInputAttributeDescription, AttributesTag>();
    for (uint32_t i = 0; i < desc.inputElementsCount; i++) {
        const RenderInputElement &element = desc.inputElements[i];
        attributes.push_back(
            {element.location, element.slotIndex, vulkanFormatOf(element.format), element.alignedByteOffset});
    }
    VkPipelineVertexInputStateCreateInfo vertexInput = {};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = uint32_t(vertexBindings.size());
    vertexInput.pVertexBindingDescriptions = vertexBindings.data();
    vertexInput.vertexAttributeDescriptionCount = uint32_t(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.data();

    VkPipelineInputAssemblyStateCreateInfo inputAssembly = {};
    inputAssembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    inputAssembly.topology = topologyOf(desc.primitiveTopology);
    // Primitive restart is on only for line and triangle strips; list topologies have it off.
    inputAssembly.primitiveRestartEnable = desc.primitiveTopology == RenderPrimitiveTopology::LINE_STRIP ||
                                           desc.primitiveTopology == RenderPrimitiveTopology::TRIANGLE_STRIP;

    VkPipelineViewportStateCreateInfo viewportState = {};
    viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    // One viewport per render target. With no colour targets, a depth target still needs one
    // viewport and a pipeline with neither gets none; for example, 3 targets give 3 viewports and
    // a depth-only pass gives 1.
    const uint32_t viewportCount = desc.renderTargetCount > 0 ? desc.renderTargetCount
                                   : desc.depthTargetFormat != RenderFormat::UNKNOWN ? 1
                                                                                     : 0;
    // Only the counts are set because viewport and scissor are dynamic state supplied when
    // drawing.
    viewportState.viewportCount = viewportCount;
    viewportState.scissorCount = viewportCount;

    VkPipelineRasterizationStateCreateInfo rasterization = {};
    rasterization.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    // Depth clamping is the inverse of depth clipping: turning clipping off clamps depth instead.
    rasterization.depthClampEnable = !desc.depthClipEnabled;
    rasterization.polygonMode = VK_POLYGON_MODE_FILL;
    rasterization.cullMode = cullModeOf(desc.cullMode);
    rasterization.frontFace = desc.frontFace == RenderFrontFace::COUNTER_CLOCKWISE ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                                                                   : VK_FRONT_FACE_CLOCKWISE;
    rasterization.lineWidth = 1.0f;
    // With dynamic depth bias, bias is enabled here and the factors come from
    // VK_DYNAMIC_STATE_DEPTH_BIAS when commands are recorded.
    if (desc.dynamicDepthBiasEnabled) {
        rasterization.depthBiasEnable = true;
    } else {
        // Static bias is enabled only if at least one of the three values is nonzero.
        rasterization.depthBiasEnable = desc.depthBias != 0 || desc.depthBiasClamp != 0.0f ||
                                        desc.slopeScaledDepthBias != 0.0f;
        rasterization.depthBiasConstantFactor = float(desc.depthBias);
        rasterization.depthBiasClamp = desc.depthBiasClamp;
        rasterization.depthBiasSlopeFactor = desc.slopeScaledDepthBias;
    }

    VkPipelineMultisampleStateCreateInfo multisample = {};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    // The sample count is cast directly, which works because each VkSampleCountFlagBits value
    // equals its count (4 gives VK_SAMPLE_COUNT_4_BIT).
    multisample.rasterizationSamples = VkSampleCountFlagBits(desc.multisampling.sampleCount);
    multisample.alphaToCoverageEnable = desc.alphaToCoverageEnabled;
    VkPipelineSampleLocationsStateCreateInfoEXT sampleLocationsState = {};
    sampleLocationsState.sType = VK_STRUCTURE_TYPE_PIPELINE_SAMPLE_LOCATIONS_STATE_CREATE_INFO_EXT;
    std::vector<VkSampleLocationEXT> &locations = threadScratch<VkSampleLocationEXT, LocationsTag>();
    // Custom sample locations use a 1x1 pixel grid, so there is one location per sample. They are
    // capped at 16 entries, and each coordinate is converted using the device's reported
    // coordinate range.
    if (desc.multisampling.sampleLocationsEnabled) {
        const float *range = device->sampleLocationProperties.sampleLocationCoordinateRange;
        for (uint32_t i = 0; i < desc.multisampling.sampleCount && i < 16; i++) {
            const RenderMultisamplingLocation &location = desc.multisampling.sampleLocations[i];
            locations.push_back({vulkanSampleLocationOf(location.x, range[0], range[1]),
                                 vulkanSampleLocationOf(location.y, range[0], range[1])});
        }
        sampleLocationsState.sampleLocationsEnable = true;
        sampleLocationsState.sampleLocationsInfo.sType = VK_STRUCTURE_TYPE_SAMPLE_LOCATIONS_INFO_EXT;
        // Locations per pixel must match the rasterization sample count set above.
        sampleLocationsState.sampleLocationsInfo.sampleLocationsPerPixel = multisample.rasterizationSamples;
        sampleLocationsState.sampleLocationsInfo.sampleLocationGridSize = {1, 1};
        sampleLocationsState.sampleLocationsInfo.sampleLocationsCount = uint32_t(locations.size());
        sampleLocationsState.sampleLocationsInfo.pSampleLocations = locations.data();
        multisample.pNext = &sampleLocationsState;
    }

    VkPipelineDepthStencilStateCreateInfo depthStencil = {};
    depthStencil.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    depthStencil.depthTestEnable = desc.depthEnabled;
    depthStencil.depthWriteEnable = desc.depthWriteEnabled;
    depthStencil.depthCompareOp = vulkanCompareOf(desc.depthFunction);
    // The depth-bounds test is always off; the bounds cover the full 0 to 1 range.
    depthStencil.depthBoundsTestEnable = false;
    depthStencil.minDepthBounds = 0.0f;
    depthStencil.maxDepthBounds = 1.0f;
    depthStencil.stencilTestEnable = desc.stencilEnabled;
    // Both faces take their masks and reference from the same pipeline-wide fields.
    depthStencil.front = stencilStateOf(desc.stencilFrontFace, desc);
    depthStencil.back = stencilStateOf(desc.stencilBackFace, desc);

    std::vector<VkPipelineColorBlendAttachmentState> &blendAttachments =
        threadScratch<VkPipelineColorBlendAttachmentState, BlendTag>();
    // At most 8 blend attachments are built, matching the colour-format cap below, so the
    // attachment counts agree.
    for (uint32_t i = 0; i < desc.renderTargetCount && i < 8; i++) {
        const RenderBlendDesc &blend = desc.renderTargetBlend[i];
        VkPipelineColorBlendAttachmentState state = {};
        state.blendEnable = blend.blendEnabled;
        state.srcColorBlendFactor = blendOf(blend.srcBlend);
        state.dstColorBlendFactor = blendOf(blend.dstBlend);
        state.colorBlendOp = blendOperationOf(blend.blendOp);
        state.srcAlphaBlendFactor = blendOf(blend.srcBlendAlpha);
        state.dstAlphaBlendFactor = blendOf(blend.dstBlendAlpha);
        state.alphaBlendOp = blendOperationOf(blend.blendOpAlpha);
        state.colorWriteMask = blend.renderTargetWriteMask;
        blendAttachments.push_back(state);
    }
    VkPipelineColorBlendStateCreateInfo colorBlend = {};
    colorBlend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    colorBlend.logicOpEnable = desc.logicOpEnabled;
    // The logic op is always translated, but Vulkan uses it only when logicOpEnable is set.
    colorBlend.logicOp = logicOf(desc.logicOp);
    colorBlend.attachmentCount = uint32_t(blendAttachments.size());
    colorBlend.pAttachments = blendAttachments.data();

    // Depth bias is placed last so that dropping the count from 3 to 2 removes it.
    VkDynamicState dynamicStates[3] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                       VK_DYNAMIC_STATE_DEPTH_BIAS};
    VkPipelineDynamicStateCreateInfo dynamicState = {};
    dynamicState.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamicState.dynamicStateCount = desc.dynamicDepthBiasEnabled ? 3 : 2;
    dynamicState.pDynamicStates = dynamicStates;

    // Fixed array of 8 that matches the cap; entries past renderTargetCount stay
    // VK_FORMAT_UNDEFINED and are not passed on.
    VkFormat colorFormats[8] = {};
    for (uint32_t i = 0; i < desc.renderTargetCount && i < 8; i++) {
        colorFormats[i] = vulkanFormatOf(desc.renderTargetFormat[i]);
    }
    // The pipeline owns this render pass and destroys it together with the pipeline.
    renderPass = createCompatibleRenderPass(device, colorFormats, std::min(desc.renderTargetCount, 8u),
                                            vulkanFormatOf(desc.depthTargetFormat),
                                            VkSampleCountFlagBits(desc.multisampling.sampleCount));
    // Without a render pass the pipeline is not created.
    if (renderPass == VK_NULL_HANDLE) {
        return;
    }

    VkGraphicsPipelineCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    createInfo.stageCount = uint32_t(stages.size());
    createInfo.pStages = stages.data();
    createInfo.pVertexInputState = &vertexInput;
    createInfo.pInputAssemblyState = &inputAssembly;
    createInfo.pViewportState = &viewportState;
    createInfo.pRasterizationState = &rasterization;
    createInfo.pMultisampleState = &multisample;
    createInfo.pDepthStencilState = &depthStencil;
    createInfo.pColorBlendState = &colorBlend;
    createInfo.pDynamicState = &dynamicState;
    // The layout comes from the caller and is not owned here.
    createInfo.layout = static_cast<const VulkanPipelineLayout *>(desc.pipelineLayout)->vk;
    createInfo.renderPass = renderPass;
    createInfo.subpass = 0;
    // Creates one pipeline for subpass 0 of the compatible render pass, with no pipeline cache.
    const VkResult result = vkCreateGraphicsPipelines(device->vk, VK_NULL_HANDLE, 1, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateGraphicsPipelines", result);
        vk = VK_NULL_HANDLE;
    }
}

// The pipeline is destroyed before its render pass; each is destroyed only if it was created.
VulkanGraphicsPipeline::~VulkanGraphicsPipeline() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyPipeline(device->vk, vk, nullptr);
    }
    if (renderPass != VK_NULL_HANDLE) {
        vkDestroyRenderPass(device->vk, renderPass, nullptr);
    }
}

// Builds a single-subpass render pass whose colour attachments take indices 0 to colorCount-1,
// with depth, if any, at index colorCount; two colours plus depth give attachments 0, 1 and 2.
// Render-pass compatibility depends on formats and sample counts, not load or store operations.
VkRenderPass createCompatibleRenderPass(VulkanDevice *device, const VkFormat *colorFormats, uint32_t colorCount,
                                        VkFormat depthFormat, VkSampleCountFlagBits sampleCount) {
    std::vector<VkAttachmentDescription> &attachments = threadScratch<VkAttachmentDescription, AttachmentsTag>();
    // colorCount must not exceed 8, the size of this array.
    VkAttachmentReference colorReferences[8] = {};
    for (uint32_t i = 0; i < colorCount; i++) {
        VkAttachmentDescription attachment = {};
        attachment.format = colorFormats[i];
        attachment.samples = sampleCount;
        // Loading and storing with the same initial and final layout keeps existing contents and
        // leaves the image layout unchanged across the pass.
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachments.push_back(attachment);
        colorReferences[i] = {i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    }
    // Declared outside the depth branch so the pointer stored in subpass remains valid until
    // vkCreateRenderPass.
    VkAttachmentReference depthReference = {colorCount, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = colorCount;
    subpass.pColorAttachments = colorReferences;
    if (depthFormat != VK_FORMAT_UNDEFINED) {
        VkAttachmentDescription attachment = {};
        attachment.format = depthFormat;
        attachment.samples = sampleCount;
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        // Unlike the colour attachments, the depth attachment loads and stores stencil too, so
        // stencil data survives the pass.
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.initialLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        attachment.finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        attachments.push_back(attachment);
        subpass.pDepthStencilAttachment = &depthReference;
    }
    VkRenderPassCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    createInfo.attachmentCount = uint32_t(attachments.size());
    createInfo.pAttachments = attachments.data();
    createInfo.subpassCount = 1;
    createInfo.pSubpasses = &subpass;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    const VkResult result = vkCreateRenderPass(device->vk, &createInfo, nullptr, &renderPass);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateRenderPass", result);
        // The caller receives VK_NULL_HANDLE and must check it.
        return VK_NULL_HANDLE;
    }
    return renderPass;
}

} // namespace velt
