#pragma once
// 4x4 float matrix stored column by column, so data() uploads to shaders without a transpose.

#include <array>
#include "Types.h"

namespace Rml {

struct Vector4f {
    float x = 0, y = 0, z = 0, w = 0;
};

class Matrix4f {
public:
    using Component = float;
    using ThisType = Matrix4f;

    Matrix4f() = default;

    static Matrix4f Identity();
    static Matrix4f FromRows(const Vector4f& r0, const Vector4f& r1, const Vector4f& r2, const Vector4f& r3);
    static Matrix4f FromColumns(const Vector4f& c0, const Vector4f& c1, const Vector4f& c2, const Vector4f& c3);
    static Matrix4f FromRowMajor(const float* values);
    static Matrix4f FromColumnMajor(const float* values);
    static Matrix4f Translate(float x, float y, float z);
    static Matrix4f Scale(float x, float y, float z);
    static Matrix4f RotateZ(float radians);
    static Matrix4f SkewX(float radians);
    static Matrix4f SkewY(float radians);
    static Matrix4f Skew(float x_radians, float y_radians);
    static Matrix4f ProjectOrtho(float l, float r, float b, float t, float n, float f);

    // Element at row r, column c.
    float& At(int r, int c) { return m_[size_t(c * 4 + r)]; }
    float At(int r, int c) const { return m_[size_t(c * 4 + r)]; }
    // Column i.
    Vector4f operator[](int i) const { return {At(0, i), At(1, i), At(2, i), At(3, i)}; }

    const float* data() const { return m_.data(); }
    float* data() { return m_.data(); }

    Matrix4f Transpose() const;
    // Inverts in place; false (and unchanged) when singular.
    bool Invert();

    Matrix4f operator*(const Matrix4f& o) const;
    Vector4f operator*(const Vector4f& v) const;
    Vector2f TransformPoint(Vector2f p) const;
    bool operator==(const Matrix4f& o) const = default;

private:
    std::array<float, 16> m_{};
};

} // namespace Rml
