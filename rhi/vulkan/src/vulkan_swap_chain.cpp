/*
 * Owns the Vulkan surface and swap chain for an SDL window and exposes the swap-chain images as
 * VulkanTexture objects. The constructor creates the surface, checks present support, and picks
 * the alpha mode, image count and surface format. It sets ready only if every step succeeds and
 * builds no swap chain itself. resize builds or rebuilds the swap chain at the window's drawable
 * size, and needsResize reports when a rebuild is due. Each frame, acquireTexture gets an image
 * index and present queues it; wait can cap frames in flight using present ids.
 */
#include "velt/vulkan/vulkan_swap_chain.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>

#include "velt/vulkan/vulkan_device.h"
#include "velt/vulkan/vulkan_formats.h"
#include "velt/vulkan/vulkan_rules.h"

namespace velt {

namespace {
// Tag that selects the scratch vector present uses for wait semaphores.
struct PresentWaitsTag;
}

VulkanSwapChain::VulkanSwapChain(VulkanCommandQueue *commandQueue, const RenderSwapChainDesc &desc)
    : desc(desc), commandQueue(commandQueue) {
    VulkanDevice *device = commandQueue->device;
    VulkanInterface *renderInterface = device->renderInterface;
    // Every early return leaves ready false and vk null. resize and needsResize then return false,
    // and acquireTexture and present fail.
    if (desc.window.window == nullptr || !renderInterface->surfacesSupported) {
        std::fprintf(stderr, "Swap chains need an SDL window and SDL video running before the interface is made.\n");
        return;
    }
    if (!SDL_Vulkan_CreateSurface(desc.window.window, renderInterface->instance, &surface)) {
        std::fprintf(stderr, "SDL_Vulkan_CreateSurface failed: %s\n", SDL_GetError());
        // Reset so the destructor does not destroy a surface that was never created.
        surface = VK_NULL_HANDLE;
        return;
    }

    VkBool32 presentSupported = VK_FALSE;
    VkResult result = vkGetPhysicalDeviceSurfaceSupportKHR(device->physicalDevice, commandQueue->familyIndex, surface,
                                                           &presentSupported);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkGetPhysicalDeviceSurfaceSupportKHR", result);
        return;
    }
    if (!presentSupported) {
        std::fprintf(stderr, "Command queue does not support present.\n");
        return;
    }

    VkSurfaceCapabilitiesKHR surfaceCapabilities;
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device->physicalDevice, surface, &surfaceCapabilities);
    // Opaque is preferred over inherit, and no other alpha mode is accepted.
    if (surfaceCapabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) {
        pickedAlphaFlag = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    } else if (surfaceCapabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR) {
        pickedAlphaFlag = VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    } else {
        std::fprintf(stderr, "No known supported alpha compositing mode\n");
        return;
    }
    // The unqualified desc is the constructor parameter, which shadows the member, so only the
    // member receives the clamped count.
    this->desc.textureCount = vulkanSwapChainTextureCount(desc.textureCount, surfaceCapabilities.minImageCount,
                                                          surfaceCapabilities.maxImageCount);

    uint32_t formatCount = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(device->physicalDevice, surface, &formatCount, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    vkGetPhysicalDeviceSurfaceFormatsKHR(device->physicalDevice, surface, &formatCount, formats.data());
    uint32_t modeCount = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(device->physicalDevice, surface, &modeCount, nullptr);
    std::vector<VkPresentModeKHR> modes(modeCount);
    vkGetPhysicalDeviceSurfacePresentModesKHR(device->physicalDevice, surface, &modeCount, modes.data());
    // Only FIFO or immediate is ever requested, through setVsyncEnabled.
    immediatePresentModeSupported =
        std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end();
    mailboxPresentModeSupported = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_MAILBOX_KHR) != modes.end();

    // Only an exact format match is accepted; the colour space comes from the first listed entry
    // with that format.
    const VkFormat wanted = vulkanFormatOf(desc.format);
    const auto match = std::find_if(formats.begin(), formats.end(),
                                    [wanted](const VkSurfaceFormatKHR &format) { return format.format == wanted; });
    if (match == formats.end()) {
        std::fprintf(stderr, "No compatible surface formats were found.\n");
        return;
    }
    pickedSurfaceFormat = *match;
    // Starts in FIFO; the mode only takes effect when resize builds a swap chain.
    setVsyncEnabled(true);
    // Registers in the queue's set of swap chains; the destructor removes it.
    commandQueue->swapChains.insert(this);
    ready = true;
}

// Image views go first, then the swap chain, then the surface: the views belong to swap-chain
// images, and the swap chain belongs to the surface.
VulkanSwapChain::~VulkanSwapChain() {
    VulkanDevice *device = commandQueue->device;
    for (auto &texture : textures) {
        texture->destroyImageView();
    }
    releaseSwapChain();
    if (surface != VK_NULL_HANDLE) {
        vkDestroySurfaceKHR(device->renderInterface->instance, surface, nullptr);
    }
    commandQueue->swapChains.erase(this);
    textures.clear();
}

void VulkanSwapChain::releaseSwapChain() {
    if (vk != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(commandQueue->device->vk, vk, nullptr);
        vk = VK_NULL_HANDLE;
    }
}

// Reports 0 x 0 when there is no window or it is minimized. Otherwise it reports the drawable size
// in pixels, with negative values raised to 0.
void VulkanSwapChain::windowClientSize(uint32_t *clientWidth, uint32_t *clientHeight) const {
    *clientWidth = 0;
    *clientHeight = 0;
    if (desc.window.window == nullptr || (SDL_GetWindowFlags(desc.window.window) & SDL_WINDOW_MINIMIZED) != 0) {
        return;
    }
    int w = 0;
    int h = 0;
    SDL_Vulkan_GetDrawableSize(desc.window.window, &w, &h);
    *clientWidth = uint32_t(std::max(w, 0));
    *clientHeight = uint32_t(std::max(h, 0));
}

// Returns true only when a new swap chain was built. A zero-size window stores 0 as the size and
// returns false before anything is torn down, so the old swap chain and its views remain.
bool VulkanSwapChain::resize() {
    if (!ready) {
        return false;
    }
    uint32_t clientWidth;
    uint32_t clientHeight;
    windowClientSize(&clientWidth, &clientHeight);
    if (clientWidth == 0 || clientHeight == 0) {
        width = clientWidth;
        height = clientHeight;
        return false;
    }
    VulkanDevice *device = commandQueue->device;
    // Views of the old images are destroyed before the swap chain is replaced, but the
    // VulkanTexture objects are reused below.
    for (auto &texture : textures) {
        texture->destroyImageView();
    }

    VkSurfaceCapabilitiesKHR surfaceCapabilities;
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device->physicalDevice, surface, &surfaceCapabilities);
    width = std::clamp(clientWidth, surfaceCapabilities.minImageExtent.width, surfaceCapabilities.maxImageExtent.width);
    height =
        std::clamp(clientHeight, surfaceCapabilities.minImageExtent.height, surfaceCapabilities.maxImageExtent.height);

    createInfo = {};
    createInfo.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    createInfo.surface = surface;
    createInfo.minImageCount = desc.textureCount;
    createInfo.imageFormat = pickedSurfaceFormat.format;
    createInfo.imageColorSpace = pickedSurfaceFormat.colorSpace;
    createInfo.imageExtent = {width, height};
    createInfo.imageArrayLayers = 1;
    createInfo.imageUsage =
        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    // Screenshots read the swap-chain images back.
    createInfo.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT & surfaceCapabilities.supportedUsageFlags;
    createInfo.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    createInfo.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    createInfo.compositeAlpha = pickedAlphaFlag;
    createInfo.presentMode = requiredPresentMode;
    createInfo.clipped = VK_TRUE;
    // The current swap chain is passed as oldSwapchain and destroyed only after the new one
    // exists. A failed create therefore leaves the old handle in vk.
    createInfo.oldSwapchain = vk;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    VkResult result = vkCreateSwapchainKHR(device->vk, &createInfo, nullptr, &created);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkCreateSwapchainKHR", result);
        return false;
    }
    // presentMode changes only on success, so needsResize keeps asking for a rebuild while it
    // differs from requiredPresentMode.
    presentMode = requiredPresentMode;
    releaseSwapChain();
    vk = created;

    uint32_t imageCount = 0;
    vkGetSwapchainImagesKHR(device->vk, vk, &imageCount, nullptr);
    // Getting fewer images than requested counts as failure and drops the new swap chain. Getting
    // more is accepted, and textureCount is raised to the real count.
    if (imageCount < desc.textureCount) {
        releaseSwapChain();
        std::fprintf(stderr, "Image count differs from the texture count.\n");
        return false;
    }
    desc.textureCount = imageCount;
    std::vector<VkImage> images(imageCount);
    result = vkGetSwapchainImagesKHR(device->vk, vk, &imageCount, images.data());
    if (result != VK_SUCCESS) {
        releaseSwapChain();
        printVulkanFailure("vkGetSwapchainImagesKHR", result);
        return false;
    }

    // The texture list grows or shrinks to the image count and each texture is pointed at its new
    // image. Pointers from getTexture for indices that still exist stay valid across resizes.
    while (textures.size() < imageCount) {
        textures.push_back(std::make_unique<VulkanTexture>(device, VK_NULL_HANDLE));
    }
    textures.resize(imageCount);
    for (uint32_t i = 0; i < imageCount; i++) {
        VulkanTexture &texture = *textures[i];
        texture.vk = images[i];
        texture.imageFormat = pickedSurfaceFormat.format;
        texture.desc = RenderTextureDesc::Texture2D(width, height, 1, desc.format, RenderTextureFlag::RENDER_TARGET);
        // Tracked layout and barrier stages are reset, since each texture now refers to a fresh
        // image.
        texture.textureLayout = RenderTextureLayout::UNKNOWN;
        texture.barrierStages = RenderBarrierStage::NONE;
        texture.fillSubresourceRange();
        texture.createImageView(pickedSurfaceFormat.format);
    }
    return true;
}

// True when no swap chain exists, the drawable size changed, or a different present mode was
// requested. False while not ready or while the window has zero size.
bool VulkanSwapChain::needsResize() const {
    if (!ready) {
        return false;
    }
    uint32_t clientWidth;
    uint32_t clientHeight;
    windowClientSize(&clientWidth, &clientHeight);
    if (clientWidth == 0 || clientHeight == 0) {
        return false;
    }
    return vk == VK_NULL_HANDLE || clientWidth != width || clientHeight != height ||
           requiredPresentMode != presentMode;
}

void VulkanSwapChain::setVsyncEnabled(bool vsyncEnabled) {
    // Immediate is chosen only when vsync is off and the surface supports it; otherwise FIFO. The
    // choice applies at the next resize.
    requiredPresentMode = (vsyncEnabled || !immediatePresentModeSupported) ? VK_PRESENT_MODE_FIFO_KHR
                                                                          : VK_PRESENT_MODE_IMMEDIATE_KHR;
}

bool VulkanSwapChain::isVsyncEnabled() const {
    // Reflects the mode of the swap chain that was actually built, so it lags setVsyncEnabled
    // until resize runs. Mailbox also counts as vsync.
    return presentMode == VK_PRESENT_MODE_FIFO_KHR || presentMode == VK_PRESENT_MODE_MAILBOX_KHR;
}

// Returns null for an out-of-range index.
RenderTexture *VulkanSwapChain::getTexture(uint32_t textureIndex) {
    return textureIndex < textures.size() ? textures[textureIndex].get() : nullptr;
}

bool VulkanSwapChain::acquireTexture(RenderCommandSemaphore *signalSemaphore, uint32_t *textureIndex) {
    if (vk == VK_NULL_HANDLE) {
        return false;
    }
    const VkSemaphore semaphore =
        signalSemaphore != nullptr ? static_cast<VulkanCommandSemaphore *>(signalSemaphore)->vk : VK_NULL_HANDLE;
    const VkResult result =
        vkAcquireNextImageKHR(commandQueue->device->vk, vk, UINT64_MAX, semaphore, VK_NULL_HANDLE, textureIndex);
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

bool VulkanSwapChain::present(uint32_t textureIndex, RenderCommandSemaphore **waitSemaphores,
                              uint32_t waitSemaphoreCount) {
    if (vk == VK_NULL_HANDLE) {
        return false;
    }
    std::vector<VkSemaphore> &waits = threadScratch<VkSemaphore, PresentWaitsTag>();
    for (uint32_t i = 0; i < waitSemaphoreCount; i++) {
        waits.push_back(static_cast<VulkanCommandSemaphore *>(waitSemaphores[i])->vk);
    }
    VkPresentInfoKHR presentInfo = {};
    presentInfo.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    presentInfo.waitSemaphoreCount = uint32_t(waits.size());
    presentInfo.pWaitSemaphores = waits.data();
    presentInfo.swapchainCount = 1;
    presentInfo.pSwapchains = &vk;
    presentInfo.pImageIndices = &textureIndex;
    VkPresentIdKHR presentId = {};
    presentId.sType = VK_STRUCTURE_TYPE_PRESENT_ID_KHR;
    // presentCount is incremented before use, so each paced present carries a new, increasing id
    // that wait compares against.
    if (pacedByPresentWait()) {
        presentCount++;
        presentId.swapchainCount = 1;
        presentId.pPresentIds = &presentCount;
        presentInfo.pNext = &presentId;
    }
    VkResult result;
    {
        // Presents take the queue's mutex because Vulkan requires access to a VkQueue to be
        // externally synchronized.
        std::lock_guard lock(*commandQueue->queue->mutex);
        result = vkQueuePresentKHR(commandQueue->queue->vk, &presentInfo);
    }
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

// Blocks until the present with id presentCount - (maxFrameLatency - 1) has completed. Example:
// with latency 2, after present 10 it waits for present 9. The timeout is 100 ms, given in
// nanoseconds. It does nothing without pacing or before maxFrameLatency presents have been made.
void VulkanSwapChain::wait() {
    if (vk == VK_NULL_HANDLE || !pacedByPresentWait() || desc.maxFrameLatency == 0 ||
        presentCount < desc.maxFrameLatency) {
        return;
    }
    vkWaitForPresentKHR(commandQueue->device->vk, vk, presentCount - (desc.maxFrameLatency - 1), 100000000ull);
}

bool VulkanSwapChain::pacedByPresentWait() const {
    // Present ids exist only on devices with the present-wait features.
    return desc.presentWait && commandQueue->device->capabilities.presentWait;
}

// Also empty when a zero-size window has left the size at 0, even if an old swap chain still
// exists.
bool VulkanSwapChain::isEmpty() const {
    return vk == VK_NULL_HANDLE || width == 0 || height == 0;
}

// Returns 0 without the display-timing capability or a loaded vkGetRefreshCycleDurationGOOGLE,
// before a swap chain exists, or when the query fails.
uint32_t VulkanSwapChain::getRefreshRate() const {
    const VulkanDevice *device = commandQueue->device;
    if (vk == VK_NULL_HANDLE || !device->capabilities.displayTiming || vkGetRefreshCycleDurationGOOGLE == nullptr) {
        return 0;
    }
    VkRefreshCycleDurationGOOGLE duration = {};
    const VkResult result = vkGetRefreshCycleDurationGOOGLE(device->vk, vk, &duration);
    if (result != VK_SUCCESS) {
        printVulkanFailure("vkGetRefreshCycleDurationGOOGLE", result);
        return 0;
    }
    return vulkanRefreshRateOf(duration.refreshDuration);
}

} // namespace velt
