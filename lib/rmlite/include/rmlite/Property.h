#pragma once
// Style property values with their units.

#include "Variant.h"

namespace Rml {

enum class Unit {
    UNKNOWN = 0, KEYWORD = 1 << 0, STRING = 1 << 1, COLOUR = 1 << 2, RATIO = 1 << 3, NUMBER = 1 << 4,
    PERCENT = 1 << 5, PX = 1 << 6, DP = 1 << 7, VW = 1 << 8, VH = 1 << 9, X = 1 << 10, EM = 1 << 11,
    REM = 1 << 12, INCH = 1 << 13, CM = 1 << 14, MM = 1 << 15, PT = 1 << 16, PC = 1 << 17,
    PPI_UNIT = INCH | CM | MM | PT | PC, DEG = 1 << 18, RAD = 1 << 19, TRANSFORM = 1 << 20,
    TRANSITION = 1 << 21, ANIMATION = 1 << 22, DECORATOR = 1 << 23, FILTER = 1 << 24,
    FONTEFFECT = 1 << 25, COLORSTOPLIST = 1 << 26, BOXSHADOWLIST = 1 << 27,
    LENGTH = PX | DP | VW | VH | EM | REM | PPI_UNIT, LENGTH_PERCENT = LENGTH | PERCENT,
    NUMBER_PERCENT = NUMBER | PERCENT, NUMBER_LENGTH_PERCENT = NUMBER | LENGTH | PERCENT,
    DP_SCALABLE_LENGTH = DP | PPI_UNIT, ANGLE = DEG | RAD, NUMERIC = NUMBER_LENGTH_PERCENT | ANGLE | X
};
constexpr Unit operator|(Unit a, Unit b) { return Unit(int(a) | int(b)); }
constexpr Unit operator&(Unit a, Unit b) { return Unit(int(a) & int(b)); }
constexpr bool Any(Unit u) { return u != Unit::UNKNOWN; }

struct NumericValue {
    float number = 0.f;
    Unit unit = Unit::UNKNOWN;
};

class PropertyDefinition;

struct PropertySource {
    String path;
    int line_number = 0;
    String rule_name;
};

class Property {
public:
    Property() = default;
    template <typename PropertyType, typename = std::enable_if_t<!std::is_enum_v<PropertyType>>>
    Property(PropertyType v, Unit u, int spec = -1) : value(v), unit(u), specificity(spec)
    {}
    template <typename EnumType, typename = std::enable_if_t<std::is_enum_v<EnumType>>>
    Property(EnumType v) : value(int(v)), unit(Unit::KEYWORD)
    {}

    String ToString() const;
    NumericValue GetNumericValue() const;
    template <typename T> T Get() const { return value.Get<T>(); }

    bool operator==(const Property& o) const { return unit == o.unit && value == o.value; }
    bool operator!=(const Property& o) const { return !(*this == o); }

    Variant value;
    Unit unit = Unit::UNKNOWN;
    int specificity = -1;
    const PropertyDefinition* definition = nullptr;
    int parser_index = -1;
    SharedPtr<const PropertySource> source;
};

} // namespace Rml
