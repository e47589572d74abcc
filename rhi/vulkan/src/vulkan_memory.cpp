/*
 * Gives each buffer or image its own block of Vulkan memory, bound at offset 0. The memory type
 * comes from scoring, or is fixed by a pool. Running totals of bytes and live allocations are
 * kept. Mapping is reference counted under a mutex, so nested or concurrent map calls share one
 * host pointer and only the last unmap releases it. Each successful createBuffer or createImage
 * pairs with destroyBuffer or destroyImage, which free the memory and undo the counters.
 */
#include "velt/vulkan/vulkan_memory.h"

namespace velt {

VulkanMemoryAllocator::VulkanMemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device, bool bufferDeviceAddress)
    : device(device), bufferDeviceAddress(bufferDeviceAddress) {
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &properties);
}

VkResult vulkanMemoryTypeOf(const VkPhysicalDeviceMemoryProperties &properties, uint32_t typeBits,
                            const VulkanAllocationDesc &desc, uint32_t *typeIndex) {
    // Host access forces host-visible and coherent memory, so writes need no explicit flush.
    // Random access also prefers cached memory for faster reads.
    const bool hostAccess = desc.hostSequentialWrite || desc.hostRandomAccess;
    VkMemoryPropertyFlags required = desc.requiredFlags;
    VkMemoryPropertyFlags preferred = desc.preferredFlags;
    VkMemoryPropertyFlags unwanted = 0;
    if (hostAccess) {
        required |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    }
    if (desc.hostRandomAccess) {
        preferred |= VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    }
    if (!hostAccess) {
        // Memory the host never touches is best kept out of host-visible types.
        preferred |= VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        unwanted |= VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    }
    // Lazily allocated and protected memory are always penalised; the next line removes any
    // penalty on bits the caller requires.
    unwanted |= VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT | VK_MEMORY_PROPERTY_PROTECTED_BIT;
    unwanted &= ~required;

    int bestScore = -1;
    for (uint32_t i = 0; i < properties.memoryTypeCount; i++) {
        if ((typeBits & (1u << i)) == 0) {
            continue;
        }
        const VkMemoryPropertyFlags flags = properties.memoryTypes[i].propertyFlags;
        if ((flags & required) != required) {
            continue;
        }
        // Each preferred bit present adds 4 and each unwanted bit present subtracts 1, on a base
        // of 16, so any type meeting the requirements scores at least 13. Example for GPU-only
        // memory: a DEVICE_LOCAL type scores 20 and a HOST_VISIBLE | HOST_COHERENT type scores 15,
        // so the device-local type wins. Ties keep the lowest index.
        int score = 0;
        for (VkMemoryPropertyFlags bit = 1; bit != 0 && bit <= VK_MEMORY_PROPERTY_PROTECTED_BIT; bit <<= 1) {
            if ((preferred & bit) && (flags & bit)) score += 4;
            if ((unwanted & bit) && (flags & bit)) score -= 1;
        }
        score += 16;
        if (score > bestScore) {
            bestScore = score;
            *typeIndex = i;
        }
    }
    // bestScore stays -1 only when no allowed type has every required bit.
    return bestScore < 0 ? VK_ERROR_FEATURE_NOT_PRESENT : VK_SUCCESS;
}

VkResult VulkanMemoryAllocator::findMemoryTypeIndex(uint32_t typeBits, const VulkanAllocationDesc &desc,
                                                    uint32_t *typeIndex) const {
    return vulkanMemoryTypeOf(properties, typeBits, desc, typeIndex);
}

// Pool allocations skip scoring and use the pool's fixed type, which must be allowed by the
// resource's memoryTypeBits.
VkResult VulkanMemoryAllocator::allocate(const VkMemoryRequirements &requirements, const VulkanAllocationDesc &desc,
                                         const void *dedicatedInfo, bool deviceAddress, VulkanAllocation *allocation) {
    uint32_t typeIndex = 0;
    VulkanMemoryPool *pool = desc.pool;
    if (pool != nullptr) {
        if ((requirements.memoryTypeBits & (1u << pool->memoryTypeIndex)) == 0) {
            return VK_ERROR_FEATURE_NOT_PRESENT;
        }
        typeIndex = pool->memoryTypeIndex;
        // The live count is raised before the check and lowered again on overflow or on a failed
        // vkAllocateMemory, so it counts only successful allocations. A maxAllocations of 0 means
        // no limit.
        const uint32_t live = ++pool->liveAllocations;
        if (pool->maxAllocations != 0 && live > pool->maxAllocations) {
            --pool->liveAllocations;
            return VK_ERROR_OUT_OF_DEVICE_MEMORY;
        }
    } else {
        const VkResult found = findMemoryTypeIndex(requirements.memoryTypeBits, desc, &typeIndex);
        if (found != VK_SUCCESS) {
            return found;
        }
    }

    // With device addresses, the flags struct is chained first and the optional dedicated struct
    // after it. Otherwise the dedicated struct, or nothing, is chained directly.
    VkMemoryAllocateFlagsInfo flagsInfo = {};
    flagsInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO;
    flagsInfo.pNext = dedicatedInfo;
    flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
    VkMemoryAllocateInfo allocateInfo = {};
    allocateInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocateInfo.pNext = deviceAddress ? static_cast<const void *>(&flagsInfo) : dedicatedInfo;
    allocateInfo.allocationSize = requirements.size;
    allocateInfo.memoryTypeIndex = typeIndex;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    const VkResult result = vkAllocateMemory(device, &allocateInfo, nullptr, &memory);
    if (result != VK_SUCCESS) {
        if (pool != nullptr) {
            --pool->liveAllocations;
        }
        return result;
    }
    *allocation = {};
    // Fields not set here, such as the mapped pointer and map count, stay cleared by the reset.
    allocation->memory = memory;
    allocation->size = requirements.size;
    allocation->memoryTypeIndex = typeIndex;
    allocation->pool = pool;
    bytesAllocated += requirements.size;
    ++allocationsLive;
    return VK_SUCCESS;
}

// Unmaps whatever the map count, frees the memory, undoes the counters and clears the allocation,
// so releasing it a second time does nothing.
void VulkanMemoryAllocator::release(VulkanAllocation &allocation) {
    if (allocation.memory == VK_NULL_HANDLE) {
        return;
    }
    if (allocation.mapped != nullptr) {
        vkUnmapMemory(device, allocation.memory);
    }
    vkFreeMemory(device, allocation.memory, nullptr);
    if (allocation.pool != nullptr) {
        --allocation.pool->liveAllocations;
    }
    bytesAllocated -= allocation.size;
    --allocationsLive;
    allocation = {};
}

VkResult VulkanMemoryAllocator::createBuffer(const VkBufferCreateInfo &createInfo, const VulkanAllocationDesc &desc,
                                             VkBuffer *buffer, VulkanAllocation *allocation) {
    *buffer = VK_NULL_HANDLE;
    VkResult result = vkCreateBuffer(device, &createInfo, nullptr, buffer);
    if (result != VK_SUCCESS) {
        *buffer = VK_NULL_HANDLE;
        return result;
    }
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(device, *buffer, &requirements);
    VkMemoryDedicatedAllocateInfo dedicatedInfo = {};
    dedicatedInfo.sType = VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO;
    dedicatedInfo.buffer = *buffer;
    // The device-address allocate flag is used only when the allocator was built with
    // bufferDeviceAddress and the buffer's usage asks for addresses.
    const bool deviceAddress =
        bufferDeviceAddress && (createInfo.usage & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT) != 0;
    result = allocate(requirements, desc, desc.dedicated ? &dedicatedInfo : nullptr, deviceAddress, allocation);
    if (result == VK_SUCCESS) {
        result = vkBindBufferMemory(device, *buffer, allocation->memory, 0);
    }
    // On failure after the buffer exists, the buffer is destroyed and the output handle set back
    // to null.
    if (result != VK_SUCCESS) {
        release(*allocation);
        vkDestroyBuffer(device, *buffer, nullptr);
        *buffer = VK_NULL_HANDLE;
    }
    return result;
}

VkResult VulkanMemoryAllocator::createImage(const VkImageCreateInfo &createInfo, const VulkanAllocationDesc &desc,
                                            VkImage *image, VulkanAllocation *allocation) {
    *image = VK_NULL_HANDLE;
    VkResult result = vkCreateImage(device, &createInfo, nullptr, image);
    if (result != VK_SUCCESS) {
        *image = VK_NULL_HANDLE;
        return result;
    }
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device, *image, &requirements);
    VkMemoryDedicatedAllocateInfo dedicatedInfo = {};
    dedicatedInfo.sType = VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO;
    dedicatedInfo.image = *image;
    // Images never request the device-address flag.
    result = allocate(requirements, desc, desc.dedicated ? &dedicatedInfo : nullptr, false, allocation);
    if (result == VK_SUCCESS) {
        result = vkBindImageMemory(device, *image, allocation->memory, 0);
    }
    if (result != VK_SUCCESS) {
        release(*allocation);
        vkDestroyImage(device, *image, nullptr);
        *image = VK_NULL_HANDLE;
    }
    return result;
}

void VulkanMemoryAllocator::destroyBuffer(VkBuffer buffer, VulkanAllocation &allocation) {
    if (buffer != VK_NULL_HANDLE) {
        vkDestroyBuffer(device, buffer, nullptr);
    }
    release(allocation);
}

void VulkanMemoryAllocator::destroyImage(VkImage image, VulkanAllocation &allocation) {
    if (image != VK_NULL_HANDLE) {
        vkDestroyImage(device, image, nullptr);
    }
    release(allocation);
}

// The first map maps the whole block; later calls return the same pointer and only raise mapCount.
VkResult VulkanMemoryAllocator::map(VulkanAllocation &allocation, void **data) {
    std::lock_guard lock(mapMutex);
    if (allocation.mapped == nullptr) {
        const VkResult result = vkMapMemory(device, allocation.memory, 0, VK_WHOLE_SIZE, 0, &allocation.mapped);
        if (result != VK_SUCCESS) {
            allocation.mapped = nullptr;
            *data = nullptr;
            return result;
        }
    }
    allocation.mapCount++;
    *data = allocation.mapped;
    return VK_SUCCESS;
}

void VulkanMemoryAllocator::unmap(VulkanAllocation &allocation) {
    std::lock_guard lock(mapMutex);
    // Extra unmaps are ignored; the memory is unmapped only when the count returns to zero.
    if (allocation.mapCount == 0) {
        return;
    }
    if (--allocation.mapCount == 0) {
        vkUnmapMemory(device, allocation.memory);
        allocation.mapped = nullptr;
    }
}

} // namespace velt
