/*
 * Reads markup text into a tree of XmlNode elements and text nodes, logging parse errors with line
 * numbers and carrying on where it can. XmlReader walks the string once with a position that only
 * moves forward. Text runs and CDATA become merged "#text" children; comments and declarations are
 * skipped; start tags open nodes and end tags close them. A stack of pointers tracks the open
 * elements, and only its top receives new children, so the pointers below stay valid although
 * children live in vectors. Nesting beyond kMaxXmlDepth abandons the whole parse.
 */
#include "xml_parser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rmlite/Log.h"
#include "rmlite/StringUtilities.h"

namespace Rml {

namespace {

bool is_name_char(char c)
{
    return std::isalnum((unsigned char)c) || c == '-' || c == '_' || c == ':' || c == '.' || (unsigned char)c >= 0x80;
}

class XmlReader {
public:
    XmlReader(const String& text, const String& source) : s_(text), source_(source) {}

    // Nothing when elements nest deeper than the engine builds; reading stops there.
    std::optional<XmlNode> run()
    {
        // The root has no tag; top-level elements and text become its children.
        XmlNode root;
        Vector<XmlNode*> stack{&root};
        while (pos_ < s_.size()) {
            if (s_[pos_] != '<') {
                text(*stack.back());
                continue;
            }
            if (starts("<!--")) {
                skip_past("-->");
            } else if (starts("<![CDATA[")) {
                // CDATA content is kept verbatim, without entity decoding. A missing "]]>" takes
                // the rest of the input.
                const size_t start = pos_ + 9, end = s_.find("]]>", start);
                append_text(*stack.back(), s_.substr(start, (end == String::npos ? s_.size() : end) - start));
                pos_ = end == String::npos ? s_.size() : end + 3;
            } else if (starts("<?") || starts("<!")) {
                // Declarations such as "<?...>" or "<!DOCTYPE ...>" are dropped up to the first
                // '>'.
                skip_past(">");
            } else if (starts("</")) {
                pos_ += 2;
                // End-tag names are lowercased like start tags, so "</DIV>" closes "<div>".
                const String name = StringUtilities::ToLower(read_name());
                skip_past(">");
                close(stack, name);
            } else {
                open(stack);
            }
        }
        if (too_deep_)
            return std::nullopt;
        // Unclosed elements are still kept in the tree; only a message is logged.
        if (stack.size() > 1)
            error("Unclosed tag '%s' at end of document.", stack.back()->tag.c_str());
        return root;
    }

private:
    template <typename... A> void error(const char* format, A... args)
    {
        Log::ParseError(source_, line(), format, args...);
    }
    void error(const char* message) { Log::ParseError(source_, line(), "%s", message); }

    // Counts on from the last position asked about (reading only moves forward), so numbering
    // every tag stays linear.
    int line()
    {
        // Each character is scanned once across all calls, because line_pos_ only advances. pos_
        // is clamped in case it has moved past the end.
        for (const size_t end = std::min(pos_, s_.size()); line_pos_ < end; ++line_pos_)
            line_ += s_[line_pos_] == '\n';
        return line_;
    }

    bool starts(const char* p) const { return s_.compare(pos_, std::strlen(p), p) == 0; }

    void skip_past(const char* p)
    {
        // A missing terminator logs an error and jumps to the end of input, which ends the main
        // loop.
        const size_t end = s_.find(p, pos_);
        if (end == String::npos) {
            error("Missing '%s'.", p);
            pos_ = s_.size();
        } else {
            pos_ = end + std::strlen(p);
        }
    }

    void skip_ws()
    {
        while (pos_ < s_.size() && StringUtilities::IsWhitespace(s_[pos_]))
            ++pos_;
    }

    String read_name()
    {
        const size_t start = pos_;
        while (pos_ < s_.size() && is_name_char(s_[pos_]))
            ++pos_;
        return s_.substr(start, pos_ - start);
    }

    static void append_text(XmlNode& parent, const String& t)
    {
        // Adjacent text, such as plain text followed by CDATA, is merged into one node.
        if (!parent.children.empty() && parent.children.back().tag == "#text")
            parent.children.back().text += t;
        else {
            XmlNode node;
            node.tag = "#text";
            node.text = t;
            parent.children.push_back(std::move(node));
        }
    }

    void text(XmlNode& parent)
    {
        const size_t end = s_.find('<', pos_);
        const String raw = s_.substr(pos_, (end == String::npos ? s_.size() : end) - pos_);
        pos_ = end == String::npos ? s_.size() : end;
        append_text(parent, decode(raw));
    }

    String decode(const String& raw)
    {
        String out;
        out.reserve(raw.size());
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const size_t semi = raw.find(';', i);
            // Without a ';' within 12 characters, the '&' is kept literally and decoding resumes
            // at the next character.
            if (semi == String::npos || semi - i > 12) {
                out += '&';
                continue;
            }
            const String name = raw.substr(i + 1, semi - i - 1);
            if (name == "lt")
                out += '<';
            else if (name == "gt")
                out += '>';
            else if (name == "amp")
                out += '&';
            else if (name == "quot")
                out += '"';
            else if (name == "apos")
                out += '\'';
            else if (name == "nbsp")
                StringUtilities::AppendUtf8(out, 0xA0);
            else if (name.size() > 1 && name[0] == '#') {
                char* end = nullptr;
                const bool hex = name[1] == 'x' || name[1] == 'X';
                // "#65" and "#x41" both give code point 65. Trailing junk, zero or values past
                // 0x10FFFF are logged and replaced by U+FFFD.
                const unsigned long cp = std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
                if (*end || cp == 0 || cp > 0x10FFFF) {
                    error("Invalid character reference '&%s;'.", name.c_str());
                    StringUtilities::AppendUtf8(out, 0xFFFD);
                } else {
                    StringUtilities::AppendUtf8(out, char32_t(cp));
                }
            } else {
                error("Unknown entity '&%s;'.", name.c_str());
                // Unknown entities are copied through with their '&' and ';'.
                out += raw.substr(i, semi - i + 1);
            }
            i = semi;
        }
        return out;
    }

    void open(Vector<XmlNode*>& stack)
    {
        ++pos_;
        XmlNode node;
        // Records the line of the '<', taken before the name is read.
        node.line = line();
        node.tag = StringUtilities::ToLower(read_name());
        if (node.tag.empty()) {
            error("Invalid '<' in text.");
            // A '<' not followed by a name character is kept as text.
            append_text(*stack.back(), "<");
            return;
        }
        bool self_closing = false;
        while (true) {
            skip_ws();
            if (pos_ >= s_.size()) {
                error("Unterminated tag '%s'.", node.tag.c_str());
                break;
            }
            if (starts("/>")) {
                pos_ += 2;
                self_closing = true;
                break;
            }
            if (s_[pos_] == '>') {
                ++pos_;
                break;
            }
            String name = read_name();
            if (name.empty()) {
                // Skips one bad character and keeps scanning for attributes.
                error("Invalid character '%c' in tag '%s'.", s_[pos_], node.tag.c_str());
                ++pos_;
                continue;
            }
            skip_ws();
            String value;
            // An attribute without '=' gets an empty value.
            if (pos_ < s_.size() && s_[pos_] == '=') {
                ++pos_;
                skip_ws();
                if (pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '\'')) {
                    const char q = s_[pos_++];
                    const size_t end = s_.find(q, pos_);
                    if (end == String::npos) {
                        error("Unterminated attribute value in tag '%s'.", node.tag.c_str());
                        value = s_.substr(pos_);
                        pos_ = s_.size();
                    } else {
                        value = s_.substr(pos_, end - pos_);
                        pos_ = end + 1;
                    }
                } else {
                    const size_t start = pos_;
                    // Unquoted values end at white space, '>' or "/>".
                    while (pos_ < s_.size() && !StringUtilities::IsWhitespace(s_[pos_]) && s_[pos_] != '>' && !starts("/>"))
                        ++pos_;
                    value = s_.substr(start, pos_ - start);
                }
                value = decode(value);
            }
            node.attributes.emplace_back(StringUtilities::ToLower(name), value);
        }
        XmlNode& parent = *stack.back();
        parent.children.push_back(std::move(node));
        // Points into the parent's vector. It stays valid because the parent gets no further
        // children while this node is open.
        XmlNode* added = &parent.children.back();
        if (self_closing)
            return;
        // Style and script bodies are raw text up to the next "</style" or "</script", with no
        // entity decoding and no nested tags.
        if (added->tag == "style" || added->tag == "script") {
            const String closing = "</" + added->tag;
            size_t end = s_.find(closing, pos_);
            if (end == String::npos) {
                error("Unclosed '%s'.", added->tag.c_str());
                end = s_.size();
            }
            append_text(*added, s_.substr(pos_, end - pos_));
            pos_ = end;
            if (pos_ < s_.size())
                skip_past(">");
            return;
        }
        // br is treated as void and never opened, so close() quietly ignores a stray "</br>".
        if (added->tag == "br")
            return;
        // Checked before pushing. Past the limit, the reader jumps to the end and run() returns
        // nothing.
        if (stack.size() >= kMaxXmlDepth) {
            error("Elements nested deeper than %zu levels; the document is refused.", kMaxXmlDepth);
            too_deep_ = true;
            pos_ = s_.size();
            return;
        }
        stack.push_back(added);
    }

    void close(Vector<XmlNode*>& stack, const String& name)
    {
        // Searches from the innermost open element outward, skipping the root at index 0. The
        // first match closes it and everything opened inside it, logging each implicit close.
        for (size_t i = stack.size(); i-- > 1;) {
            if (stack[i]->tag == name) {
                for (size_t k = stack.size() - 1; k > i; --k)
                    error("Tag '%s' closed implicitly by '</%s>'.", stack[k]->tag.c_str(), name.c_str());
                stack.resize(i);
                return;
            }
        }
        // A closing tag with no open match is otherwise ignored.
        if (name != "br")
            error("Closing tag '</%s>' without an open tag.", name.c_str());
    }

    // Both are references, so the text and source name must outlive the reader; parse_xml uses the
    // reader only within the call.
    const String& s_;
    const String& source_;
    size_t pos_ = 0;
    size_t line_pos_ = 0;
    int line_ = 1;
    bool too_deep_ = false;
};

} // namespace

std::optional<XmlNode> parse_xml(const String& text, const String& source)
{
    XmlReader reader(text, source);
    return reader.run();
}

} // namespace Rml
