/*
 * Axis-aligned rectangle arithmetic on stored integer edges: merging grows a rectangle to cover
 * another, intersection clips to the overlap, point tests include the edges, and scaling pushes
 * each edge outward to whole units.
 */
#include "lumira/workload/fixed_rect.h"

#include <algorithm>
#include <cmath>

namespace Lumira {

void FixedRect::merge(const FixedRect &other) {
    ulx = std::min(ulx, other.ulx);
    uly = std::min(uly, other.uly);
    lrx = std::max(lrx, other.lrx);
    lry = std::max(lry, other.lry);
}

FixedRect FixedRect::intersection(const FixedRect &other) const {
    if (isNull() || other.isNull()) {
        return FixedRect();
    }
    // If the inputs are disjoint, nothing here rejects it, so the result's lower-right edge can
    // lie above or left of its upper-left edge.
    return {std::max(ulx, other.ulx), std::max(uly, other.uly), std::min(lrx, other.lrx), std::min(lry, other.lry)};
}

bool FixedRect::contains(int32_t x, int32_t y) const {
    return !isNull() && x >= ulx && x <= lrx && y >= uly && y <= lry;
}

bool FixedRect::fullyContains(const FixedRect &other) const {
    return other.ulx >= ulx && other.uly >= uly && other.lrx <= lrx && other.lry <= lry;
}

FixedRect FixedRect::scaled(float scaleX, float scaleY) const {
    const auto scale = [](int32_t edge, float factor, bool up) {
        const float value = float(edge) * factor;
        // Left and top edges round down and right and bottom edges round up, so the result covers
        // the whole scaled area. The integer is then shifted left two bits into stored units; for
        // example, right edge 3 at scale 1.5 becomes ceil(4.5) = 5 and is stored as 20.
        return int32_t(up ? std::ceil(value) : std::floor(value)) << 2;
    };
    return {scale(left(false), scaleX, false), scale(top(false), scaleY, false), scale(right(true), scaleX, true),
            scale(bottom(true), scaleY, true)};
}

} // namespace Lumira
