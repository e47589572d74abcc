/*
 * Creates one Vulkan descriptor set from a render descriptor set description and writes single
 * descriptors into it. The constructor builds the set layout, sizes a private pool for exactly one
 * set, and allocates the set. A boundless last range makes the pool update-after-bind and gives
 * the last binding a variable count. Every setter turns an RHI object into Vulkan descriptor info
 * and sends it through write(). write() maps a flat descriptor index to a binding and an array
 * element through the layout's tables.
 */
#include "velt/vulkan/vulkan_descriptor_set.h"

#include <algorithm>
#include <map>

#include "velt/vulkan/vulkan_device.h"
#include "velt/vulkan/vulkan_formats.h"
#include "velt/vulkan/vulkan_resources.h"

namespace velt {

namespace {
// Serves only as a type tag, so that threadScratch hands back a vector separate from other users
// of the same element type.
struct PoolSizesTag;
}

// On any failure the constructor returns early and leaves vk unallocated, so the factory can drop
// the object.
VulkanDescriptorSet::VulkanDescriptorSet(VulkanDevice *device, const RenderDescriptorSetDesc &desc) : device(device) {
    // Needs at least one range, so the last-range lookups below never index range -1.
    const bool boundless = desc.lastRangeIsBoundless && desc.descriptorRangesCount > 0;
    // Never below 1. For example, boundlessRangeSize 0 gives a variable count of 1.
    const uint32_t variableCount = std::max(desc.boundlessRangeSize, 1u);

    // The map is reused per thread and cleared on each call. Ranges of the same Vulkan type add
    // into one entry, so counts 4 and 8 of one type give a single pool size of 12.
    thread_local std::map<VkDescriptorType, uint32_t> typeCounts;
    typeCounts.clear();
    for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const RenderDescriptorRange &range = desc.descriptorRanges[i];
        const bool last = i + 1 == desc.descriptorRangesCount;
        // Only the last range of a boundless set is sized by the variable count instead of its
        // declared count.
        typeCounts[vulkanDescriptorTypeOf(range.type)] += (boundless && last) ? variableCount : range.count;
    }

    setLayout = std::make_unique<VulkanSetLayout>(device, desc);
    // If the layout fails, this returns before any pool or set exists.
    if (setLayout->vk == VK_NULL_HANDLE) {
        return;
    }
    // Caps the indices write() accepts. Take a layout count of 10 whose last range has count 8:
    // the range starts at 2. A variable count of 5 gives a limit of min(10, 7) = 7, and a variable
    // count of 100 keeps it at 10.
    descriptorLimit = setLayout->descriptorCount();
    if (boundless) {
        const uint32_t lastRangeStart =
            descriptorLimit - desc.descriptorRanges[desc.descriptorRangesCount - 1].count;
        descriptorLimit = std::min(descriptorLimit, lastRangeStart + variableCount);
    }

    std::vector<VkDescriptorPoolSize> &poolSizes = threadScratch<VkDescriptorPoolSize, PoolSizesTag>();
    for (const auto &[type, count] : typeCounts) {
        // Zero-count types are skipped, because Vulkan requires each pool size to have a count
        // above zero.
        if (count > 0) {
            poolSizes.push_back({type, count});
        }
    }
    VkDescriptorPoolCreateInfo poolInfo = {};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = uint32_t(poolSizes.size());
    poolInfo.pPoolSizes = poolSizes.data();
    // A boundless set gets an update-after-bind pool. No other pool gets a flag.
    poolInfo.flags = boundless ? VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT : 0;
    VkResult result = vkCreateDescriptorPool(device->vk, &poolInfo, nullptr, &descriptorPool);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateDescriptorPool", result);
        // Reset so the destructor does not destroy a pool that was never made.
        descriptorPool = VK_NULL_HANDLE;
        return;
    }

    // The one entry applies to the one set being allocated. It is linked into the chain only when
    // the set is boundless.
    VkDescriptorSetVariableDescriptorCountAllocateInfo countInfo = {};
    countInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_VARIABLE_DESCRIPTOR_COUNT_ALLOCATE_INFO;
    countInfo.descriptorSetCount = 1;
    countInfo.pDescriptorCounts = &variableCount;
    VkDescriptorSetAllocateInfo allocateInfo = {};
    allocateInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    allocateInfo.pNext = boundless ? &countInfo : nullptr;
    allocateInfo.descriptorPool = descriptorPool;
    allocateInfo.descriptorSetCount = 1;
    allocateInfo.pSetLayouts = &setLayout->vk;
    result = vkAllocateDescriptorSets(device->vk, &allocateInfo, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkAllocateDescriptorSets", result);
        // The pool stays alive and is still released by the destructor.
        vk = VK_NULL_HANDLE;
    }
}

// Destroying the pool also frees the set that was allocated from it, so no separate free is
// needed.
VulkanDescriptorSet::~VulkanDescriptorSet() {
    if (descriptorPool != VK_NULL_HANDLE) {
        vkDestroyDescriptorPool(device->vk, descriptorPool, nullptr);
    }
}

// Returns false when the set was never allocated or the index is out of range. If a binding begins
// at flat index 4, index 6 becomes array element 2 of that binding.
bool VulkanDescriptorSet::write(uint32_t descriptorIndex, const VkDescriptorImageInfo *imageInfo,
                                const VkDescriptorBufferInfo *bufferInfo, const VkBufferView *texelBufferView,
                                const void *next) {
    if (vk == VK_NULL_HANDLE) {
        return false;
    }
    // Checked before the layout tables are indexed with descriptorIndex.
    if (descriptorIndex >= descriptorLimit) {
        std::fprintf(stderr, "Descriptor index %u is outside the set's %u descriptors.\n", descriptorIndex,
                     descriptorLimit);
        return false;
    }
    const VkDescriptorSetLayoutBinding &binding =
        setLayout->bindings[setLayout->descriptorBindingIndices[descriptorIndex]];
    VkWriteDescriptorSet write = {};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    // Lets a caller add extension structs; setAccelerationStructure passes its structure here.
    write.pNext = next;
    write.dstSet = vk;
    write.dstBinding = binding.binding;
    write.dstArrayElement = descriptorIndex - setLayout->descriptorIndexBases[descriptorIndex];
    write.descriptorCount = 1;
    write.descriptorType = binding.descriptorType;
    write.pImageInfo = imageInfo;
    write.pBufferInfo = bufferInfo;
    write.pTexelBufferView = texelBufferView;
    vkUpdateDescriptorSets(device->vk, 1, &write, 0, nullptr);
    return true;
}

void VulkanDescriptorSet::setBuffer(uint32_t descriptorIndex, const RenderBuffer *buffer, uint64_t bufferSize,
                                    const RenderBufferStructuredView *bufferStructuredView,
                                    const RenderBufferFormattedView *bufferFormattedView) {
    // A null buffer is ignored, and the descriptor keeps its previous contents.
    if (buffer == nullptr) {
        return;
    }
    const auto *vulkanBuffer = static_cast<const VulkanBuffer *>(buffer);
    VkDescriptorBufferInfo bufferInfo = {vulkanBuffer->vk, 0, 0};
    if (bufferStructuredView != nullptr && bufferFormattedView == nullptr) {
        // The offset is used only for a structured view without a formatted view. firstElement 3
        // with stride 16 gives offset 48.
        bufferInfo.offset = uint64_t(bufferStructuredView->firstElement) * bufferStructuredView->structureByteStride;
    }
    if (bufferSize != 0) {
        bufferInfo.range = bufferSize;
    } else {
        // The whole buffer past the view's first element.
        const uint64_t size = vulkanBuffer->desc.size;
        // With offset 48 and a buffer size of 256, the range is 208. An offset at or past the end
        // gives a range of 0.
        bufferInfo.range = bufferInfo.offset < size ? size - bufferInfo.offset : 0;
    }
    const VkBufferView *texelView = nullptr;
    if (bufferFormattedView != nullptr) {
        // Sent together with bufferInfo. Vulkan reads whichever one the binding's descriptor type
        // uses.
        texelView = &static_cast<const VulkanBufferFormattedView *>(bufferFormattedView)->vk;
    }
    write(descriptorIndex, nullptr, &bufferInfo, texelView, nullptr);
}

void VulkanDescriptorSet::setTexture(uint32_t descriptorIndex, const RenderTexture *texture,
                                     RenderTextureLayout textureLayout, const RenderTextureView *textureView) {
    if (texture == nullptr) {
        return;
    }
    VkDescriptorImageInfo imageInfo = {};
    // An explicit view takes priority. Without one, the texture's own image view is used.
    imageInfo.imageView = textureView != nullptr ? static_cast<const VulkanTextureView *>(textureView)->vk
                                                 : static_cast<const VulkanTexture *>(texture)->imageView;
    imageInfo.imageLayout = vulkanLayoutOf(textureLayout);
    write(descriptorIndex, &imageInfo, nullptr, nullptr, nullptr);
}

void VulkanDescriptorSet::setSampler(uint32_t descriptorIndex, const RenderSampler *sampler) {
    if (sampler == nullptr) {
        return;
    }
    VkDescriptorImageInfo imageInfo = {};
    // Only the sampler field is set. Image view and layout stay zero.
    imageInfo.sampler = static_cast<const VulkanSampler *>(sampler)->vk;
    write(descriptorIndex, &imageInfo, nullptr, nullptr, nullptr);
}

void VulkanDescriptorSet::setAccelerationStructure(uint32_t descriptorIndex,
                                                   const RenderAccelerationStructure *accelerationStructure) {
    if (accelerationStructure == nullptr) {
        return;
    }
    VkWriteDescriptorSetAccelerationStructureKHR structureInfo = {};
    structureInfo.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR;
    structureInfo.accelerationStructureCount = 1;
    // The single handle matches the descriptorCount of 1 that write() uses.
    structureInfo.pAccelerationStructures =
        &static_cast<const VulkanAccelerationStructure *>(accelerationStructure)->vk;
    write(descriptorIndex, nullptr, nullptr, nullptr, &structureInfo);
}

} // namespace velt
