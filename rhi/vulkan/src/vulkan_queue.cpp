/*
 * Wraps Vulkan queue submission, fences, semaphores and memory-pool setup. Each command queue
 * attaches to the least-used VkQueue in its family and shares that queue's mutex with every other
 * command queue on it, so submissions to one VkQueue are serialized. executeCommandLists gathers
 * handles into per-thread scratch vectors and makes one vkQueueSubmit. If that submit fails, it
 * flags the fence so a later waitForCommandFence returns at once. Fences are reset after a
 * successful wait so they can be signalled again.
 */
#include "velt/vulkan/vulkan_queue.h"

#include "velt/vulkan/vulkan_command_list.h"
#include "velt/vulkan/vulkan_device.h"
#include "velt/vulkan/vulkan_resources.h"
#include "velt/vulkan/vulkan_swap_chain.h"

namespace velt {

namespace {
// Tag types select separate threadScratch instantiations for the four submit arrays.
struct WaitSemaphoresTag;
struct WaitStagesTag;
struct SignalSemaphoresTag;
struct CommandBuffersTag;
}

VulkanCommandQueue::VulkanCommandQueue(VulkanDevice *device, RenderCommandListType type)
    : device(device), type(type) {
    // The family comes from the list type. The queue chosen below is the one with the fewest
    // command queues attached, and ties go to the lowest index.
    familyIndex = device->queueFamilyIndexOf(type);
    std::vector<VulkanQueue> &queues = device->queueFamilies[familyIndex].queues;
    uint32_t chosen = 0;
    for (uint32_t i = 1; i < queues.size(); i++) {
        if (queues[i].commandQueues.size() < queues[chosen].commandQueues.size()) {
            chosen = i;
        }
    }
    queue = &queues[chosen];
    queueIndex = chosen;
    // The mutex is created only by the first command queue to use this VkQueue; later ones share
    // it.
    if (!queue->mutex) {
        queue->mutex = std::make_unique<std::mutex>();
    }
    // Registration is what the least-used choice above counts, and the destructor removes it
    // again.
    queue->commandQueues.insert(this);
}

VulkanCommandQueue::~VulkanCommandQueue() {
    queue->commandQueues.erase(this);
}

// Returns nullptr when the command buffer could not be created, so callers never receive a list
// with a null handle.
std::unique_ptr<RenderCommandList> VulkanCommandQueue::createCommandList() {
    auto commandList = std::make_unique<VulkanCommandList>(this);
    if (commandList->vk == VK_NULL_HANDLE) {
        return nullptr;
    }
    return commandList;
}

// Unlike createCommandList, this returns the swap chain without checking whether its creation
// succeeded.
std::unique_ptr<RenderSwapChain> VulkanCommandQueue::createSwapChain(const RenderSwapChainDesc &desc) {
    return std::make_unique<VulkanSwapChain>(this, desc);
}

// Builds one VkSubmitInfo from all lists and semaphores; the fence, when given, is signalled when
// the whole batch completes.
void VulkanCommandQueue::executeCommandLists(const RenderCommandList **commandLists, uint32_t commandListCount,
                                             RenderCommandSemaphore **waitSemaphores, uint32_t waitSemaphoreCount,
                                             RenderCommandSemaphore **signalSemaphores, uint32_t signalSemaphoreCount,
                                             RenderCommandFence *signalFence) {
    std::vector<VkSemaphore> &waits = threadScratch<VkSemaphore, WaitSemaphoresTag>();
    std::vector<VkPipelineStageFlags> &waitStages = threadScratch<VkPipelineStageFlags, WaitStagesTag>();
    std::vector<VkSemaphore> &signals = threadScratch<VkSemaphore, SignalSemaphoresTag>();
    std::vector<VkCommandBuffer> &buffers = threadScratch<VkCommandBuffer, CommandBuffersTag>();
    for (uint32_t i = 0; i < waitSemaphoreCount; i++) {
        waits.push_back(static_cast<VulkanCommandSemaphore *>(waitSemaphores[i])->vk);
        // Every wait semaphore blocks only the colour-attachment-output stage, so earlier stages
        // of the batch may start before the wait is satisfied.
        waitStages.push_back(VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    }
    for (uint32_t i = 0; i < signalSemaphoreCount; i++) {
        signals.push_back(static_cast<VulkanCommandSemaphore *>(signalSemaphores[i])->vk);
    }
    for (uint32_t i = 0; i < commandListCount; i++) {
        buffers.push_back(static_cast<const VulkanCommandList *>(commandLists[i])->vk);
    }

    VkSubmitInfo submitInfo = {};
    submitInfo.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submitInfo.waitSemaphoreCount = uint32_t(waits.size());
    submitInfo.pWaitSemaphores = waits.data();
    submitInfo.pWaitDstStageMask = waitStages.data();
    submitInfo.commandBufferCount = uint32_t(buffers.size());
    submitInfo.pCommandBuffers = buffers.data();
    submitInfo.signalSemaphoreCount = uint32_t(signals.size());
    submitInfo.pSignalSemaphores = signals.data();

    auto *fence = static_cast<VulkanCommandFence *>(signalFence);
    VkResult result;
    {
        // Vulkan needs external synchronization of a VkQueue, and several command queues may share
        // this one, so the submit runs under the shared mutex.
        std::lock_guard lock(*queue->mutex);
        result = vkQueueSubmit(queue->vk, 1, &submitInfo, fence != nullptr ? fence->vk : VK_NULL_HANDLE);
    }
    // Marks the fence so that waiting on it does not block forever for a signal that will never
    // come.
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkQueueSubmit", result);
        if (fence != nullptr) {
            fence->submissionFailed = true;
        }
    }
}

void VulkanCommandQueue::waitForCommandFence(RenderCommandFence *renderFence) {
    auto *fence = static_cast<VulkanCommandFence *>(renderFence);
    // exchange(false) both tests the failure flag and clears it, so the fence can be used normally
    // on its next submission.
    if (fence->submissionFailed.exchange(false)) {
        return;
    }
    // Waits without a timeout for this single fence.
    const VkResult result = vkWaitForFences(device->vk, 1, &fence->vk, VK_TRUE, UINT64_MAX);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkWaitForFences", result);
        return;
    }
    // The fence is reset only after a successful wait; after a failed wait it keeps its state.
    vkResetFences(device->vk, 1, &fence->vk);
}

VulkanCommandFence::VulkanCommandFence(VulkanDevice *device) : device(device) {
    VkFenceCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    const VkResult result = vkCreateFence(device->vk, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateFence", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanCommandFence::~VulkanCommandFence() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroyFence(device->vk, vk, nullptr);
    }
}

VulkanCommandSemaphore::VulkanCommandSemaphore(VulkanDevice *device) : device(device) {
    VkSemaphoreCreateInfo createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    const VkResult result = vkCreateSemaphore(device->vk, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateSemaphore", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanCommandSemaphore::~VulkanCommandSemaphore() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroySemaphore(device->vk, vk, nullptr);
    }
}

// Converts the heap type into allocation preferences. DEFAULT prefers device-local memory, UPLOAD
// asks for sequential host writes, READBACK asks for random host access, and other types add no
// preference.
VulkanPool::VulkanPool(VulkanDevice *device, const RenderPoolDesc &desc) : device(device) {
    VulkanAllocationDesc allocation;
    switch (desc.heapType) {
    case RenderHeapType::DEFAULT: allocation.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
    case RenderHeapType::UPLOAD: allocation.hostSequentialWrite = true; break;
    case RenderHeapType::READBACK: allocation.hostRandomAccess = true; break;
    default: break;
    }
    uint32_t typeIndex = 0;
    // UINT32_MAX as the type mask lets every memory type be considered; on failure no pool object
    // is made and vk stays empty.
    const VkResult result = device->allocator->findMemoryTypeIndex(UINT32_MAX, allocation, &typeIndex);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vmaFindMemoryTypeIndex", result);
        return;
    }
    vk = std::make_unique<VulkanMemoryPool>();
    vk->memoryTypeIndex = typeIndex;
    vk->linear = desc.useLinearAlgorithm;
    vk->maxAllocations = desc.maxBlockCount;
}

// Returns nullptr when the buffer's Vulkan handle was not created.
std::unique_ptr<RenderBuffer> VulkanPool::createBuffer(const RenderBufferDesc &desc) {
    auto buffer = std::make_unique<VulkanBuffer>(device, this, desc);
    if (buffer->vk == VK_NULL_HANDLE) {
        return nullptr;
    }
    return buffer;
}

// A texture counts as failed if either its image or its image view is missing.
std::unique_ptr<RenderTexture> VulkanPool::createTexture(const RenderTextureDesc &desc) {
    auto texture = std::make_unique<VulkanTexture>(device, this, desc);
    if (texture->vk == VK_NULL_HANDLE || texture->imageView == VK_NULL_HANDLE) {
        return nullptr;
    }
    return texture;
}

} // namespace velt
