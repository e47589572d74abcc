#pragma once
// Style sheets: parsed rules, and the container a document holds.

#include "PropertyDictionary.h"
#include "Stream.h"

namespace Rml {

class Element;
struct StyleRule;

class StyleSheet {
public:
    StyleSheet();
    ~StyleSheet();

    // Parses RCSS text; malformed rules are reported and skipped. Returns the number of rules added.
    int Parse(const String& text, const String& source_url, int begin_line_number = 1);
    // Appends other's rules after this sheet's, so they win ties.
    void Merge(const StyleSheet& other);

    int GetNumRules() const { return int(rules_.size()); }
    // Properties of every rule that matches, in cascade order (lowest precedence first).
    void GetMatchingRules(const Element& element, Vector<const StyleRule*>& out) const;
    // Whether some rule depends on an element's siblings (structural pseudo-classes, + and ~).
    bool HasStructuralSelectors() const { return has_structural_selectors_; }
    const Vector<SharedPtr<const StyleRule>>& GetRules() const { return rules_; }

private:
    void Index();
    Vector<SharedPtr<const StyleRule>> rules_;
    UnorderedMap<String, Vector<const StyleRule*>> by_id_, by_class_, by_tag_;
    Vector<const StyleRule*> universal_;
    bool has_structural_selectors_ = false;
};

class StyleSheetContainer {
public:
    StyleSheetContainer();
    ~StyleSheetContainer();

    bool LoadStyleSheetContainer(StreamMemory* stream, int begin_line_number = 1);
    bool LoadStyleSheetContainer(const String& text, const String& source_url);
    // A new container with this container's rules followed by other's.
    SharedPtr<StyleSheetContainer> CombineStyleSheetContainer(const StyleSheetContainer& other) const;
    // Appends other's rules to this container.
    void MergeStyleSheetContainer(const StyleSheetContainer& other);

    const StyleSheet* GetCompiledStyleSheet() const { return &sheet_; }
    StyleSheet* GetCompiledStyleSheet() { return &sheet_; }

private:
    StyleSheet sheet_;
};

} // namespace Rml
