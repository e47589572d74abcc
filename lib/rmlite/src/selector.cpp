/*
 * Parses CSS-like selector lists into ComplexSelector structures and matches them against
 * elements. SelectorParser is a recursive-descent reader over a borrowed string. A list is a set
 * of complex selectors separated by commas, each complex selector is a chain of compounds joined
 * by combinators, and :not() is read by a nested parser. Specificity is computed at parse time.
 * Matching starts with the rightmost compound at the candidate element and walks left through
 * parents or earlier siblings, backtracking where a combinator allows several candidates. Text
 * nodes are ignored by sibling combinators and by positional checks.
 */
#include "selector.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "rmlite/Element.h"
#include "rmlite/StringUtilities.h"

namespace Rml {

namespace {

// Used by specificity(): "div#a.b:hover" scores 10000 + 2 × 100 + 1 = 10201.
constexpr int kIdWeight = 10000, kClassWeight = 100, kTypeWeight = 1;
// The bound is 1 << 20, which is 1048576.
constexpr int kMaxNth = 1 << 20;

// Bytes of 0x80 and above are accepted, so multi-byte UTF-8 characters pass as name characters.
bool is_name_char(char c) { return std::isalnum((unsigned char)c) || c == '-' || c == '_' || (unsigned char)c >= 0x80; }

class SelectorParser {
public:
    explicit SelectorParser(const String& text) : s_(text) {}

    // Needs at least one complex selector, and anything left over after the last one makes the
    // whole list fail.
    bool list(Vector<ComplexSelector>& out)
    {
        do {
            ComplexSelector sel;
            if (!complex(sel))
                return false;
            out.push_back(std::move(sel));
            skip_ws();
        } while (consume(','));
        skip_ws();
        return pos_ == s_.size();
    }

private:
    bool complex(ComplexSelector& sel)
    {
        skip_ws();
        // Each combinator is stored on the compound to its right. "a > b" gives compounds [a with
        // None, b with Child].
        Combinator next = Combinator::None;
        while (true) {
            CompoundSelector c;
            if (!compound(c))
                return false;
            c.combinator = next;
            sel.compounds.push_back(std::move(c));
            const bool had_ws = skip_ws();
            const char ch = peek();
            if (ch == '>' || ch == '+' || ch == '~') {
                ++pos_;
                next = ch == '>' ? Combinator::Child : ch == '+' ? Combinator::Adjacent : Combinator::General;
                skip_ws();
            } else if (had_ws && ch != ',' && ch != ')' && ch != 0) {
                next = Combinator::Descendant;
            } else {
                break;
            }
        }
        sel.specificity = specificity(sel);
        return true;
    }

    bool compound(CompoundSelector& c)
    {
        // A compound needs at least one part, so a trailing combinator such as "a >" fails.
        bool any = false;
        if (peek() == '*') {
            ++pos_;
            c.tag.assign(1, '*');
            any = true;
        } else if (is_name_char(peek())) {
            // Tags are lowercased, while ids and classes keep their case.
            c.tag = StringUtilities::ToLower(name());
            any = true;
        }
        while (true) {
            const char ch = peek();
            if (ch == '#') {
                ++pos_;
                c.id = name();
                if (c.id.empty())
                    return false;
            } else if (ch == '.') {
                ++pos_;
                String n = name();
                if (n.empty())
                    return false;
                c.classes.push_back(n);
            } else if (ch == '[') {
                ++pos_;
                if (!attribute(c))
                    return false;
            } else if (ch == ':') {
                ++pos_;
                consume(':'); // "::before" reads like ":before", a pseudo-class that is never set
                if (!pseudo(c))
                    return false;
            } else {
                break;
            }
            any = true;
        }
        return any;
    }

    bool attribute(CompoundSelector& c)
    {
        AttributeSelector a;
        skip_ws();
        a.name = name();
        skip_ws();
        if (a.name.empty())
            return false;
        // A bare [name] matches on the attribute's presence alone.
        if (consume(']')) {
            c.attributes.push_back(a);
            return true;
        }
        const char op = peek();
        if (op == '=') {
            a.op = '=';
            ++pos_;
        } else if ((op == '~' || op == '|' || op == '^' || op == '$' || op == '*') && pos_ + 1 < s_.size() &&
                   s_[pos_ + 1] == '=') {
            a.op = op;
            pos_ += 2;
        } else {
            return false;
        }
        skip_ws();
        // A quoted value is taken verbatim up to the next matching quote; an unquoted value is
        // read as a name.
        if (peek() == '"' || peek() == '\'') {
            const char q = s_[pos_++];
            const size_t end = s_.find(q, pos_);
            if (end == String::npos)
                return false;
            a.value = s_.substr(pos_, end - pos_);
            pos_ = end + 1;
        } else {
            a.value = name();
        }
        skip_ws();
        if (!consume(']'))
            return false;
        c.attributes.push_back(a);
        return true;
    }

    bool pseudo(CompoundSelector& c)
    {
        const String n = StringUtilities::ToLower(name());
        if (n.empty())
            return false;
        // The argument ends at the ')' that balances the opening one, so nested parentheses are
        // kept inside it.
        if (consume('(')) {
            const size_t start = pos_;
            int depth = 1;
            while (pos_ < s_.size() && depth > 0) {
                if (s_[pos_] == '(')
                    ++depth;
                else if (s_[pos_] == ')')
                    --depth;
                ++pos_;
            }
            if (depth != 0)
                return false;
            // The length subtracts 1 so the closing ')' is left out of the argument.
            const String arg = s_.substr(start, pos_ - start - 1);
            if (n == "not") {
                Vector<ComplexSelector> inner;
                // The nested parser borrows arg, which is still alive while p is used.
                SelectorParser p(arg);
                if (!p.list(inner) || inner.empty())
                    return false;
                c.negations.push_back(std::move(inner));
                return true;
            }
            StructuralSelector st;
            if (n == "nth-child")
                st.kind = StructuralSelector::Kind::NthChild;
            else if (n == "nth-last-child")
                st.kind = StructuralSelector::Kind::NthLastChild;
            else if (n == "nth-of-type")
                st.kind = StructuralSelector::Kind::NthOfType;
            else if (n == "nth-last-of-type")
                st.kind = StructuralSelector::Kind::NthLastOfType;
            else
                return false;
            if (!parse_nth(StringUtilities::ToLower(StringUtilities::StripWhitespace(arg)), st.a, st.b) || !clamp_nth(st.a, st.b))
                return false;
            c.structural.push_back(st);
            return true;
        }
        using K = StructuralSelector::Kind;
        // Shorthand pseudo-classes become structural tests with a = 0 and b = 1; the "only" forms
        // test from both ends.
        if (n == "first-child")
            c.structural.push_back({K::NthChild, 0, 1});
        else if (n == "last-child")
            c.structural.push_back({K::NthLastChild, 0, 1});
        else if (n == "first-of-type")
            c.structural.push_back({K::NthOfType, 0, 1});
        else if (n == "last-of-type")
            c.structural.push_back({K::NthLastOfType, 0, 1});
        else if (n == "only-child") {
            c.structural.push_back({K::NthChild, 0, 1});
            c.structural.push_back({K::NthLastChild, 0, 1});
        } else if (n == "only-of-type") {
            c.structural.push_back({K::NthOfType, 0, 1});
            c.structural.push_back({K::NthLastOfType, 0, 1});
        } else if (n == "empty")
            c.structural.push_back({K::Empty, 0, 0});
        else
            c.pseudo_classes.push_back(n);
        return true;
    }

    // Reads an+b notation with all white space removed. For example, "2n+1" gives (2,1), "-n+3"
    // gives (-1,3), "n" gives (1,0), and "3" gives (0,3).
    static bool parse_nth(const String& arg, int& a, int& b)
    {
        if (arg == "odd") {
            a = 2, b = 1;
            return true;
        }
        if (arg == "even") {
            a = 2, b = 0;
            return true;
        }
        String t;
        for (char ch : arg)
            if (!StringUtilities::IsWhitespace(ch))
                t += ch;
        const size_t npos = t.find('n');
        char* end = nullptr;
        if (npos == String::npos) {
            a = 0;
            b = int(std::strtol(t.c_str(), &end, 10));
            return !t.empty() && *end == 0;
        }
        const String as = t.substr(0, npos), bs = t.substr(npos + 1);
        if (as.empty() || as == "+")
            a = 1;
        else if (as == "-")
            a = -1;
        else {
            a = int(std::strtol(as.c_str(), &end, 10));
            if (*end)
                return false;
        }
        if (bs.empty())
            b = 0;
        else {
            b = int(std::strtol(bs.c_str(), &end, 10));
            // A b part must begin with a sign, so "2n1" is rejected.
            if (*end || (bs[0] != '+' && bs[0] != '-'))
                return false;
        }
        return true;
    }

    // Keeps an+b arithmetic far from integer overflow.
    static bool clamp_nth(int& a, int& b)
    {
        // A value of 5000000 for a becomes 1048576.
        a = std::clamp(a, -kMaxNth, kMaxNth);
        b = std::clamp(b, -kMaxNth, kMaxNth);
        return true;
    }

    // A :not() adds the highest specificity among its alternatives, so ":not(.a, #b)" adds 10000.
    static int specificity(const ComplexSelector& sel)
    {
        int total = 0;
        for (const CompoundSelector& c : sel.compounds) {
            if (!c.id.empty())
                total += kIdWeight;
            // Classes, pseudo-classes, attributes and structural tests each add 100.
            total += kClassWeight * int(c.classes.size() + c.pseudo_classes.size() + c.attributes.size() + c.structural.size());
            if (!c.tag.empty() && c.tag != "*")
                total += kTypeWeight;
            for (const auto& neg : c.negations) {
                int best = 0;
                for (const ComplexSelector& s : neg)
                    best = std::max(best, s.specificity);
                total += best;
            }
        }
        return total;
    }

    String name()
    {
        const size_t start = pos_;
        while (pos_ < s_.size() && is_name_char(s_[pos_]))
            ++pos_;
        return s_.substr(start, pos_ - start);
    }
    bool skip_ws()
    {
        const size_t start = pos_;
        while (pos_ < s_.size() && StringUtilities::IsWhitespace(s_[pos_]))
            ++pos_;
        return pos_ != start;
    }
    char peek() const { return pos_ < s_.size() ? s_[pos_] : 0; }
    bool consume(char c)
    {
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }

    // The parser holds a reference to the text, so the text must outlive the parser.
    const String& s_;
    size_t pos_ = 0;
};

// index is 1-based. A match means index = a·k + b for some k ≥ 0. With a = 2 and b = 1, index 5
// gives diff 4, 4 % 2 = 0 and 4 / 2 = 2, so it matches. With a = -1 and b = 3, index 4 gives 1 /
// -1 = -1, so it fails.
bool nth_matches(int a, int b, int index)
{
    if (a == 0)
        return index == b;
    const int diff = index - b;
    return diff % a == 0 && diff / a >= 0;
}

bool attribute_matches(const AttributeSelector& a, const Element& e)
{
    const Variant* v = const_cast<Element&>(e).GetAttribute(a.name);
    if (!v)
        return false;
    if (a.op == 0)
        return true;
    // Every operator other than presence compares against the attribute value converted to a
    // String.
    const String value = v->Get<String>();
    switch (a.op) {
    case '=': return value == a.value;
    case '~': {
        StringList words;
        StringUtilities::ExpandString(words, value, ' ', true);
        for (const String& w : words)
            if (w == a.value)
                return true;
        return false;
    }
    // Matches the exact value or the value followed by a hyphen, so "en" matches "en-US".
    case '|': return value == a.value || value.rfind(a.value + "-", 0) == 0;
    // An empty value never matches for the ^, $ and * operators.
    case '^': return !a.value.empty() && value.rfind(a.value, 0) == 0;
    case '$': return !a.value.empty() && value.size() >= a.value.size() && value.compare(value.size() - a.value.size(), a.value.size(), a.value) == 0;
    case '*': return !a.value.empty() && value.find(a.value) != String::npos;
    }
    return false;
}

bool structural_matches(const StructuralSelector& st, const Element& e)
{
    const Element* parent = e.GetParentNode();
    if (st.kind == StructuralSelector::Kind::Empty)
        return e.GetNumChildren() == 0;
    if (!parent)
        return false;
    const bool of_type = st.kind == StructuralSelector::Kind::NthOfType || st.kind == StructuralSelector::Kind::NthLastOfType;
    const bool from_end = st.kind == StructuralSelector::Kind::NthLastChild || st.kind == StructuralSelector::Kind::NthLastOfType;
    const int n = parent->GetNumChildren();
    int index = 0, found = -1;
    // Counts the siblings up to and including e, skipping text nodes (and other tags for the
    // of-type forms). For children [p, #text, span, p] with e as the last p under nth-of-type,
    // found is 2.
    for (int k = 0; k < n; ++k) {
        const int i = from_end ? n - 1 - k : k;
        const Element* child = parent->GetChild(i);
        // Text nodes do not count as children for structural selectors.
        if (child->GetTagName() == "#text" || (of_type && child->GetTagName() != e.GetTagName()))
            continue;
        ++index;
        if (child == &e) {
            found = index;
            break;
        }
    }
    // found stays -1 unless e was reached among the counted siblings.
    return found > 0 && nth_matches(st.a, st.b, found);
}

bool compound_matches(const CompoundSelector& c, const Element& e)
{
    // The parsed tag is lowercase and is compared exactly with the element's tag name.
    if (!c.tag.empty() && c.tag != "*" && c.tag != e.GetTagName())
        return false;
    if (!c.id.empty() && c.id != e.GetId())
        return false;
    for (const String& cls : c.classes)
        if (!e.IsClassSet(cls))
            return false;
    for (const String& pc : c.pseudo_classes)
        if (!e.IsPseudoClassSet(pc))
            return false;
    for (const AttributeSelector& a : c.attributes)
        if (!attribute_matches(a, e))
            return false;
    for (const StructuralSelector& st : c.structural)
        if (!structural_matches(st, e))
            return false;
    // The compound is rejected if any alternative in any :not() matches the element.
    for (const auto& neg : c.negations)
        for (const ComplexSelector& s : neg)
            if (selector_matches(s, e))
                return false;
    return true;
}

// Returns the nearest earlier sibling that is not a text node, found by a scan from the first
// child.
const Element* previous_dom_sibling(const Element& e)
{
    const Element* parent = e.GetParentNode();
    if (!parent)
        return nullptr;
    const Element* prev = nullptr;
    for (int i = 0; i < parent->GetNumChildren(); ++i) {
        const Element* child = parent->GetChild(i);
        if (child == &e)
            return prev;
        if (child->GetTagName() != "#text")
            prev = child;
    }
    return nullptr;
}

// Matches compounds [0, index] with compound index at element e.
bool match_from(const ComplexSelector& sel, int index, const Element& e)
{
    const CompoundSelector& c = sel.compounds[size_t(index)];
    if (!compound_matches(c, e))
        return false;
    if (index == 0)
        return true;
    // The current compound's combinator says how compound index - 1 must relate to e.
    switch (c.combinator) {
    case Combinator::Child: {
        const Element* p = e.GetParentNode();
        return p && match_from(sel, index - 1, *p);
    }
    // Tries each ancestor in turn, so for "div p" an outer div can match when the inner one fails.
    case Combinator::Descendant:
        for (const Element* p = e.GetParentNode(); p; p = p->GetParentNode())
            if (match_from(sel, index - 1, *p))
                return true;
        return false;
    case Combinator::Adjacent: {
        const Element* s = previous_dom_sibling(e);
        return s && match_from(sel, index - 1, *s);
    }
    case Combinator::General:
        for (const Element* s = previous_dom_sibling(e); s; s = previous_dom_sibling(*s))
            if (match_from(sel, index - 1, *s))
                return true;
        return false;
    // Only compound 0 has None, and that case returned above.
    case Combinator::None: return false;
    }
    return false;
}

} // namespace

bool parse_selector_list(const String& text, Vector<ComplexSelector>& out)
{
    SelectorParser p(text);
    Vector<ComplexSelector> result;
    if (!p.list(result) || result.empty())
        return false;
    // Appends only on success, so out is left unchanged when parsing fails.
    out.insert(out.end(), result.begin(), result.end());
    return true;
}

bool selector_matches(const ComplexSelector& selector, const Element& element)
{
    if (selector.compounds.empty())
        return false;
    // Matching begins with the rightmost compound at the element itself.
    return match_from(selector, int(selector.compounds.size()) - 1, element);
}

} // namespace Rml
