/*
 * Turns RCSS text into style rules. Comments are blanked first so that character offsets still map
 * to the right lines. The text is then walked block by block, splitting each prelude from its
 * brace-matched body. A block is reported and skipped when its prelude is an at-rule, contains a
 * stray '}', or fails selector parsing. Otherwise the body's declarations are parsed once into a
 * dictionary shared by every selector in the prelude's list, and each selector gets its own
 * StyleRule with the next order number. Errors are logged with the line of the block's opening
 * brace.
 */
#include "rcss_parser.h"

#include "rmlite/Log.h"
#include "rmlite/StringUtilities.h"
#include "rmlite/StyleSheetSpecification.h"

namespace Rml {

namespace {

// Replaces comments by spaces (keeping newlines) so positions and line numbers stay valid.
String strip_comments(const String& text)
{
    String out = text;
    size_t pos = 0;
    while ((pos = out.find("/*", pos)) != String::npos) {
        size_t end = out.find("*/", pos + 2);
        end = end == String::npos ? out.size() : end + 2;
        for (size_t i = pos; i < end; ++i)
            if (out[i] != '\n')
                out[i] = ' ';
        pos = end;
    }
    return out;
}

int line_at(const String& text, size_t pos, int begin_line)
{
    int line = begin_line;
    // Counts the newlines strictly before pos. For text "a\nb{", pos 3 and begin_line 5, one
    // newline is passed and the result is 6.
    for (size_t i = 0; i < pos && i < text.size(); ++i)
        if (text[i] == '\n')
            ++line;
    return line;
}

// Index of the brace closing the one at open, or npos.
size_t matching_brace(const String& s, size_t open)
{
    int depth = 0;
    char quote = 0;
    // Expects s[open] to be '{', which raises depth to 1 on the first step. Braces inside single
    // or double quotes are not counted.
    for (size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i;
        }
    }
    return String::npos;
}

} // namespace

void parse_declarations(const String& block, PropertyDictionary& dict, const String& source, int line)
{
    StringList declarations;
    // The '(' and ')' pair is passed to ExpandString so that a ';' inside parentheses does not
    // split a declaration.
    StringUtilities::ExpandString(declarations, block, ';', '(', ')', true);
    for (const String& decl : declarations) {
        // Splits at the first colon only, so any later colons stay in the value.
        const size_t colon = decl.find(':');
        if (colon == String::npos) {
            Log::ParseError(source, line, "Malformed declaration '%s'.", decl.c_str());
            continue;
        }
        // Property names are lowercased for lookup; values keep their case.
        const String name = StringUtilities::ToLower(StringUtilities::StripWhitespace(decl.substr(0, colon)));
        const String value = StringUtilities::StripWhitespace(decl.substr(colon + 1));
        // Checks that the name is known before parsing, so that an unknown name and a bad value
        // give different messages.
        if (!StyleSheetSpecification::IsShorthand(name) && !StyleSheetSpecification::GetProperty(name)) {
            Log::ParseError(source, line, "Unknown property '%s'.", name.c_str());
            continue;
        }
        if (!StyleSheetSpecification::ParsePropertyDeclaration(dict, name, value))
            Log::ParseError(source, line, "Invalid value '%s' for property '%s'.", value.c_str(), name.c_str());
    }
}

void parse_rcss(const String& raw, const String& source, int begin_line, int first_order, Vector<SharedPtr<const StyleRule>>& out)
{
    const String text = strip_comments(raw);
    int order = first_order;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('{', pos);
        // The prelude is everything between the end of the previous block and this '{', with
        // surrounding white space removed.
        const String prelude = StringUtilities::StripWhitespace(text.substr(pos, open == String::npos ? String::npos : open - pos));
        if (open == String::npos) {
            if (!prelude.empty())
                Log::ParseError(source, line_at(text, pos, begin_line), "Expected '{' after '%s'.", prelude.c_str());
            break;
        }
        const int line = line_at(text, open, begin_line);
        size_t close = matching_brace(text, open);
        // With no matching '}', the body runs to the end of the text, and pos becomes size + 1,
        // which ends the loop.
        if (close == String::npos) {
            Log::ParseError(source, line, "Missing '}' for the block opened here.");
            close = text.size();
        }
        const String body = text.substr(open + 1, close - open - 1);
        pos = close + 1;
        // An at-rule's whole body, including any nested blocks, is skipped, because matching_brace
        // already spans the nested braces.
        if (!prelude.empty() && prelude[0] == '@') {
            Log::ParseError(source, line, "Unsupported at-rule '%s' skipped.", prelude.c_str());
            continue;
        }
        // A '}' in the prelude means an extra closing brace came before this block, and the block
        // that follows it is dropped.
        if (prelude.find('}') != String::npos) {
            Log::ParseError(source, line, "Unexpected '}'.");
            continue;
        }
        Vector<ComplexSelector> selectors;
        if (!parse_selector_list(prelude, selectors)) {
            Log::ParseError(source, line, "Invalid selector '%s'.", prelude.c_str());
            continue;
        }
        // One dictionary is shared by all rules made from this block's selector list.
        auto properties = std::make_shared<PropertyDictionary>();
        parse_declarations(body, *properties, source, line);
        auto where = std::make_shared<PropertySource>(PropertySource{source, line, prelude});
        // Every property is re-stored with a source record carrying the file, the line and the
        // selector text.
        for (const auto& [id, p] : properties->GetProperties()) {
            Property copy = p;
            copy.source = where;
            properties->SetProperty(id, copy);
        }
        for (ComplexSelector& sel : selectors) {
            auto rule = std::make_shared<StyleRule>();
            rule->selector = std::move(sel);
            rule->properties = properties;
            // Order grows once per selector, not once per block. With first_order 10, "h1, h2 {…}"
            // gets orders 10 and 11, and the next block starts at 12.
            rule->order = order++;
            out.push_back(std::move(rule));
        }
    }
}

} // namespace Rml
