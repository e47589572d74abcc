#version 450
// Raster vertex program: processed vertices (screen x, y, depth and w) back into clip space
// for the target, with their texture coordinate and colour, smooth and flat, and the draw's
// tiles with the texture entries they sample.
#include "common/raster_interface.glsl"
#include "common/texture.glsl"

layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec2 inTexcoord;
layout(location = 2) in vec4 inColor;

layout(location = 0) out vec2 outTexcoord;
layout(location = 1) out vec4 outSmoothColor;
layout(location = 2) flat out vec4 outFlatColor;
layout(location = 3) flat out uvec4 outTiles;

void main() {
    const float w = inPosition.w;
    gl_Position = vec4((inPosition.xy * raster.screenScale + raster.screenOffset) * w, inPosition.z * w, w);
    outTexcoord = inTexcoord;
    outSmoothColor = inColor;
    outFlatColor = inColor;
    const uvec4 tiles = rdpParams[raster.renderIndex].tileIndices;
    outTiles = uvec4(tiles.xy, tileSlot(tiles.x), tileSlot(tiles.y));
}
