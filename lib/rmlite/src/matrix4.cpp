/*
 * Builds and combines 4x4 float matrices for 2D and 3D transforms, with entries addressed by row
 * and column through At. The factory functions start from a fresh or identity matrix and overwrite
 * only the entries a transform needs. Vectors are treated as columns, so M * v sums each row
 * against v, and (A * B) * v applies B before A. Invert works on copies and writes back only on
 * success. TransformPoint lifts a 2D point to (x, y, 0, 1) and divides the result by w.
 */
#include "rmlite/Matrix4.h"

#include <cmath>

namespace Rml {

Matrix4f Matrix4f::Identity()
{
    Matrix4f m;
    for (int i = 0; i < 4; ++i)
        m.At(i, i) = 1.f;
    return m;
}

Matrix4f Matrix4f::FromRows(const Vector4f& r0, const Vector4f& r1, const Vector4f& r2, const Vector4f& r3)
{
    // Each argument is stored as a column and the result is transposed, so each argument ends up
    // as a row.
    return FromColumns(r0, r1, r2, r3).Transpose();
}

Matrix4f Matrix4f::FromColumns(const Vector4f& c0, const Vector4f& c1, const Vector4f& c2, const Vector4f& c3)
{
    Matrix4f m;
    const Vector4f* cols[4] = {&c0, &c1, &c2, &c3};
    for (int c = 0; c < 4; ++c) {
        m.At(0, c) = cols[c]->x;
        m.At(1, c) = cols[c]->y;
        m.At(2, c) = cols[c]->z;
        m.At(3, c) = cols[c]->w;
    }
    return m;
}

Matrix4f Matrix4f::FromRowMajor(const float* values)
{
    Matrix4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.At(r, c) = values[r * 4 + c];
    return m;
}

Matrix4f Matrix4f::FromColumnMajor(const float* values)
{
    Matrix4f m;
    // Copies the 16 values into the underlying storage in the given order, without going through
    // At.
    for (int i = 0; i < 16; ++i)
        m.m_[size_t(i)] = values[i];
    return m;
}

Matrix4f Matrix4f::Translate(float x, float y, float z)
{
    Matrix4f m = Identity();
    m.At(0, 3) = x;
    m.At(1, 3) = y;
    m.At(2, 3) = z;
    return m;
}

Matrix4f Matrix4f::Scale(float x, float y, float z)
{
    Matrix4f m = Identity();
    m.At(0, 0) = x;
    m.At(1, 1) = y;
    m.At(2, 2) = z;
    return m;
}

Matrix4f Matrix4f::RotateZ(float radians)
{
    Matrix4f m = Identity();
    // With column vectors and radians = pi/2, c = 0 and s = 1, so the point (1, 0) maps to (0, 1).
    const float c = std::cos(radians), s = std::sin(radians);
    m.At(0, 0) = c;
    m.At(0, 1) = -s;
    m.At(1, 0) = s;
    m.At(1, 1) = c;
    return m;
}

Matrix4f Matrix4f::Skew(float x_radians, float y_radians)
{
    Matrix4f m = Identity();
    // Gives x' = x + tan(x_radians) * y and y' = y + tan(y_radians) * x, so a zero angle leaves
    // that axis unskewed.
    m.At(0, 1) = std::tan(x_radians);
    m.At(1, 0) = std::tan(y_radians);
    return m;
}

Matrix4f Matrix4f::SkewX(float radians) { return Skew(radians, 0.f); }
Matrix4f Matrix4f::SkewY(float radians) { return Skew(0.f, radians); }

Matrix4f Matrix4f::ProjectOrtho(float l, float r, float b, float t, float n, float f)
{
    // Maps [l, r] to [-1, 1] on x, and likewise for y and z. With l = 0 and r = 800, x = 0 gives
    // -1 and x = 800 gives 2 - 1 = 1. This requires r != l, t != b and f != n.
    return FromRows({2.f / (r - l), 0, 0, -(r + l) / (r - l)}, {0, 2.f / (t - b), 0, -(t + b) / (t - b)},
        {0, 0, 2.f / (f - n), -(f + n) / (f - n)}, {0, 0, 0, 1});
}

Matrix4f Matrix4f::Transpose() const
{
    Matrix4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.At(r, c) = At(c, r);
    return m;
}

bool Matrix4f::Invert()
{
    // Gauss-Jordan elimination with partial pivoting.
    Matrix4f a = *this, inv = Identity();
    // For each column, pick the row with the largest magnitude at or below the diagonal and swap
    // it up. Scale that row to a unit pivot, then clear the column from every other row. Every row
    // operation is applied to inv as well.
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a.At(r, col)) > std::fabs(a.At(pivot, col)))
                pivot = r;
        // A pivot this close to zero means the matrix cannot be inverted. Returning here leaves
        // *this unchanged, since only the copy a has been modified.
        if (std::fabs(a.At(pivot, col)) < 1e-12f)
            return false;
        for (int c = 0; c < 4; ++c) {
            std::swap(a.At(col, c), a.At(pivot, c));
            std::swap(inv.At(col, c), inv.At(pivot, c));
        }
        const float d = a.At(col, col);
        for (int c = 0; c < 4; ++c) {
            a.At(col, c) /= d;
            inv.At(col, c) /= d;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            const float k = a.At(r, col);
            for (int c = 0; c < 4; ++c) {
                a.At(r, c) -= k * a.At(col, c);
                inv.At(r, c) -= k * inv.At(col, c);
            }
        }
    }
    *this = inv;
    return true;
}

Matrix4f Matrix4f::operator*(const Matrix4f& o) const
{
    Matrix4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += At(r, k) * o.At(k, c);
            m.At(r, c) = s;
        }
    return m;
}

Vector4f Matrix4f::operator*(const Vector4f& v) const
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            out[r] += At(r, k) * in[k];
    return {out[0], out[1], out[2], out[3]};
}

Vector2f Matrix4f::TransformPoint(Vector2f p) const
{
    const Vector4f v = *this * Vector4f{p.x, p.y, 0.f, 1.f};
    // A zero w would divide by zero, so it is treated as 1 and the point comes back unprojected.
    const float w = v.w != 0.f ? v.w : 1.f;
    return {v.x / w, v.y / w};
}

} // namespace Rml
