#pragma once
// A forgiving XML reader for RML: errors are reported and the tree is repaired; only nesting
// deeper than the engine builds is refused.

#include <optional>

#include "rmlite/Types.h"

namespace Rml {

struct XmlNode {
    String tag;  // "#text" for text
    String text; // text content, entities decoded
    Vector<std::pair<String, String>> attributes;
    Vector<XmlNode> children;
    int line = 0;
};

// Elements nested deeper than this are refused: the engine's tree walks recurse per level.
constexpr size_t kMaxXmlDepth = 256;

// Parses text into the children of a root node; raw_tags ("style", "script") keep their bodies verbatim.
// Nothing when elements nest deeper than kMaxXmlDepth: reading stops there, nothing is built.
std::optional<XmlNode> parse_xml(const String& text, const String& source);

} // namespace Rml
