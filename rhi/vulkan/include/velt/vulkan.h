// Entry of the Vulkan back end.
#pragma once

#include <memory>

#include "velt/render_interface.h"

namespace velt {

// Loads Vulkan and makes the interface; null when Vulkan cannot be used here. Swap chains
// need SDL video to be initialised before the interface is made (its surface extensions).
std::unique_ptr<RenderInterface> createVulkanInterface();

} // namespace velt
