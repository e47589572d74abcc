// Presentation to an SDL window through a Vulkan surface.
#pragma once

#include "velt/vulkan/vulkan_queue.h"
#include "velt/vulkan/vulkan_resources.h"

namespace velt {

struct VulkanSwapChain : RenderSwapChain {
    RenderSwapChainDesc desc;
    VulkanCommandQueue *commandQueue = nullptr;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkSwapchainKHR vk = VK_NULL_HANDLE;
    // These are what getWidth and getHeight return; the accessors read only these fields and do
    // not query the window.
    uint32_t width = 0;
    uint32_t height = 0;
    VkSwapchainCreateInfoKHR createInfo = {};
    VkSurfaceFormatKHR pickedSurfaceFormat = {};
    VkPresentModeKHR presentMode = VK_PRESENT_MODE_FIFO_KHR;
    VkPresentModeKHR requiredPresentMode = VK_PRESENT_MODE_FIFO_KHR;
    VkCompositeAlphaFlagBitsKHR pickedAlphaFlag = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // One texture per swap-chain image, indexed by textureIndex. getTextureCount reports this
    // vector's size, so the count follows what was actually created.
    std::vector<std::unique_ptr<VulkanTexture>> textures;
    uint64_t presentCount = 0;
    bool immediatePresentModeSupported = false;
    bool mailboxPresentModeSupported = false;
    // Set once creation got through every step; a swap chain without it never resizes.
    bool ready = false;

    VulkanSwapChain(VulkanCommandQueue *commandQueue, const RenderSwapChainDesc &desc);
    ~VulkanSwapChain() override;
    bool present(uint32_t textureIndex, RenderCommandSemaphore **waitSemaphores, uint32_t waitSemaphoreCount) override;
    void wait() override;
    bool resize() override;
    bool needsResize() const override;
    void setVsyncEnabled(bool vsyncEnabled) override;
    bool isVsyncEnabled() const override;
    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
    RenderTexture *getTexture(uint32_t textureIndex) override;
    uint32_t getTextureCount() const override { return uint32_t(textures.size()); }
    bool acquireTexture(RenderCommandSemaphore *signalSemaphore, uint32_t *textureIndex) override;
    // The window comes straight from the stored descriptor.
    RenderWindow getWindow() const override { return desc.window; }
    bool isEmpty() const override;
    uint32_t getRefreshRate() const override;

private:
    void windowClientSize(uint32_t *clientWidth, uint32_t *clientHeight) const;
    void releaseSwapChain();
    bool pacedByPresentWait() const;
};

} // namespace velt
