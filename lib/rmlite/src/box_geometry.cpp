/*
 * Builds triangles for a box's background and border, rounded corners included, appending them to
 * vertex and index arrays. It walks the four corner arcs clockwise from top-left. At each step it
 * records a station: an outer point on the border edge, an inner point on the padding edge, and
 * the colour of the border side there. The inner points form the background fan. Each consecutive
 * pair of stations forms one quad of the border ring. Colours are premultiplied with opacity
 * first, and offset shifts every vertex.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "element_painter.h"

namespace Rml {

namespace {

struct Station {
    Vector2f outer, inner;
    ColourbPremultiplied colour; // of the segment that starts here
};

// A zero radius gives one segment, whose two stations coincide at the sharp corner. Otherwise the
// count grows with the radius, capped at 32 px. Radius 10 gives 10 / 2 + 2 = 7 segments; radius
// 100 gives 32 / 2 + 2 = 18.
int corner_segments(float radius) { return radius <= 0 ? 1 : int(std::min(radius, 32.f) / 2.f) + 2; }

} // namespace

// Widths and colours come in top, right, bottom, left order, and radii in TL, TR, BR, BL order.
// size spans the outer border edge. Zero, negative or non-finite sizes produce nothing.
void generate_box_geometry(Vector<Vertex>& vertices, Vector<int>& indices, Vector2f offset, Vector2f size,
    const float bw[4], const Colourb bc[4], const float radii_in[4], Colourb background, float opacity)
{
    const float w = size.x, h = size.y;
    if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return;
    // Radii shrink together when adjacent corners would overlap.
    float r[4];
    std::copy(radii_in, radii_in + 4, r);
    // Example: width 100 with top radii 80 and 60 gives scale 100 / 140 ≈ 0.714. All four radii
    // take the smallest scale, so the corners keep their proportions.
    float scale = 1.f;
    auto limit = [&](float a, float b, float side) {
        if (a + b > side && a + b > 0)
            scale = std::min(scale, side / (a + b));
    };
    limit(r[0], r[1], w);
    limit(r[3], r[2], w);
    limit(r[0], r[3], h);
    limit(r[1], r[2], h);
    // Any negative radius is clamped to zero after scaling.
    for (float& v : r)
        v = std::max(0.f, v * scale);

    const float top = bw[0], right = bw[1], bottom = bw[2], left = bw[3];
    // Per corner (TL, TR, BR, BL): outer arc centre, inner arc centre and radii, start angle, side colours.
    struct Corner {
        Vector2f outer_centre, inner_centre, inner_radius;
        float start_angle;
        int side_before, side_after; // BoxEdge order: 0 top, 1 right, 2 bottom, 3 left
    };
    const float pi = std::numbers::pi_v<float>;
    // An inner radius is the outer radius minus the adjoining border width, floored at zero. A
    // border thicker than the radius therefore gives a square inner corner at the border's inner
    // edge.
    const Corner corners[4] = {
        {{r[0], r[0]}, {std::max(r[0], left), std::max(r[0], top)}, {std::max(0.f, r[0] - left), std::max(0.f, r[0] - top)}, pi, 3, 0},
        {{w - r[1], r[1]}, {w - std::max(r[1], right), std::max(r[1], top)}, {std::max(0.f, r[1] - right), std::max(0.f, r[1] - top)}, 1.5f * pi, 0, 1},
        {{w - r[2], h - r[2]}, {w - std::max(r[2], right), h - std::max(r[2], bottom)}, {std::max(0.f, r[2] - right), std::max(0.f, r[2] - bottom)}, 0.f, 1, 2},
        {{r[3], h - r[3]}, {std::max(r[3], left), h - std::max(r[3], bottom)}, {std::max(0.f, r[3] - left), std::max(0.f, r[3] - bottom)}, 0.5f * pi, 2, 3},
    };
    ColourbPremultiplied side_colour[4];
    for (int i = 0; i < 4; ++i)
        side_colour[i] = bc[i].ToPremultiplied(opacity);

    Vector<Station> stations;
    for (int c = 0; c < 4; ++c) {
        const Corner& k = corners[c];
        const int n = corner_segments(r[c]);
        for (int i = 0; i <= n; ++i) {
            // Each corner covers a quarter turn. With y pointing down, TL runs from its left side
            // to its top side, TR from top to right, and so on, clockwise around the box.
            const float a = k.start_angle + 0.5f * pi * float(i) / float(n);
            const Vector2f dir{std::cos(a), std::sin(a)};
            Station s;
            s.outer = offset + k.outer_centre + dir * r[c];
            s.inner = offset + k.inner_centre + Vector2f{dir.x * k.inner_radius.x, dir.y * k.inner_radius.y};
            // The first half of a corner's stations take the colour of the side before it, and the
            // rest take the side after. Example: n = 7 gives 8 stations; stations 0–3 use the side
            // before and 4–7 the side after.
            s.colour = side_colour[i < (n + 1) / 2 ? k.side_before : k.side_after];
            stations.push_back(s);
        }
    }

    // Background over the padding box: a fan from its centre (the outline is convex).
    const ColourbPremultiplied bg = background.ToPremultiplied(opacity);
    // Skipped when the background is fully transparent after opacity.
    if (bg.alpha > 0) {
        const int base = int(vertices.size());
        Vector2f centre;
        for (const Station& s : stations)
            centre += s.inner;
        // The mean of the inner points lies inside the convex outline, so every fan triangle is
        // well formed.
        centre = centre / float(stations.size());
        vertices.push_back({centre, bg, {}});
        for (const Station& s : stations)
            vertices.push_back({s.inner, bg, {}});
        const int n = int(stations.size());
        for (int i = 0; i < n; ++i) {
            indices.push_back(base);
            indices.push_back(base + 1 + i);
            // The modulo closes the fan from the last station back to the first.
            indices.push_back(base + 1 + (i + 1) % n);
        }
    }

    // The background has already been appended, so a box with no positive border width returns
    // with just the fan.
    if (top <= 0 && right <= 0 && bottom <= 0 && left <= 0)
        return;
    const size_t n = stations.size();
    // The segment from one corner's last station to the next corner's first is the straight side
    // between them. The wrap from the last station to the first closes the ring at the left side.
    for (size_t i = 0; i < n; ++i) {
        const Station& a = stations[i];
        const Station& b = stations[(i + 1) % n];
        // Each segment takes its starting station's colour, and segments whose side is fully
        // transparent produce no quad.
        if (a.colour.alpha == 0)
            continue;
        const int base = int(vertices.size());
        vertices.push_back({a.outer, a.colour, {}});
        vertices.push_back({b.outer, a.colour, {}});
        vertices.push_back({b.inner, a.colour, {}});
        vertices.push_back({a.inner, a.colour, {}});
        // Two triangles per segment: outer a, outer b, inner b, then outer a, inner b, inner a.
        for (int k : {0, 1, 2, 0, 2, 3})
            indices.push_back(base + k);
    }
}

} // namespace Rml
