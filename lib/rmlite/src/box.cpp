/*
 * Computes positions and sizes of a box's areas from its content size and its edge widths, stored
 * as edges_[area][edge] for margin, border and padding in top, right, bottom, left order.
 * Positions are measured from the top-left of the border area. Sizes grow outward from the content
 * by adding frame sizes.
 */
#include "rmlite/Box.h"

#include <cstring>

namespace Rml {

float Box::GetCumulativeEdge(BoxArea area, BoxEdge edge) const
{
    float sum = 0;
    // Sums the given area and each area inside it, stopping before content. Example: Border with
    // Top adds border-top and padding-top.
    for (int a = int(area); a < int(BoxArea::Content); ++a)
        sum += edges_[a][int(edge)];
    return sum;
}

Vector2f Box::GetPosition(BoxArea area) const
{
    switch (area) {
    // The margin area starts left of and above the border edge, hence the negated margin left and
    // top.
    case BoxArea::Margin: return {-edges_[0][3], -edges_[0][0]};
    case BoxArea::Border: return {};
    case BoxArea::Padding: return {edges_[1][3], edges_[1][0]};
    default: return {edges_[1][3] + edges_[2][3], edges_[1][0] + edges_[2][0]};
    }
}

Vector2f Box::GetSize(BoxArea area) const
{
    Vector2f size = content_;
    // Walks from padding outward to the requested area. For Content (3) or Auto (4) the loop never
    // runs, so the result is the bare content size.
    for (int a = int(BoxArea::Padding); a >= int(area) && a >= 0; --a)
        size += GetFrameSize(BoxArea(a));
    return size;
}

float Box::GetSizeAcross(BoxDirection direction, BoxArea area_outer, BoxArea area_inner) const
{
    float size = 0;
    // Adds both edges of each area from area_outer up to but not including area_inner; the content
    // size is added only when area_inner is Content.
    for (int a = int(area_outer); a < int(area_inner) && a < int(BoxArea::Content); ++a)
        size += direction == BoxDirection::Horizontal ? edges_[a][1] + edges_[a][3] : edges_[a][0] + edges_[a][2];
    if (area_inner == BoxArea::Content)
        size += direction == BoxDirection::Horizontal ? content_.x : content_.y;
    return size;
}

Vector2f Box::GetFrameSize(BoxArea area) const
{
    if (area == BoxArea::Content || area == BoxArea::Auto)
        return {};
    const float* e = edges_[int(area)];
    return {e[1] + e[3], e[0] + e[2]};
}

bool Box::operator==(const Box& o) const
{
    // Edges compare bytewise, so +0 and -0 differ, while identical NaN bit patterns compare equal.
    return content_ == o.content_ && std::memcmp(edges_, o.edges_, sizeof edges_) == 0;
}

} // namespace Rml
