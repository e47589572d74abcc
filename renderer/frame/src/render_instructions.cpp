/*
 * Turns draw-call state into float values for drawing: fill colors in either pixel size, rectangle
 * edges from fixed-point coordinates, a pixel scissor rectangle and the height a framebuffer pair
 * needs.
 */
#include "lumira/frame/render_instructions.h"

#include <algorithm>

namespace Lumira {

namespace {

// Widens a 5-bit channel to 8 bits by repeating its top bits: 31 gives 255 and so 1.0, 16 gives
// 132.
float expand5(uint32_t value) {
    return float((value << 3) | (value >> 2)) / 255.0f;
}

} // namespace

std::array<float, 4> fillColorOf(uint32_t fillWord, uint8_t pixelSize) {
    if (pixelSize == 3) {
        return {float(fillWord >> 24) / 255.0f, float((fillWord >> 16) & 0xFF) / 255.0f,
                float((fillWord >> 8) & 0xFF) / 255.0f, float(fillWord & 0xFF) / 255.0f};
    }
    // A 16-bit fill uses the word's high half as 5-5-5-1: red, green, blue, then one alpha bit.
    const uint32_t pixel = fillWord >> 16;
    return {expand5((pixel >> 11) & 0x1F), expand5((pixel >> 6) & 0x1F), expand5((pixel >> 1) & 0x1F),
            (pixel & 1) != 0 ? 1.0f : 0.0f};
}

std::optional<std::array<float, 4>> rectangleColor(const DrawCall &drawCall, uint8_t pixelSize) {
    switch (drawCall.cycleType()) {
    case CycleType::Fill: return fillColorOf(drawCall.fillColor, pixelSize);
    // Copy rectangles get transparent black; other cycle types have no fixed color.
    case CycleType::Copy: return std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f};
    default: return std::nullopt;
    }
}

std::array<float, 4> rectangleEdges(const FixedRect &rect) {
    // Coordinates carry two fraction bits, so 1280 becomes 320.0.
    return {float(rect.ulx) / 4.0f, float(rect.uly) / 4.0f, float(rect.lrx) / 4.0f, float(rect.lry) / 4.0f};
}

PixelRect scissorPixels(const FixedRect &scissor, uint32_t width, uint32_t height) {
    if (scissor.isNull()) {
        return {};
    }
    const auto clampTo = [](int32_t value, uint32_t limit) { return std::clamp(value, 0, int32_t(limit)); };
    return {clampTo(scissor.left(false), width), clampTo(scissor.top(false), height),
            clampTo(scissor.right(false), width), clampTo(scissor.bottom(false), height)};
}

uint32_t framebufferPairHeight(const FramebufferPair &pair, uint32_t maxHeight) {
    // The height is at least 1 and at most maxHeight, and covers the lowest drawn or scissored
    // row.
    int32_t bottom = 1;
    if (!pair.drawColorRect.isNull()) {
        bottom = std::max(bottom, pair.drawColorRect.bottom(true));
    }
    if (!pair.scissorUnionRect.isNull()) {
        bottom = std::max(bottom, pair.scissorUnionRect.bottom(false));
    }
    return std::min(uint32_t(bottom), maxHeight);
}

} // namespace Lumira
