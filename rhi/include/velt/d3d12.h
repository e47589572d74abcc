// Entry of the Direct3D 12 back end.
#pragma once

#include <memory>

#include "velt/render_interface.h"

namespace velt {

// Null where no Direct3D 12 runtime exists, as on Linux; callers then fall back to Vulkan.
std::unique_ptr<RenderInterface> createD3D12Interface();

} // namespace velt
