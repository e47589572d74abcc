/*
 * Turns a parsed XML tree into the element tree of a document. build_document takes the <rml>
 * element, or the root when there is none, and reads <head> for the title and for inline or linked
 * style sheets. It installs the sheet container only when at least one sheet was parsed. It then
 * copies the <body> attributes onto the document and hands the body to build_children.
 * build_children recurses depth-first, passes text through the system interface's translation, and
 * skips head-only tags wherever they appear.
 */
#include "rml_builder.h"

#include <fstream>
#include <sstream>

#include "core_state.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/ElementText.h"
#include "rmlite/Factory.h"
#include "rmlite/Log.h"
#include "rmlite/StringUtilities.h"
#include "rmlite/SystemInterface.h"

namespace Rml {

namespace {

// Caps repeated translation, so a translator that always reports changes cannot loop forever.
constexpr int kMaxTranslationPasses = 8;

bool only_whitespace(const String& s)
{
    for (char c : s)
        if (!StringUtilities::IsWhitespace(c))
            return false;
    return true;
}

// When an attribute name appears more than once, the later value wins.
XMLAttributes to_attributes(const XmlNode& node)
{
    XMLAttributes attributes;
    for (const auto& [name, value] : node.attributes)
        attributes[name] = value;
    return attributes;
}

// Returns the first direct child with the tag; deeper descendants are not searched.
const XmlNode* find_child(const XmlNode& node, const String& tag)
{
    for (const XmlNode& child : node.children)
        if (child.tag == tag)
            return &child;
    return nullptr;
}

// Joins only the direct text children; text inside nested elements is left out.
String text_of(const XmlNode& node)
{
    String out;
    for (const XmlNode& child : node.children)
        if (child.tag == "#text")
            out += child.text;
    return out;
}

} // namespace

bool read_file(const String& path, String& out)
{
    // Binary mode reads the bytes exactly, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

void build_children(Element* parent, const XmlNode& node, const String& source)
{
    for (const XmlNode& child : node.children) {
        if (child.tag == "#text") {
            // Text made only of white space between elements carries no content.
            if (only_whitespace(child.text))
                continue;
            String translated = child.text;
            // A translation that reports changes is translated again, a bounded number of times.
            for (int pass = 0; pass < kMaxTranslationPasses; ++pass) {
                String next;
                // The return value is treated as a count of changes. If pass 0 returns 1 and pass
                // 1 returns 0, the loop stops after two calls; at most eight calls are made.
                const int changes = system_interface()->TranslateString(next, translated);
                translated = std::move(next);
                if (changes <= 0)
                    break;
            }
            ElementPtr text = Factory::InstanceElement(parent, "#text", "#text", {});
            // If the factory returns something other than an ElementText, it is still appended,
            // but without the text.
            if (auto* t = dynamic_cast<ElementText*>(text.get()))
                t->SetText(translated);
            parent->AppendChild(std::move(text));
            continue;
        }
        // These tags are skipped at every depth, including inside the body.
        if (child.tag == "head" || child.tag == "style" || child.tag == "link" || child.tag == "script" ||
            child.tag == "title")
            continue;
        // The tag serves as both the instancer name and the element's tag name.
        ElementPtr element = Factory::InstanceElement(parent, child.tag, child.tag, to_attributes(child));
        // When the factory gives no element, that node and its whole subtree are dropped without a
        // message.
        if (!element)
            continue;
        // The subtree is complete before it joins its parent, so the parent sees its children's content.
        build_children(element.get(), child, source);
        parent->AppendChild(std::move(element));
    }
}

void build_document(ElementDocument* document, const XmlNode& root, const String& source)
{
    const XmlNode* rml = find_child(root, "rml");
    if (!rml) {
        Log::ParseError(source, 1, "Missing <rml> element; the content is read as the document body.");
        rml = &root;
    }
    auto sheet = std::make_shared<StyleSheetContainer>();
    bool has_sheet = false;
    if (const XmlNode* head = find_child(*rml, "head")) {
        for (const XmlNode& child : head->children) {
            if (child.tag == "title") {
                document->SetTitle(StringUtilities::StripWhitespace(text_of(child)));
            } else if (child.tag == "style") {
                // Passing the node's line lets errors in an inline sheet point to lines of the
                // document. Linked sheets are parsed with only their path.
                sheet->GetCompiledStyleSheet()->Parse(text_of(child), source, child.line);
                has_sheet = true;
            } else if (child.tag == "link") {
                String type, href;
                for (const auto& [name, value] : child.attributes) {
                    if (name == "type")
                        type = StringUtilities::ToLower(value);
                    else if (name == "href")
                        href = value;
                }
                // The type is compared in lowercase; a link without an RCSS or CSS type is
                // ignored.
                if (type != "text/rcss" && type != "text/css")
                    continue;
                String path, text;
                // href is resolved against the document's own source path.
                system_interface()->JoinPath(path, source, href);
                if (!read_file(path, text)) {
                    Log::ParseError(source, child.line, "Failed to open style sheet '%s'.", path.c_str());
                    continue;
                }
                sheet->GetCompiledStyleSheet()->Parse(text, path);
                has_sheet = true;
            }
        }
    }
    // When no sheet was parsed, the document's container is left as it was.
    if (has_sheet)
        document->SetStyleSheetContainer(sheet);
    const XmlNode* body = find_child(*rml, "body");
    if (!body) {
        // Missing <body> is reported only when <rml> existed; the missing <rml> case was already
        // logged.
        if (rml != &root)
            Log::ParseError(source, 1, "Missing <body> element.");
        body = rml;
    }
    // The body's attributes are set on the document element itself.
    for (const auto& [name, value] : body->attributes)
        document->SetAttribute(name, value);
    build_children(document, *body, source);
}

} // namespace Rml
