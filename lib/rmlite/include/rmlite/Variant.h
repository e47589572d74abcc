/*
 * Variant wraps a std::variant over the engine's value types. Monostate comes first, so a
 * default-constructed Variant is empty. Values go in through implicit constructors and come out
 * through GetInto, which is specialised per type and reports whether it produced a value. Get is
 * built on GetInto and falls back to a caller-given default.
 */
#pragma once
// Tagged value used for attributes, event parameters and property values.

#include <variant>
#include "Transform.h"
#include "Types.h"

namespace Rml {

class Variant {
public:
    // Each type code is a printable character rather than a sequential number.
    enum Type : char {
        NONE = '-', BOOL = 'B', INT = 'i', FLOAT = 'f', DOUBLE = 'd', STRING = 's', VECTOR2 = '2',
        COLOURB = 'g', VOIDPTR = '*', TRANSFORMPTR = 't', INT64 = 'I'
    };

    Variant() = default;
    Variant(bool v) : value_(v) {}
    Variant(int v) : value_(v) {}
    Variant(int64_t v) : value_(v) {}
    // Widened to int64_t so the whole unsigned range fits, since value_ has no unsigned
    // alternative.
    Variant(unsigned v) : value_(int64_t(v)) {}
    Variant(float v) : value_(v) {}
    Variant(double v) : value_(v) {}
    // Keeps text as a String rather than letting the pointer convert to void* or bool.
    Variant(const char* v) : value_(String(v)) {}
    Variant(String v) : value_(std::move(v)) {}
    Variant(Vector2f v) : value_(v) {}
    Variant(Colourb v) : value_(v) {}
    Variant(void* v) : value_(v) {}
    Variant(TransformPtr v) : value_(std::move(v)) {}

    Type GetType() const;
    // Checks for the monostate at index 0, which default construction and Clear both set.
    bool IsEmpty() const { return value_.index() == 0; }
    void Clear() { value_ = std::monostate{}; }

    // Converts between bool, numbers and strings; other pairs give the default value.
    template <typename T> T Get(T default_value = T()) const;
    template <typename T> bool GetInto(T& out) const;

    // Equal only with the same alternative and an equal value. So int 1 and float 1 differ, and
    // TransformPtrs match only when they point to the same Transform.
    bool operator==(const Variant& o) const { return value_ == o.value_; }

private:
    std::variant<std::monostate, bool, int, int64_t, float, double, String, Vector2f, Colourb, void*, TransformPtr> value_;
    friend struct VariantAccess;
};

using Dictionary = UnorderedMap<String, Variant>;
using ElementAttributes = Dictionary;
using XMLAttributes = Dictionary;

template <> bool Variant::GetInto<bool>(bool& out) const;
template <> bool Variant::GetInto<int>(int& out) const;
template <> bool Variant::GetInto<unsigned>(unsigned& out) const;
template <> bool Variant::GetInto<int64_t>(int64_t& out) const;
template <> bool Variant::GetInto<float>(float& out) const;
template <> bool Variant::GetInto<double>(double& out) const;
template <> bool Variant::GetInto<String>(String& out) const;
template <> bool Variant::GetInto<Vector2f>(Vector2f& out) const;
template <> bool Variant::GetInto<Colourb>(Colourb& out) const;
template <> bool Variant::GetInto<void*>(void*& out) const;
template <> bool Variant::GetInto<TransformPtr>(TransformPtr& out) const;

template <typename T> T Variant::Get(T default_value) const
{
    T out = default_value;
    // Returning default_value explicitly on failure means the result never depends on what GetInto
    // left in out.
    if (!GetInto(out))
        return default_value;
    return out;
}

} // namespace Rml
