#pragma once
#include "Property.h"

namespace Rml {

using ParameterMap = UnorderedMap<String, int>;

class PropertyParser {
public:
    virtual ~PropertyParser() = default;
    // Parses value into property (value and unit); false leaves the unit UNKNOWN.
    virtual bool ParseValue(Property& property, const String& value, const ParameterMap& parameters) const = 0;
};

} // namespace Rml
