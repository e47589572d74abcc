/*
 * The engine's basic aliases and small value types: standard-library strings and containers, 2D
 * vectors, byte colours, rectangles stored as two corners, and the vertex layout handed to the
 * render interface. Texture and geometry handles are plain uintptr_t integers, so a backend can
 * keep either a pointer or an index in them. Colours come in straight and premultiplied forms,
 * told apart by a template flag. Only the straight form converts to the premultiplied one.
 */
#pragma once
// Basic value types shared by the whole engine.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Rml {

using String = std::string;
using StringList = std::vector<String>;
using byte = unsigned char;
using TextureHandle = uintptr_t;
using CompiledGeometryHandle = uintptr_t;
enum class Character : char32_t { Null = 0 };

template <typename T> using UniquePtr = std::unique_ptr<T>;
template <typename T> using SharedPtr = std::shared_ptr<T>;
template <typename T> using Vector = std::vector<T>;
template <typename K, typename V> using UnorderedMap = std::unordered_map<K, V>;

template <typename T> struct Vector2 {
    T x{}, y{};
    constexpr Vector2() = default;
    constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}
    // The explicit single-value constructor fills both components, for example Vector2f(3) is {3,
    // 3}.
    constexpr explicit Vector2(T v) : x(v), y(v) {}
    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(T s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(T s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Vector2& o) const = default;
};
using Vector2f = Vector2<float>;
using Vector2i = Vector2<int>;

// Colour in sRGB bytes. PREMULTIPLIED marks colours whose RGB are already scaled by alpha.
template <typename T, bool PREMULTIPLIED> struct Colour {
    T red{}, green{}, blue{}, alpha{};
    constexpr Colour() = default;
    constexpr Colour(T r, T g, T b, T a = T(255)) : red(r), green(g), blue(b), alpha(a) {}
    constexpr bool operator==(const Colour& o) const = default;

    // Scales alpha (and for premultiplied colours RGB too) by opacity in [0, 1].
    Colour<T, true> ToPremultiplied(float opacity = 1.f) const
    {
        // Calling this on an already premultiplied colour fails to compile.
        static_assert(!PREMULTIPLIED);
        // Example: alpha 128 with opacity 0.5 gives a = 64. Red 255 then becomes lround(255 * 64 /
        // 255) = 64, and the new alpha is lround(64) = 64.
        const float a = float(alpha) * opacity;
        // Rounds to nearest rather than truncating, so full alpha and opacity 1 leave each channel
        // unchanged.
        auto scale = [a](T c) { return T(std::lround(float(c) * a / 255.f)); };
        return {scale(red), scale(green), scale(blue), T(std::lround(a))};
    }
};
using Colourb = Colour<byte, false>;
using ColourbPremultiplied = Colour<byte, true>;

template <typename T> struct Rectangle {
    Vector2<T> p0, p1;
    static constexpr Rectangle FromPositionSize(Vector2<T> pos, Vector2<T> size) { return {pos, pos + size}; }
    static constexpr Rectangle FromCorners(Vector2<T> a, Vector2<T> b) { return {a, b}; }
    constexpr T Left() const { return p0.x; }
    constexpr T Top() const { return p0.y; }
    constexpr T Right() const { return p1.x; }
    constexpr T Bottom() const { return p1.y; }
    constexpr T Width() const { return p1.x - p0.x; }
    constexpr T Height() const { return p1.y - p0.y; }
    constexpr Vector2<T> Position() const { return p0; }
    constexpr Vector2<T> Size() const { return p1 - p0; }
    // Zero width or height still counts as valid; only inverted corners fail.
    constexpr bool Valid() const { return p0.x <= p1.x && p0.y <= p1.y; }
    constexpr Rectangle Intersect(const Rectangle& o) const
    {
        // Disjoint rectangles give an empty rectangle, not an inverted one, because the far corner
        // is clamped to the near corner. Example: x spans [0,10] and [20,30] give p0.x 20 and p1.x
        // 10, which is clamped to 20 for a width of 0.
        Rectangle r{{std::max(p0.x, o.p0.x), std::max(p0.y, o.p0.y)}, {std::min(p1.x, o.p1.x), std::min(p1.y, o.p1.y)}};
        if (r.p1.x < r.p0.x) r.p1.x = r.p0.x;
        if (r.p1.y < r.p0.y) r.p1.y = r.p0.y;
        return r;
    }
    constexpr bool operator==(const Rectangle& o) const = default;
};
using Rectanglef = Rectangle<float>;
using Rectanglei = Rectangle<int>;

struct Vertex {
    Vector2f position;
    ColourbPremultiplied colour;
    Vector2f tex_coord;
};
// Pins the layout that backends read from the vertex spans: two floats, four colour bytes and two
// floats, 8 + 4 + 8 = 20 bytes with no padding.
static_assert(sizeof(Vertex) == 20);

// BoxArea runs from outer to inner. box.cpp uses these values as array indices, with Content
// marking the end of the edge areas.
enum class BoxArea { Margin, Border, Padding, Content, Auto };
enum class BoxEdge { Top, Right, Bottom, Left };
enum class BoxDirection { Vertical, Horizontal };

} // namespace Rml
