#pragma once
// The engine's built-in value parsers.

#include "rmlite/PropertyParser.h"

namespace Rml {

// Numbers with units out of an allowed set; a bare number takes default_unit.
class PropertyParserNumber : public PropertyParser {
public:
    PropertyParserNumber(Unit allowed, Unit default_unit) : allowed_(allowed), default_unit_(default_unit) {}
    bool ParseValue(Property& property, const String& value, const ParameterMap& parameters) const override;

private:
    Unit allowed_;
    Unit default_unit_;
};

class PropertyParserKeyword : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const ParameterMap& parameters) const override;
};

class PropertyParserString : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const ParameterMap& parameters) const override;
};

class PropertyParserColour : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const ParameterMap& parameters) const override;
};

class PropertyParserTransform : public PropertyParser {
public:
    bool ParseValue(Property& property, const String& value, const ParameterMap& parameters) const override;
};

// Parses "12.5px" into number and unit; false when the text is not a number with a known unit.
bool parse_number_unit(const String& text, float& number, Unit& unit);

} // namespace Rml
