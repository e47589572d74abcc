#pragma once
// The table of known properties, shorthands and value parsers.

#include <map>
#include "PropertyDefinition.h"

namespace Rml {

class PropertyDictionary;

enum class ShorthandType {
    // Values spread over the listed properties in order.
    FallThrough,
    // One to four values over top, right, bottom, left.
    Box,
    // Each value goes to every listed sub-property or shorthand in turn.
    RecursiveRepeat,
    // Values assigned to the first sub-property accepting them.
    Flex,
};

class StyleSheetSpecification {
public:
    static PropertyParser* GetParser(const String& parser_name);
    // Registers a parser under a name; an existing name is replaced in place for every property using it.
    static bool RegisterParser(const String& parser_name, PropertyParser* parser);
    static PropertyDefinition& RegisterProperty(const String& property_name, const String& default_value, bool inherited,
        bool forces_layout = false);
    static const PropertyDefinition* GetProperty(const String& property_name);
    static const PropertyDefinition* GetProperty(PropertyId id);
    static PropertyId GetPropertyId(const String& property_name);
    static const String& GetPropertyName(PropertyId id);
    static bool IsShorthand(const String& name);

    // Parses one declaration (property or shorthand) into the dictionary; false when invalid.
    static bool ParsePropertyDeclaration(PropertyDictionary& dictionary, const String& property_name, const String& value);

    // The longhand properties a name stands for (itself when it is not a shorthand).
    static Vector<PropertyId> GetLonghands(const String& name);

    // Internal: the parser in a slot.
    static const PropertyParser* GetParserInSlot(int slot);
    static int GetParserSlot(const String& parser_name);
};

} // namespace Rml
