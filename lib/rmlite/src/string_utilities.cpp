/*
 * Small string helpers: trimming of ASCII white space, splitting at a delimiter while honouring
 * quote pairs, joining, case mapping, UTF-8 encoding and decoding of single code points, substring
 * replacement and escaping of markup characters. The functions are independent of each other,
 * except that StripWhitespace and ExpandString both rely on IsWhitespace.
 */
#include "rmlite/StringUtilities.h"

#include <algorithm>

namespace Rml::StringUtilities {

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

String StripWhitespace(const String& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsWhitespace(s[b]))
        ++b;
    while (e > b && IsWhitespace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Splits only where no quote is open. With distinct quote and unquote characters, depth counts
// nesting: "a(b,c),d" with '(' and ')' gives "a(b,c)" and "d". Quote characters stay in the items
// and each item is trimmed.
void ExpandString(StringList& list, const String& string, const char delimiter, char quote, char unquote,
    bool ignore_repeated_delimiters)
{
    int depth = 0;
    String item;
    bool pending = false;
    for (char c : string) {
        // When quote equals unquote, this branch opens only at depth 0, so the next occurrence of
        // the same character falls to the closing branch.
        if (quote && c == quote && (quote != unquote || depth == 0)) {
            ++depth;
        } else if (unquote && c == unquote && depth > 0) {
            --depth;
        } else if (c == delimiter && depth == 0) {
            String t = StripWhitespace(item);
            if (!(ignore_repeated_delimiters && t.empty()))
                list.push_back(t);
            item.clear();
            pending = true;
            continue;
        }
        item += c;
        pending = true;
    }
    // pending keeps an empty input from yielding one empty item. "a," still ends with an empty
    // last item unless ignore_repeated_delimiters drops empty items.
    String t = StripWhitespace(item);
    if (pending && !(ignore_repeated_delimiters && t.empty()))
        list.push_back(t);
}

void ExpandString(StringList& list, const String& string, const char delimiter, bool ignore_repeated_delimiters)
{
    ExpandString(list, string, delimiter, 0, 0, ignore_repeated_delimiters);
}

void JoinString(String& string, const StringList& list, const char delimiter)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            string += delimiter;
        string += list[i];
    }
}

String ToLower(String s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

String ToUpper(String s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

void AppendUtf8(String& out, char32_t c)
{
    // Writes 1 to 4 bytes chosen by range. For example, U+00E9 becomes 0xC3 0xA9. Code points from
    // 0x110000 up are written as U+FFFD.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        AppendUtf8(out, 0xFFFD);
    }
}

// Reads one code point at i and advances i past the bytes consumed; i must be below s.size(). A
// stray continuation byte, a lead byte from 0xF8 up, or a truncated or broken sequence yields
// U+FFFD.
char32_t DecodeUtf8(const String& s, size_t& i)
{
    const unsigned char c = (unsigned char)s[i++];
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || c >= 0xF8)
        return 0xFFFD;
    // 0x3F >> extra keeps the payload bits of the lead byte: 5 bits for two-byte sequences, 4 for
    // three-byte and 3 for four-byte.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || ((unsigned char)s[i] & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | ((unsigned char)s[i++] & 0x3F);
    }
    return cp;
}

String Replace(String subject, const String& search, const String& replace)
{
    if (search.empty())
        return subject;
    size_t pos = 0;
    while ((pos = subject.find(search, pos)) != String::npos) {
        subject.replace(pos, search.size(), replace);
        // Resumes after the inserted text, so a replacement that contains search is not replaced
        // again.
        pos += replace.size();
    }
    return subject;
}

String EncodeRml(const String& s)
{
    String out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace Rml::StringUtilities
