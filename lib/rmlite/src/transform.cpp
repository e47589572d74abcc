/*
 * Holds a list of 2D transform primitives and turns them into a 4x4 matrix or into CSS-like text.
 * ComputeMatrix needs the element's box size for percentage translations and a callback that
 * converts other length units to pixels. Equality goes through ToString, so two transforms are
 * equal when their printed forms match.
 */
#include "rmlite/Transform.h"

#include <cstdio>
#include <numbers>

#include "rmlite/Property.h"

namespace Rml {

namespace {

constexpr float to_radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.f; }

String length_text(const Transforms::TranslateValue& v)
{
    char buf[32];
    // Any unit other than percent or dp is printed as px.
    const char* suffix = v.unit == Unit::PERCENT ? "%" : v.unit == Unit::DP ? "dp" : "px";
    std::snprintf(buf, sizeof buf, "%g%s", double(v.number), suffix);
    return buf;
}

} // namespace

SharedPtr<Transform> Transform::MakeProperty(PrimitiveList primitives)
{
    return std::make_shared<Transform>(std::move(primitives));
}

// Composes the primitives in list order by right-multiplying, giving P1 * P2 * ... * Pn. A
// primitive of any other kind contributes the identity.
Matrix4f Transform::ComputeMatrix(Vector2f box_size, const std::function<float(float, Unit)>& to_pixels) const
{
    Matrix4f m = Matrix4f::Identity();
    for (const TransformPrimitive& p : primitives_) {
        Matrix4f step = Matrix4f::Identity();
        if (auto t = std::get_if<Transforms::Translate2D>(&p)) {
            auto resolve = [&](const Transforms::TranslateValue& v, float base) {
                // Percentages are of the box along that axis: 50% of a box 200 wide gives 100.
                // Other units go through to_pixels.
                return v.unit == Unit::PERCENT ? v.number * base / 100.f : to_pixels(v.number, v.unit);
            };
            step = Matrix4f::Translate(resolve(t->x, box_size.x), resolve(t->y, box_size.y), 0.f);
        } else if (auto s = std::get_if<Transforms::Scale2D>(&p)) {
            step = Matrix4f::Scale(s->x, s->y, 1.f);
        } else if (auto r = std::get_if<Transforms::Rotate2D>(&p)) {
            step = Matrix4f::RotateZ(to_radians(r->degrees));
        } else if (auto k = std::get_if<Transforms::Skew2D>(&p)) {
            step = Matrix4f::Skew(to_radians(k->x_degrees), to_radians(k->y_degrees));
        } else if (auto mm = std::get_if<Transforms::Matrix2D>(&p)) {
            const float* v = mm->values;
            // Values a..f are placed so that x' = a x + c y + e and y' = b x + d y + f, and z is
            // left unchanged.
            step = Matrix4f::FromRows({v[0], v[2], 0, v[4]}, {v[1], v[3], 0, v[5]}, {0, 0, 1, 0}, {0, 0, 0, 1});
        }
        m = m * step;
    }
    return m;
}

String Transform::ToString() const
{
    String out;
    char buf[128];
    for (const TransformPrimitive& p : primitives_) {
        if (!out.empty())
            out += ' ';
        if (auto t = std::get_if<Transforms::Translate2D>(&p)) {
            out += "translate(" + length_text(t->x) + ", " + length_text(t->y) + ")";
        } else if (auto s = std::get_if<Transforms::Scale2D>(&p)) {
            std::snprintf(buf, sizeof buf, "scale(%g, %g)", double(s->x), double(s->y));
            out += buf;
        } else if (auto r = std::get_if<Transforms::Rotate2D>(&p)) {
            std::snprintf(buf, sizeof buf, "rotate(%gdeg)", double(r->degrees));
            out += buf;
        } else if (auto k = std::get_if<Transforms::Skew2D>(&p)) {
            std::snprintf(buf, sizeof buf, "skew(%gdeg, %gdeg)", double(k->x_degrees), double(k->y_degrees));
            out += buf;
        } else if (auto mm = std::get_if<Transforms::Matrix2D>(&p)) {
            const float* v = mm->values;
            std::snprintf(buf, sizeof buf, "matrix(%g, %g, %g, %g, %g, %g)", double(v[0]), double(v[1]), double(v[2]),
                double(v[3]), double(v[4]), double(v[5]));
            out += buf;
        }
    }
    // An empty list prints "none".
    return out.empty() ? "none" : out;
}

// %g keeps six significant digits, so values that differ only beyond that compare equal.
bool Transform::operator==(const Transform& o) const { return ToString() == o.ToString(); }

} // namespace Rml
