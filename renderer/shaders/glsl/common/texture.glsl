// The console's texture unit on a draw tile. A texture coordinate (in texels, sampled at the
// pixel's corner on the 1/32 texel grid) is shifted and moved to the tile's corner; every
// texel it touches is clamped to the tile's extent (always when the axis has no mask), then
// mirrored and wrapped at the mask, all in the tile's native texels. The stored image may be
// larger than the tile (a replacement): native texels map onto blocks of it, so addressing
// stays native while the image keeps its detail. Filtering: point, or the console's
// three-point filter (and its four-texel average at the texel's middle), whose texels sit
// half a texel before the point-sampled ones. Loop-free, for the SPIR-V specialiser.
#ifndef TEXTURE_GLSL
#define TEXTURE_GLSL

#include "raster_interface.glsl"

const uint NoTile = 0xFFFFFFFFu;
// GPU tile flag: the image is a copy of a framebuffer's rectangle at one texel per native
// texel, padded past the tile, so its size says nothing of the scale.
const uint GPUTileCopy = 4u;

// Texture filter of the other modes (high word bits 12-13): bit 1 filters, bit 0 averages
// four texels at the middle of a texel.
const uint TextureFilterFilters = 2u;
const uint TextureFilterAverages = 1u;

// Texels the tile spans along an axis: its wrap size, else its coordinates' span.
float nativeExtent(uint wrapSize, float low, float high) {
    if (wrapSize != 0u) {
        return float(wrapSize);
    }
    return float(clamp((int(high) >> 2) - (int(low) >> 2) + 1, 1, 1024));
}

// One axis of the tile's addressing on a whole native texel. mirrored says the texel was
// reflected, so positions inside it run backwards.
int addressTexel(int texel, uint wrapSize, uint mode, float low, float high, out bool mirrored) {
    if ((mode & 2u) != 0u || wrapSize == 0u) {
        const int limit = (int(high) >> 2) - (int(low) >> 2);
        texel = clamp(texel, 0, max(limit, 0));
    }
    mirrored = false;
    if (wrapSize != 0u) {
        const int size = int(wrapSize);
        mirrored = (mode & 1u) != 0u && (texel & size) != 0;
        texel = (mirrored ? ~texel : texel) & (size - 1);
    }
    return texel;
}

// A texel of the stored image, by its position in stored texels, after the tile's addressing.
vec4 fetchTexel(uint slot, RDPTile tile, ivec2 stored, vec2 scale, ivec2 size) {
    const vec2 native = floor((vec2(stored) + 0.5) / scale);
    const vec2 inside = vec2(stored) - native * scale;
    bvec2 mirrored;
    const ivec2 texel = ivec2(addressTexel(int(native.x), tile.masks, tile.cms, tile.uls, tile.lrs, mirrored.x),
                              addressTexel(int(native.y), tile.maskt, tile.cmt, tile.ult, tile.lrt, mirrored.y));
    const vec2 within = mix(inside, scale - 1.0 - inside, vec2(mirrored));
    const ivec2 addressed = clamp(ivec2(round(vec2(texel) * scale + within)), ivec2(0), size - 1);
    return texelFetch(sampler2D(gTextures[slot], gSampler), addressed, 0);
}

// The texture array entry a draw tile samples. The vertex program hands it on flat, so
// every invocation of a pixel quad, helpers too, indexes the array alike.
uint tileSlot(uint tileIndex) {
    return tileIndex == NoTile ? TextureArraySize - 1u : min(gpuTiles[tileIndex].textureIndex, TextureArraySize - 1u);
}

// The colour the draw's tile gives at a console texture coordinate; slot is tileSlot's.
vec4 sampleTile(uint tileIndex, uint slot, vec2 texcoord, uint filterMode) {
    if (tileIndex == NoTile) {
        return vec4(1.0);
    }
    const RDPTile tile = rdpTiles[tileIndex];
    const ivec2 size = textureSize(sampler2D(gTextures[slot], gSampler), 0);
    const vec2 nativeSize = vec2(nativeExtent(tile.masks, tile.uls, tile.lrs), nativeExtent(tile.maskt, tile.ult, tile.lrt));
    const vec2 scale = (gpuTiles[tileIndex].flags & GPUTileCopy) != 0u ? vec2(1.0) : vec2(size) / nativeSize;
    const vec2 st = texcoord * vec2(tile.shifts, tile.shiftt) - vec2(tile.uls, tile.ult) * 0.25;
    if ((filterMode & TextureFilterFilters) == 0u) {
        return fetchTexel(slot, tile, ivec2(floor(st * scale)), scale, size);
    }

    const vec2 position = (st + 0.5) * scale - 0.5;
    const ivec2 first = ivec2(floor(position));
    const vec2 f = position - vec2(first);
    const vec4 t0 = fetchTexel(slot, tile, first, scale, size);
    const vec4 t1 = fetchTexel(slot, tile, first + ivec2(1, 0), scale, size);
    const vec4 t2 = fetchTexel(slot, tile, first + ivec2(0, 1), scale, size);
    const vec4 t3 = fetchTexel(slot, tile, first + ivec2(1, 1), scale, size);
    if ((filterMode & TextureFilterAverages) != 0u && f == vec2(0.5)) {
        return (t0 + t1 + t2 + t3) * 0.25;
    }
    if (f.x + f.y < 1.0) {
        return t0 + f.x * (t1 - t0) + f.y * (t2 - t0);
    }
    return t3 + (1.0 - f.x) * (t2 - t3) + (1.0 - f.y) * (t1 - t3);
}

#endif
