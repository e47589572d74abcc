// The rasteriser's texture-memory load commands (0xF0 palette, 0xF3 block, 0xF4 tile), placed
// by the rasteriser table filler at command - offset (0 in display-list form, 0xC0 raw).
#pragma once

#include <cstdint>

#include "lumira/displaylist/gbi.h"

namespace Lumira::GBI_RDP {

void setupLoads(GBI &gbi, uint32_t offset);

} // namespace Lumira::GBI_RDP
