/*
 * Gives a tile's extent in texels on one axis: 2 to the power mask, capped at 1024, when masked,
 * otherwise the whole-texel span clamped to 1 to 1024.
 */
#include "lumira/tmem/upload.h"

#include <algorithm>

namespace Lumira {

uint16_t tileExtent(uint16_t low, uint16_t high, uint8_t mask) {
    constexpr int32_t MaxExtent = 1024;
    if (mask != 0) {
        return uint16_t(1 << std::min<int32_t>(mask, 10));
    }
    const int32_t span = (int32_t(high) >> 2) - (int32_t(low) >> 2) + 1;
    return uint16_t(std::clamp(span, 1, MaxExtent));
}

} // namespace Lumira
