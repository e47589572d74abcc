#pragma once
// RCSS selectors: parsing, specificity and matching against elements.

#include "rmlite/PropertyDictionary.h"
#include "rmlite/Types.h"

namespace Rml {

class Element;

struct AttributeSelector {
    String name;
    char op = 0; // 0 present, '=' equal, '~' word, '|' dash prefix, '^' prefix, '$' suffix, '*' substring
    String value;
};

struct StructuralSelector {
    enum class Kind { NthChild, NthLastChild, NthOfType, NthLastOfType, Empty } kind;
    int a = 0, b = 1;
};

struct ComplexSelector;

enum class Combinator { None, Descendant, Child, Adjacent, General };

struct CompoundSelector {
    String tag; // empty or "*" matches any tag
    String id;
    StringList classes;
    StringList pseudo_classes;
    Vector<AttributeSelector> attributes;
    Vector<StructuralSelector> structural;
    Vector<Vector<ComplexSelector>> negations; // each :not(a, b)
    Combinator combinator = Combinator::None;  // relation to the compound on its left
};

struct ComplexSelector {
    Vector<CompoundSelector> compounds; // left to right
    int specificity = 0;
};

// Parses a comma-separated selector list; false on a syntax error.
bool parse_selector_list(const String& text, Vector<ComplexSelector>& out);
bool selector_matches(const ComplexSelector& selector, const Element& element);

struct StyleRule {
    ComplexSelector selector;
    SharedPtr<const PropertyDictionary> properties;
    int order = 0;
};

} // namespace Rml
