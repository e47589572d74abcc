// Handlers of RDP commands kept apart from the main table filler: the texture-memory
// loads (0xF0 palette, 0xF3 block, 0xF4 tile), placed at command - offset (0 in display-list
// form, 0xC0 raw), the raw form's edge-coefficient triangles (raw slots 0x08-0x0F), and
// the S2DEX pair's object commands.
#pragma once

#include <cstdint>

#include "lumira/displaylist/gbi.h"

namespace Lumira {
class State;
}

namespace Lumira::GBI_RDP {

void setupLoads(GBI &gbi, uint32_t offset);
void setupRawTriangles(GBI &gbi);
// The display-list form's texture rectangle (two continuation records).
void texRectDisplayList(State *state, DisplayList **cursor);
// The S2DEX (version2: S2DEX2) object commands and hooks.
void placeObjects(GBI &gbi, bool version2);

} // namespace Lumira::GBI_RDP
