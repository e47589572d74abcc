#pragma once
// The value of the transform property: an ordered list of primitives.

#include <functional>
#include <variant>
#include "Matrix4.h"
#include "Types.h"
#include "Unit.h"

namespace Rml {

namespace Transforms {
struct TranslateValue {
    float number = 0;
    Unit unit = Unit::PX;
};
struct Translate2D {
    Translate2D() = default;
    Translate2D(float x_, float y_, Unit unit = Unit::PX) : x{x_, unit}, y{y_, unit} {}
    Translate2D(TranslateValue x_, TranslateValue y_) : x(x_), y(y_) {}
    TranslateValue x, y;
};
struct Scale2D {
    Scale2D() = default;
    explicit Scale2D(float v) : x(v), y(v) {}
    Scale2D(float x_, float y_) : x(x_), y(y_) {}
    float x = 1, y = 1;
};
struct Rotate2D {
    Rotate2D() = default;
    // Angle in degrees or radians.
    explicit Rotate2D(float angle, Unit unit = Unit::DEG) : degrees(unit == Unit::RAD ? angle * 57.29577951308232f : angle) {}
    float degrees = 0;
};
struct Skew2D {
    Skew2D() = default;
    Skew2D(float x, float y) : x_degrees(x), y_degrees(y) {}
    float x_degrees = 0, y_degrees = 0;
};
struct Matrix2D {
    float values[6] = {1, 0, 0, 1, 0, 0}; // a b c d e f
};
} // namespace Transforms

using TransformPrimitive =
    std::variant<Transforms::Translate2D, Transforms::Scale2D, Transforms::Rotate2D, Transforms::Skew2D, Transforms::Matrix2D>;

class Transform {
public:
    using PrimitiveList = Vector<TransformPrimitive>;
    Transform() = default;
    explicit Transform(PrimitiveList primitives) : primitives_(std::move(primitives)) {}

    static SharedPtr<Transform> MakeProperty(PrimitiveList primitives);

    void AddPrimitive(const TransformPrimitive& p) { primitives_.push_back(p); }
    void ClearPrimitives() { primitives_.clear(); }
    PrimitiveList& GetPrimitives() { return primitives_; }
    const PrimitiveList& GetPrimitives() const { return primitives_; }
    int GetNumPrimitives() const { return int(primitives_.size()); }
    const TransformPrimitive& GetPrimitive(int i) const { return primitives_[size_t(i)]; }

    // The matrix of the whole list; percentages of translations resolve against box_size,
    // other lengths through to_pixels (number, unit bits) -> px.
    Matrix4f ComputeMatrix(Vector2f box_size, const std::function<float(float, Unit)>& to_pixels) const;

    String ToString() const;
    bool operator==(const Transform& o) const;

private:
    PrimitiveList primitives_;
};
using TransformPtr = SharedPtr<Transform>;

} // namespace Rml
