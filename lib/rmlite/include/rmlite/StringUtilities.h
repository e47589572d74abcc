#pragma once
#include "Types.h"

namespace Rml::StringUtilities {

// Splits on the delimiter, trims each item and appends it; quote_character and unquote_character
// (when not 0) protect delimiters between them.
void ExpandString(StringList& string_list, const String& string, const char delimiter = ',',
    bool ignore_repeated_delimiters = false);
void ExpandString(StringList& string_list, const String& string, const char delimiter, char quote_character,
    char unquote_character, bool ignore_repeated_delimiters = false);
void JoinString(String& string, const StringList& string_list, const char delimiter = ',');
String StripWhitespace(const String& string);
String ToLower(String string);
String ToUpper(String string);
bool IsWhitespace(char c);
// Appends the UTF-8 encoding of code point c.
void AppendUtf8(String& out, char32_t c);
// Decodes the code point at i and advances i; invalid bytes decode as U+FFFD.
char32_t DecodeUtf8(const String& s, size_t& i);
String Replace(String subject, const String& search, const String& replace);
// Escapes &, <, > and quotes for RML text.
String EncodeRml(const String& string);

} // namespace Rml::StringUtilities
