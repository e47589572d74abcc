/*
 * Converts the value held by a Variant into a requested type. VariantAccess reaches the private
 * storage: number converts between numeric kinds, booleans and numeric strings; exact succeeds
 * only when the requested type is the one held; raw exposes the storage for string formatting.
 * Numeric targets convert, and vector, colour, pointer and transform targets need an exact match.
 * Strings can be produced from most held kinds.
 */
#include "rmlite/Variant.h"

#include <cmath>
#include <limits>
#include <cstdio>

namespace Rml {

namespace {


// Accepts any leading number strtod can read and ignores the rest, so "12px" gives 12. It fails
// only when nothing is read.
bool parse_double(const String& s, double& out)
{
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (end == s.c_str())
        return false;
    out = d;
    return true;
}

// Floating-point to integer without overflow: out-of-range values clamp, NaN gives 0.
template <typename T> T saturate(double d)
{
    if (std::isnan(d))
        return T(0);
    // For unsigned T the minimum is 0, so -5.0 gives 0. For int, 3e10 gives the int maximum.
    if (d <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (d >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(d);
}

} // namespace

struct VariantAccess {
    template <typename T> static bool number(const Variant& v, T& out)
    {
        return std::visit(
            [&out](const auto& x) -> bool {
                using X = std::decay_t<decltype(x)>;
                // Floating values headed for integer types saturate instead of overflowing.
                if constexpr (std::is_integral_v<T> && std::is_floating_point_v<X>) {
                    out = saturate<T>(double(x));
                    return true;
                } else if constexpr (std::is_same_v<X, bool> || std::is_arithmetic_v<X>) {
                    // Other arithmetic sources, bool included, use a plain cast.
                    out = T(x);
                    return true;
                } else if constexpr (std::is_same_v<X, String>) {
                    double d = 0;
                    // "true" and "false" count as 1 and 0 before numeric parsing is tried.
                    if (x == "true") {
                        out = T(1);
                        return true;
                    }
                    if (x == "false") {
                        out = T(0);
                        return true;
                    }
                    if (!parse_double(x, d))
                        return false;
                    if constexpr (std::is_integral_v<T>)
                        out = saturate<T>(d);
                    else
                        out = T(d);
                    return true;
                } else {
                    // Vectors, colours, pointers and transforms have no numeric reading.
                    return false;
                }
            },
            v.value_);
    }
    template <typename T> static bool exact(const Variant& v, T& out)
    {
        if (auto p = std::get_if<T>(&v.value_)) {
            out = *p;
            return true;
        }
        return false;
    }
    static const auto& raw(const Variant& v) { return v.value_; }
};

Variant::Type Variant::GetType() const
{
    // Indexed by the variant's alternative index, so this table must list the types in the same
    // order as the alternatives of value_.
    static constexpr Type types[] = {NONE, BOOL, INT, INT64, FLOAT, DOUBLE, STRING, VECTOR2, COLOURB, VOIDPTR, TRANSFORMPTR};
    return types[value_.index()];
}

template <> bool Variant::GetInto<bool>(bool& out) const
{
    double d = 0;
    if (!VariantAccess::number(*this, d))
        return false;
    // Any nonzero number, or a string that parses to one, is true. "false" and "0" give false.
    out = d != 0;
    return true;
}
template <> bool Variant::GetInto<int>(int& out) const { return VariantAccess::number(*this, out); }
template <> bool Variant::GetInto<unsigned>(unsigned& out) const { return VariantAccess::number(*this, out); }
template <> bool Variant::GetInto<int64_t>(int64_t& out) const { return VariantAccess::number(*this, out); }
template <> bool Variant::GetInto<float>(float& out) const { return VariantAccess::number(*this, out); }
template <> bool Variant::GetInto<double>(double& out) const { return VariantAccess::number(*this, out); }
template <> bool Variant::GetInto<Vector2f>(Vector2f& out) const { return VariantAccess::exact(*this, out); }
template <> bool Variant::GetInto<Colourb>(Colourb& out) const { return VariantAccess::exact(*this, out); }
template <> bool Variant::GetInto<void*>(void*& out) const { return VariantAccess::exact(*this, out); }
template <> bool Variant::GetInto<TransformPtr>(TransformPtr& out) const { return VariantAccess::exact(*this, out); }

template <> bool Variant::GetInto<String>(String& out) const
{
    return std::visit(
        [&out](const auto& x) -> bool {
            using X = std::decay_t<decltype(x)>;
            char buf[64];
            if constexpr (std::is_same_v<X, String>) {
                out = x;
            } else if constexpr (std::is_same_v<X, bool>) {
                // Booleans print as "1" and "0", which number() can read back.
                out = x ? "1" : "0";
            } else if constexpr (std::is_same_v<X, int> || std::is_same_v<X, int64_t>) {
                out = std::to_string(x);
            } else if constexpr (std::is_floating_point_v<X>) {
                std::snprintf(buf, sizeof buf, "%g", double(x));
                out = buf;
            } else if constexpr (std::is_same_v<X, Vector2f>) {
                std::snprintf(buf, sizeof buf, "%g, %g", double(x.x), double(x.y));
                out = buf;
            } else if constexpr (std::is_same_v<X, Colourb>) {
                std::snprintf(buf, sizeof buf, "%d, %d, %d, %d", x.red, x.green, x.blue, x.alpha);
                out = buf;
            } else {
                // Pointers and transforms have no text form, so the call fails.
                return false;
            }
            return true;
        },
        VariantAccess::raw(*this));
}

} // namespace Rml
