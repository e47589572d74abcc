#pragma once
#include "Types.h"

namespace Rml {

// The CSS box of an element: content size and the widths of padding, border and margin.
class Box {
public:
    Box() = default;
    explicit Box(Vector2f content) : content_(content) {}

    // Top-left of an area relative to the border box's top-left.
    Vector2f GetPosition(BoxArea area = BoxArea::Content) const;
    Vector2f GetSize(BoxArea area = BoxArea::Content) const;
    void SetContent(Vector2f content) { content_ = content; }
    void SetEdge(BoxArea area, BoxEdge edge, float size) { edges_[int(area)][int(edge)] = size; }
    float GetEdge(BoxArea area, BoxEdge edge) const { return edges_[int(area)][int(edge)]; }
    // Sum of the edges from the border box's outside in to (and including) area... from area to content.
    float GetCumulativeEdge(BoxArea area, BoxEdge edge) const;
    // Size across a direction from the outside of area_outer to the inside of area_inner.
    float GetSizeAcross(BoxDirection direction, BoxArea area_outer, BoxArea area_inner = BoxArea::Content) const;
    // Left + right and top + bottom of one area's edges.
    Vector2f GetFrameSize(BoxArea area) const;
    bool operator==(const Box& o) const;

private:
    Vector2f content_;
    float edges_[3][4] = {}; // margin, border, padding × top, right, bottom, left
};

} // namespace Rml
