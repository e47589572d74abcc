#pragma once
#include "rmlite/PropertyDictionary.h"
#include "selector.h"

namespace Rml {

// Parses "name: value; ..." into dict; invalid declarations are reported and skipped.
void parse_declarations(const String& block, PropertyDictionary& dict, const String& source, int line);

// Parses a whole RCSS text into rules numbered from first_order on.
void parse_rcss(const String& text, const String& source, int begin_line, int first_order, Vector<SharedPtr<const StyleRule>>& out);

} // namespace Rml
