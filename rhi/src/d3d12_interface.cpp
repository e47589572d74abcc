/*
 * Provides the D3D12 entry point, which always returns null.
 */
#include "velt/d3d12.h"

namespace velt {

std::unique_ptr<RenderInterface> createD3D12Interface() {
    return nullptr;
}

} // namespace velt
