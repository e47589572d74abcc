/*
 * Records a new swap chain size under configMutex. It sets swapChainSizeChanged and returns true
 * only when the width or height differs from the stored size.
 */
#include "lumira/frame/queue_resources.h"

namespace Lumira {

bool SharedQueueResources::storeSwapChainSize(uint32_t width, uint32_t height) {
    std::lock_guard lock(configMutex);
    if (width == swapChainWidth && height == swapChainHeight) {
        return false;
    }
    swapChainWidth = width;
    swapChainHeight = height;
    swapChainSizeChanged = true;
    return true;
}

} // namespace Lumira
