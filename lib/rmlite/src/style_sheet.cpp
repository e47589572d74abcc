/*
 * Holds style rules parsed from RCSS text, indexes them by a key from the rightmost compound, and
 * returns the rules matching an element in cascade order. Parse and Merge append rules with
 * increasing order numbers and then rebuild the whole index, so the index follows rules_.
 * GetMatchingRules consults only the buckets the element's id, classes and tag can reach, plus the
 * universal list, and runs full selector matching on each candidate. StyleSheetContainer wraps one
 * sheet and combines sheets by merging copies of their rules.
 */
#include "rmlite/StyleSheet.h"

#include <algorithm>

#include "rcss_parser.h"
#include "rmlite/Element.h"

namespace Rml {

namespace {

// True when a match can change with an element's siblings: an adjacent or general combinator, or a
// structural pseudo-class anywhere, including inside :not lists, which are searched recursively.
bool depends_on_siblings(const ComplexSelector& selector)
{
    for (const CompoundSelector& c : selector.compounds) {
        if (c.combinator == Combinator::Adjacent || c.combinator == Combinator::General || !c.structural.empty())
            return true;
        for (const auto& negation : c.negations)
            for (const ComplexSelector& inner : negation)
                if (depends_on_siblings(inner))
                    return true;
    }
    return false;
}

} // namespace

StyleSheet::StyleSheet() = default;
StyleSheet::~StyleSheet() = default;

int StyleSheet::Parse(const String& text, const String& source_url, int begin_line_number)
{
    const size_t before = rules_.size();
    // Numbering continues from the last rule, so rules parsed later sort after earlier ones of
    // equal specificity.
    const int next_order = rules_.empty() ? 0 : rules_.back()->order + 1;
    parse_rcss(text, source_url, begin_line_number, next_order, rules_);
    Index();
    return int(rules_.size() - before);
}

void StyleSheet::Merge(const StyleSheet& other)
{
    int next_order = rules_.empty() ? 0 : rules_.back()->order + 1;
    for (const auto& rule : other.rules_) {
        // The rule is copied so that renumbering leaves other's rules untouched; the properties
        // pointer is shared, not cloned.
        auto copy = std::make_shared<StyleRule>(*rule);
        copy->order = next_order++;
        rules_.push_back(std::move(copy));
    }
    Index();
}

// Each rule goes into one bucket: id first, else first class, else tag, else universal. Any
// element matching the rule carries that key, so a lookup by the element's own keys reaches the
// rule.
void StyleSheet::Index()
{
    by_id_.clear();
    by_class_.clear();
    by_tag_.clear();
    universal_.clear();
    has_structural_selectors_ = false;
    for (const auto& rule : rules_) {
        if (depends_on_siblings(rule->selector))
            has_structural_selectors_ = true;
        // Index by the most selective part of the rightmost compound.
        const CompoundSelector& key = rule->selector.compounds.back();
        if (!key.id.empty())
            by_id_[key.id].push_back(rule.get());
        else if (!key.classes.empty())
            by_class_[key.classes.front()].push_back(rule.get());
        else if (!key.tag.empty() && key.tag != "*")
            by_tag_[key.tag].push_back(rule.get());
        else
            universal_.push_back(rule.get());
    }
}

void StyleSheet::GetMatchingRules(const Element& element, Vector<const StyleRule*>& out) const
{
    out.clear();
    auto consider = [&](const Vector<const StyleRule*>& rules) {
        for (const StyleRule* r : rules)
            if (selector_matches(r->selector, element))
                out.push_back(r);
    };
    if (!element.GetId().empty())
        if (auto it = by_id_.find(element.GetId()); it != by_id_.end())
            consider(it->second);
    for (const String& cls : element.GetClassList())
        if (auto it = by_class_.find(cls); it != by_class_.end())
            consider(it->second);
    if (auto it = by_tag_.find(element.GetTagName()); it != by_tag_.end())
        consider(it->second);
    consider(universal_);
    // Sorts by ascending specificity, then ascending order. A rule reached through several buckets
    // sorts next to its copies, and std::unique then removes them.
    std::sort(out.begin(), out.end(), [](const StyleRule* a, const StyleRule* b) {
        if (a->selector.specificity != b->selector.specificity)
            return a->selector.specificity < b->selector.specificity;
        return a->order < b->order;
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

StyleSheetContainer::StyleSheetContainer() = default;
StyleSheetContainer::~StyleSheetContainer() = default;

bool StyleSheetContainer::LoadStyleSheetContainer(StreamMemory* stream, int begin_line_number)
{
    if (!stream)
        return false;
    // Parse errors do not affect the result; false is returned only for a null stream.
    sheet_.Parse(stream->GetText(), stream->GetSourceURL(), begin_line_number);
    return true;
}

bool StyleSheetContainer::LoadStyleSheetContainer(const String& text, const String& source_url)
{
    sheet_.Parse(text, source_url);
    return true;
}

SharedPtr<StyleSheetContainer> StyleSheetContainer::CombineStyleSheetContainer(const StyleSheetContainer& other) const
{
    // This sheet's rules are numbered first and other's after, so other's rules sort later on
    // equal specificity.
    auto combined = std::make_shared<StyleSheetContainer>();
    combined->sheet_.Merge(sheet_);
    combined->sheet_.Merge(other.sheet_);
    return combined;
}

void StyleSheetContainer::MergeStyleSheetContainer(const StyleSheetContainer& other) { sheet_.Merge(other.sheet_); }

} // namespace Rml
