#pragma once
#include "rmlite/Element.h"
#include "xml_parser.h"

namespace Rml {

class ElementDocument;

// Creates elements for node's children under parent.
void build_children(Element* parent, const XmlNode& node, const String& source);
// Fills a document from a parsed RML file: head (title, style sheets) and body.
void build_document(ElementDocument* document, const XmlNode& root, const String& source);
// Reads a file whole; false when it cannot be opened.
bool read_file(const String& path, String& out);

} // namespace Rml
