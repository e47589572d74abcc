// Command queues spread over the device's Vulkan queues, fences, semaphores and memory pools.
#pragma once

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "velt/render_interface.h"
#include "velt/vulkan/vulkan_common.h"
#include "velt/vulkan/vulkan_memory.h"

namespace velt {

struct VulkanDevice;
struct VulkanSwapChain;
struct VulkanCommandQueue;

// One Vulkan queue of the device and the command queues that submit to it.
struct VulkanQueue {
    VkQueue vk = VK_NULL_HANDLE;
    std::unique_ptr<std::mutex> mutex;
    std::unordered_set<VulkanCommandQueue *> commandQueues;
};

struct VulkanQueueFamily {
    std::vector<VulkanQueue> queues;
};

struct VulkanCommandQueue : RenderCommandQueue {
    VulkanQueue *queue = nullptr;
    VulkanDevice *device = nullptr;
    uint32_t familyIndex = 0;
    uint32_t queueIndex = 0;
    std::unordered_set<VulkanSwapChain *> swapChains;
    RenderCommandListType type = RenderCommandListType::UNKNOWN;

    VulkanCommandQueue(VulkanDevice *device, RenderCommandListType type);
    ~VulkanCommandQueue() override;
    std::unique_ptr<RenderCommandList> createCommandList() override;
    std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc &desc) override;
    void executeCommandLists(const RenderCommandList **commandLists, uint32_t commandListCount,
                             RenderCommandSemaphore **waitSemaphores, uint32_t waitSemaphoreCount,
                             RenderCommandSemaphore **signalSemaphores, uint32_t signalSemaphoreCount,
                             RenderCommandFence *signalFence) override;
    void waitForCommandFence(RenderCommandFence *fence) override;
};

struct VulkanCommandFence : RenderCommandFence {
    VkFence vk = VK_NULL_HANDLE;
    VulkanDevice *device = nullptr;
    // Set when a submission meant to signal this fence was refused, so that the wait for
    // it returns instead of blocking on a signal that never comes.
    std::atomic<bool> submissionFailed{false};

    explicit VulkanCommandFence(VulkanDevice *device);
    ~VulkanCommandFence() override;
};

struct VulkanCommandSemaphore : RenderCommandSemaphore {
    VkSemaphore vk = VK_NULL_HANDLE;
    VulkanDevice *device = nullptr;

    explicit VulkanCommandSemaphore(VulkanDevice *device);
    ~VulkanCommandSemaphore() override;
};

struct VulkanPool : RenderPool {
    std::unique_ptr<VulkanMemoryPool> vk;
    VulkanDevice *device = nullptr;

    VulkanPool(VulkanDevice *device, const RenderPoolDesc &desc);
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc &desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc &desc) override;
};

} // namespace velt
