#pragma once
// A forgiving XML reader for RML: errors are reported and the tree is repaired, never refused.

#include "rmlite/Types.h"

namespace Rml {

struct XmlNode {
    String tag;  // "#text" for text
    String text; // text content, entities decoded
    Vector<std::pair<String, String>> attributes;
    Vector<XmlNode> children;
    int line = 0;
};

// Parses text into the children of a root node; raw_tags ("style", "script") keep their bodies verbatim.
XmlNode parse_xml(const String& text, const String& source);

} // namespace Rml
