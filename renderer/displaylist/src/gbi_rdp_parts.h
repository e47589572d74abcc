// Rasteriser command handlers kept apart from the main table filler: the texture-memory
// loads (0xF0 palette, 0xF3 block, 0xF4 tile), placed at command - offset (0 in display-list
// form, 0xC0 raw), and the raw form's edge-coefficient triangles (raw slots 0x08-0x0F).
#pragma once

#include <cstdint>

#include "lumira/displaylist/gbi.h"

namespace Lumira::GBI_RDP {

void setupLoads(GBI &gbi, uint32_t offset);
void setupRawTriangles(GBI &gbi);

} // namespace Lumira::GBI_RDP
