#pragma once
#include "ID.h"
#include "PropertyParser.h"

namespace Rml {

class PropertyDefinition {
public:
    PropertyDefinition(PropertyId id, String name, String default_value, bool inherited, bool forces_layout);

    // Adds a parser by its registered name; keyword parameters are "a, b, c" (index = position).
    PropertyDefinition& AddParser(const String& parser_name, const String& parser_parameters = "");
    // Tries the parsers in the order added.
    bool ParseValue(Property& property, const String& value) const;
    // Fills the default once every parser is known.
    void ResolveDefault();

    PropertyId GetId() const { return id_; }
    const String& GetName() const { return name_; }
    const Property* GetDefaultValue() const { return &default_; }
    bool IsInherited() const { return inherited_; }
    bool IsLayoutForced() const { return forces_layout_; }
    // The keyword's name for a keyword value, empty when unknown.
    String KeywordName(int value) const;

private:
    struct ParserSlot {
        int parser_slot;
        ParameterMap parameters;
    };
    PropertyId id_;
    String name_;
    String default_text_;
    Property default_;
    bool inherited_;
    bool forces_layout_;
    Vector<ParserSlot> parsers_;
};

} // namespace Rml
