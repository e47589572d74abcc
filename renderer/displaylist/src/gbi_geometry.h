// Handlers that decode the vertex, triangle, matrix and light commands of the F3D, F3DEX
// and F3DEX2 families and the few the S2DEX pair keeps, with geometry mode and texture
// scaling.
#pragma once

#include "lumira/displaylist/gbi.h"

namespace Lumira {

// Reads gbi.id to pick the variant forms, so the id must be set first.
void placeF3DGeometry(GBI &gbi);
void placeF3DEXGeometry(GBI &gbi);
void placeF3DEX2Geometry(GBI &gbi);
void placeS2DEXGeometry(GBI &gbi);
void placeS2DEX2Geometry(GBI &gbi);

} // namespace Lumira
