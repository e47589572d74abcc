// Pure decisions of rectangle replay, apart from the GPU calls: which colour a rectangle
// writes, where it lies and where the scissor lets it through, in render-target pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "lumira/workload/draw_call.h"
#include "lumira/workload/workload.h"

namespace Lumira {

struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0; // exclusive
    int32_t bottom = 0;

    bool isEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelRect &) const = default;
};

// The fill word's colour in the colour image's pixel size: a 16-bit image takes the
// RGBA 5551 pixel in the word's upper half, a 32-bit image the whole RGBA word.
std::array<float, 4> fillColorOf(uint32_t fillWord, uint8_t pixelSize);

// The colour a rectangle writes, or none when it needs the colour combiner, which this
// pass does not have. Copy mode copies texels, which are zero while nothing was loaded.
std::optional<std::array<float, 4>> rectangleColor(const DrawCall &drawCall, uint8_t pixelSize);

// The rectangle's edges in pixels (fractions kept): a pixel is covered when its centre lies
// in [left, right) x [top, bottom), so an inclusive lower-right quarter-pixel edge of
// 4n + 3 covers pixel n.
std::array<float, 4> rectangleEdges(const FixedRect &rect);

// The scissor in whole pixels, clipped to the target; the lower-right edge is exclusive.
PixelRect scissorPixels(const FixedRect &scissor, uint32_t width, uint32_t height);

// Lines of the colour image the pair's draws reach, at least 1.
uint32_t framebufferPairHeight(const FramebufferPair &pair, uint32_t maxHeight);

} // namespace Lumira
