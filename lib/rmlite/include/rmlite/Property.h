/*
 * Pairs a variant value with its unit, the rule specificity that set it, and the definition,
 * parser slot and source location that produced it.
 */
#pragma once
// Style property values with their units.

#include "Unit.h"
#include "Variant.h"

namespace Rml {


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
    // Non-enum values keep the unit given; specificity defaults to -1.
    template <typename PropertyType, typename = std::enable_if_t<!std::is_enum_v<PropertyType>>>
    Property(PropertyType v, Unit u, int rule_specificity = -1) : value(v), unit(u), specificity(rule_specificity)
    {}
    // An enum is stored as its int with unit KEYWORD, e.g. Property(SomeEnum::B) holds 1.
    template <typename EnumType, typename = std::enable_if_t<std::is_enum_v<EnumType>>>
    Property(EnumType v) : value(int(v)), unit(Unit::KEYWORD)
    {}

    String ToString() const;
    NumericValue GetNumericValue() const;
    template <typename T> T Get() const { return value.Get<T>(); }

    // Compares only unit and value; specificity, definition, parser and source are ignored.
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
