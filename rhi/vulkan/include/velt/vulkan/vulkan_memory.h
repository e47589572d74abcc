// A small device-memory allocator: every buffer and image gets one VkDeviceMemory of its
// own, on a memory type chosen from what the resource needs and what its heap prefers.
// Pools pin the memory type and can cap how many allocations live in them.
#pragma once

#include <volk.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace velt {

struct VulkanMemoryPool;

// What an allocation needs of its memory.
struct VulkanAllocationDesc {
    VkMemoryPropertyFlags requiredFlags = 0;
    VkMemoryPropertyFlags preferredFlags = 0;
    // Host access makes the memory host-visible and coherent; random access also prefers
    // cached memory (read-back), sequential writes do not need it (uploads).
    bool hostSequentialWrite = false;
    bool hostRandomAccess = false;
    bool dedicated = false;
    VulkanMemoryPool *pool = nullptr;
};

struct VulkanAllocation {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    uint32_t memoryTypeIndex = 0;
    void *mapped = nullptr;
    uint32_t mapCount = 0;
    VulkanMemoryPool *pool = nullptr;
};

struct VulkanMemoryPool {
    uint32_t memoryTypeIndex = 0;
    bool linear = false;
    uint32_t maxAllocations = 0; // 0: no cap
    std::atomic<uint32_t> liveAllocations{0};
};

// The memory type among those allowed by typeBits that has every required property and
// most of the preferred ones, avoiding host-visible memory for device-only resources; the
// lowest index wins ties. VK_ERROR_FEATURE_NOT_PRESENT when no type qualifies.
VkResult vulkanMemoryTypeOf(const VkPhysicalDeviceMemoryProperties &properties, uint32_t typeBits,
                            const VulkanAllocationDesc &desc, uint32_t *typeIndex);

class VulkanMemoryAllocator {
public:
    VulkanMemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device, bool bufferDeviceAddress);

    const VkPhysicalDeviceMemoryProperties &memoryProperties() const { return properties; }

    // Chooses among the memory types allowed by typeBits; VK_ERROR_FEATURE_NOT_PRESENT when
    // none has the required properties.
    VkResult findMemoryTypeIndex(uint32_t typeBits, const VulkanAllocationDesc &desc, uint32_t *typeIndex) const;

    VkResult createBuffer(const VkBufferCreateInfo &createInfo, const VulkanAllocationDesc &desc, VkBuffer *buffer,
                          VulkanAllocation *allocation);
    VkResult createImage(const VkImageCreateInfo &createInfo, const VulkanAllocationDesc &desc, VkImage *image,
                         VulkanAllocation *allocation);
    void destroyBuffer(VkBuffer buffer, VulkanAllocation &allocation);
    void destroyImage(VkImage image, VulkanAllocation &allocation);

    VkResult map(VulkanAllocation &allocation, void **data);
    void unmap(VulkanAllocation &allocation);

    uint64_t allocatedBytes() const { return bytesAllocated.load(); }
    uint32_t allocationCount() const { return allocationsLive.load(); }

private:
    VkResult allocate(const VkMemoryRequirements &requirements, const VulkanAllocationDesc &desc,
                      const void *dedicatedInfo, bool deviceAddress, VulkanAllocation *allocation);
    void release(VulkanAllocation &allocation);

    VkDevice device;
    VkPhysicalDeviceMemoryProperties properties{};
    bool bufferDeviceAddress;
    std::mutex mapMutex;
    std::atomic<uint64_t> bytesAllocated{0};
    std::atomic<uint32_t> allocationsLive{0};
};

} // namespace velt
