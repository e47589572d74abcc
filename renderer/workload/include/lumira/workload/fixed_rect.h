// A screen rectangle in the console's 10.2 fixed point (quarter pixels) with inclusive
// edges, shared by the display-list state, the workload records and the render targets.
#pragma once

#include <climits>
#include <cstdint>

namespace Lumira {

struct FixedRect {
    int32_t ulx = INT_MAX;
    int32_t uly = INT_MAX;
    int32_t lrx = INT_MIN;
    int32_t lry = INT_MIN;

    // The empty value: null, and the identity of merge.
    FixedRect() = default;
    FixedRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) : ulx(ulx), uly(uly), lrx(lrx), lry(lry) {}

    void reset() { *this = FixedRect(); }
    bool isNull() const { return ulx > lrx || uly > lry; }
    bool isEmpty() const { return isNull() || lrx == ulx || lry == uly; }
    void merge(const FixedRect &other);
    // Disjoint rectangles give a null rectangle; a null operand gives the empty value.
    FixedRect intersection(const FixedRect &other) const;

    // Edges in whole pixels, rounded down, or up with ceil.
    int32_t left(bool ceil) const { return (ulx + (ceil ? 3 : 0)) >> 2; }
    int32_t top(bool ceil) const { return (uly + (ceil ? 3 : 0)) >> 2; }
    int32_t right(bool ceil) const { return (lrx + (ceil ? 3 : 0)) >> 2; }
    int32_t bottom(bool ceil) const { return (lry + (ceil ? 3 : 0)) >> 2; }
    int32_t width(bool ceilLeft, bool ceilRight) const { return right(ceilRight) - left(ceilLeft); }
    int32_t height(bool ceilTop, bool ceilBottom) const { return bottom(ceilBottom) - top(ceilTop); }

    bool contains(int32_t x, int32_t y) const;
    bool fullyContains(const FixedRect &other) const;
    // Covers this rectangle scaled, rounded outwards to whole pixels.
    FixedRect scaled(float scaleX, float scaleY) const;

    bool operator==(const FixedRect &) const = default;
};

} // namespace Lumira
